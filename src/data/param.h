#pragma once
// Title rows, the main screen and the result pictures.
#include "station/station.h"

namespace station {

void Display_data(Station& s, int digital_data);

}  // namespace station
