#pragma once
// The bus master on the interface board.
#include "station/station.h"

namespace station {

void GetSpeed(Station& s);   // calibrates the delay unit
void Port_init(Station& s);  // re-initialises the printer port of the interface board

}  // namespace station
