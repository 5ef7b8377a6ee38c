#pragma once
// Start-up, main loop and shut-down of the production station.
#include "station/station.h"

namespace station {

// Start pattern of the EDID buffers before any data file is loaded: entries 0 to `last_zero_before`
// ... entries 38 to `last_one` hold 1, the rest 0.
void Init_Buffers(Station& s, int last_one);

// The start-up after the command line has been read (stamper, stamp440 and qcstamp; the QC
// build's serial set-up differs by its descriptor), the production station's loop, and the
// shut-down of the three.
void Station_Startup(Station& s);
void Main_Loop(Station& s);
void Station_Shutdown(Station& s);

// A model is loaded: one of the storage flags is 0xA0 (no cycle can start before).
bool Model_Loaded(const Station& s);
// F3 and F1 go nowhere before a data file is loaded: the command is dropped and the message
// place says why, for 1.5 s. True when it dropped the command.
bool Refuse_Without_Model(Station& s);
// The commands every 1.x loop carries out alike: 0 (idle: a function key), 4, 22, 23, 29, 32,
// 80 and 88. False, with nothing done, for any other command.
bool Common_Command(Station& s);
// One press of F9 (command 99) in the mode where the label mismatch check is switched: the
// second press switches it and redraws the screen.
void Mismatch_Switch_Press(Station& s);

}  // namespace station
