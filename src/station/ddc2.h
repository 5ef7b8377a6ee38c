#pragma once
// The EDID 2.0 build's own station flow: its main loop and command table, its write step and
// its serial-number prompt. Every cycle starts at the label prompt; failures wait for a key,
// never for the jig.
#include "station/station.h"

namespace station {

void Main_Loop_edid2(Station& s);   // returns on F10 or the menu's Exit (key 34)
// Writes the block into every store of the model, each checked page by page: 1 written (the
// good result has been shown, with the OK pulse), -1 after a failure acknowledged with Esc.
int WriteEDID_edid2(Station& s);

}  // namespace station
