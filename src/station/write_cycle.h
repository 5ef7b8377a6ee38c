#pragma once
// The EDID write cycle of the production station.
#include "station/station.h"

namespace station {

// Writes the loaded EDID into every store of the model; 1 written and checked, -1 otherwise
// (the failure has been shown).
int WriteEDID(Station& s);

// Name of the MCU write frame's field that failed, for an error -1 to -8 ("" otherwise).
const char* Mcu_Field_Name(int error);

// The error screen of a failed MCU write with result r: the MCU's bus released, the picture
// and the jig's NG, then the frame field that failed.
void Mcu_Write_Error(Station& s, int r);

}  // namespace station
