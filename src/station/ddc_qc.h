#pragma once
// The QC build's own flow: its main loop (no standby, no jig reset: every step starts with a
// key or a mouse button, failures wait for a key), its write step with the read-back inside,
// and the operator prompt after a good verification.
#include "station/station.h"

namespace station {

// Returns when the program is to end (F10 or the menu's Exit); the right button never ends it.
void Main_Loop_qc(Station& s);

// Writes every store of the model, waits the model's read-back pause and returns the result of
// the read-back (1 verified, its good result shown); -1 after a failure of the write, which
// has been shown and acknowledged with Esc.
int WriteEDID_qc(Station& s);

// After a good verification: for a cycle started with F3 (or the menu) the station screen and
// 0; otherwise the mouse decides: left the station screen and 0, right the next verification
// (26 in QC mode, 30 through the video card).
int Display_Serial_No_For_QC_qc(Station& s);

}  // namespace station
