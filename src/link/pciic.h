#pragma once
// The bus master on the interface board.
#include "station/station.h"

namespace station {

void GetSpeed(Station& s);                // calibrates the delay unit
void Port_init(Station& s);               // re-initialises the printer port of the interface board
void Iic_Stop(Station& s, int ch);        // stop condition on a channel
int Find_InterfaceBoard_Type(Station& s); // board check; 1 when the board can serve the model

}  // namespace station
