#pragma once
// The EDID 2.0 build's model lookup and its information screen.
#include "station/station.h"

namespace station {

// Counts the model records: ModelCount becomes the letter of the last one ("a" for one record).
int Count_ModelInfo_edid2(Station& s);
// Looks data up: storage flags, MCU block addresses, buyer. 1 when the station can serve the
// model; -1 after showing why not (kept in neither store, or an MCU model in video-card mode).
int R_Model_Info_edid2(Station& s);
// F1: the whole 256-byte block against what was read back, the differing bytes, the MCU
// addresses; returns after a key.
void InfoView_edid2(Station& s);

}  // namespace station
