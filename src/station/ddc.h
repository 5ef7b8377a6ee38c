#pragma once
// Start-up, main loop and shut-down of the production station.
#include "station/station.h"

namespace station {

// Start pattern of the EDID buffers before any data file is loaded: entries 0 to `last_zero_before`
// ... entries 38 to `last_one` hold 1, the rest 0.
void Init_Buffers(Station& s, int last_one);

// The production station's start-up after the command line has been read, its loop and its
// shut-down (stamper and stamp440).
void Station_Startup(Station& s);
void Main_Loop(Station& s);
void Station_Shutdown(Station& s);

}  // namespace station
