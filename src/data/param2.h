#pragma once
// The EDID 2.0 build's own frame screens.
#include "station/station.h"

namespace station {

// Blanks the page area (rows 6 to 23), draws the frame lines on rows 5 and 24 and the page
// number tno on the upper one.
void Erase_edid2(Station& s);

}  // namespace station
