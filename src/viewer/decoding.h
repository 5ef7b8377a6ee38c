#pragma once
// The EDID 1.x field decoder that draws the main screen's values.
#include "station/station.h"

namespace station {

void D_stn_timing(Station& s);  // the standard-timing view

}  // namespace station
