#pragma once
// The bus master on the interface board.
#include "station/station.h"

namespace station {

void GetSpeed(Station& s);                // calibrates the delay unit
void Port_init(Station& s);               // re-initialises the printer port of the interface board
void Iic_Stop(Station& s, int ch);        // stop condition on a channel
int Find_InterfaceBoard_Type(Station& s); // board check; 1 when the board can serve the model
// Sequential read of count EEPROM bytes from addr into data1 and tmp_data.
void receive_iic(Station& s, int addr, int count, int ch);
// Release 4.40's whole-block read of count bytes from address 0 into data1 and tmp_data.
void receive_iic_128(Station& s, int ch, int count);

}  // namespace station
