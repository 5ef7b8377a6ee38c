#pragma once
// Colour coefficients stored in the monitor's EDID.
#include "station/station.h"

namespace station {

void Dco_ColorCoef(Station& s);  // fills red, green, blue from data for colour-data models

}  // namespace station
