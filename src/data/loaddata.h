#pragma once
// The EDID data file and the production week.
#include "station/station.h"

namespace station {

int Load_File(Station& s);   // 1 when new data files were loaded
int Week_Input(Station& s);  // -1 when the entry was abandoned

}  // namespace station

namespace station {

// Reads a data file into data (dual 0) or data2 (dual non-zero); -1 when it cannot be opened.
int R_file(Station& s, const char* name, int dual);

}  // namespace station
