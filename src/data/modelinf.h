#pragma once
// The built-in model table and the product-code check.
#include "station/station.h"

namespace station {

// Counts the table's 14-character records; sets and returns ModelCount (records less one).
int Count_ModelInfo(Station& s);
int R_Model_Info(Station& s);       // looks data up: buyer, storage flags, options
void InfoView(Station& s);
int ComapreProductCode(Station& s);  // -1: the monitor's list lacks the file's product code

}  // namespace station
