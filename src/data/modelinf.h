#pragma once
// The built-in model table.
#include "station/station.h"

namespace station {

// Counts the table's 14-character records; sets and returns ModelCount (records less one).
int Count_ModelInfo(Station& s);

}  // namespace station
