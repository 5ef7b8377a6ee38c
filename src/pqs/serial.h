#pragma once
// Serial ports and the jig lines.
#include "station/station.h"

namespace station {

void Initial_Serial_Port(Station& s, int port);  // port 0 COM1, 1 COM2
// Modem-control register of a port (0 COM1, 1 COM2), as the station writes it directly.
void Write_MCR(Station& s, int port, int value);
int OutSignal_Ok_Error(Station& s, int port, int signal);
int InSignal_Reset(Station& s, int port);
int InSignal_Reset_OR_SendDataToPQS(Station& s, int port);

}  // namespace station
