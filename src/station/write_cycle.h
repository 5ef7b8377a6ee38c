#pragma once
// The EDID write cycle of the production station.
#include "station/station.h"

namespace station {

// Writes the loaded EDID into every store of the model; 1 written and checked, -1 otherwise
// (the failure has been shown).
int WriteEDID(Station& s);

// Name of the MCU write frame's field that failed, for an error -1 to -8 ("" otherwise).
const char* Mcu_Field_Name(int error);

// The error pictures of a failed write step (each with the jig's NG), without the line that
// tells the operator how to go on: an EEPROM write with result r (-1 the analog EEPROM, else
// the digital one); an MCU write with result r (the MCU's bus released first, then the frame
// field that failed); a product code the MCU does not list.
void Eeprom_Error_Picture(Station& s, int r);
void Mcu_Error_Picture(Station& s, int r);
void Product_Code_Error_Picture(Station& s);
// The production write step's MCU error: the picture and " Any key to continue.".
void Mcu_Write_Error(Station& s, int r);

}  // namespace station
