#pragma once
// Label entry and the serial-number fields of the EDID.
#include "station/station.h"

namespace station {

// Reads the rating label and leaves the next command in key; Old_Key takes the pending one.
void Read_Barcode(Station& s, int what_model);
// Forgets the last good label (a new data file starts a new lot).
void Empty_OldBarcode(Station& s);

}  // namespace station
