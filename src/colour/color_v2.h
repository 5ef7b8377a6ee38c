#pragma once
// Colour coefficients stored in the monitor's EDID.
#include "station/station.h"

namespace station {

void Dco_ColorCoef(Station& s);  // fills red, green, blue from data for colour-data models
// The colour step of a colour-data label: 1 when the monitor's colour data is in place.
int GetColorData(Station& s);

}  // namespace station
