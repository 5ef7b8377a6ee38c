#pragma once
// Program-wide variables owned by the data modules (part of the Station context).
#include <cstdint>

namespace station {

struct DataVars {
    // Analog data file; empty: none loaded. The production builds take 8.3 names; the field
    // holds the longer ones of the EDID 2.0 build.
    char szDataFileName[41] = {};
    char szDataFileName2[13] = {};  // digital data file
    int iVeltrinus_Option = 0;      // option byte after a 128-byte file's data
    int nWhiteLowBit = 0;           // low four bits of the analog EDID's byte 0x1A
    int ZEL_label = 0;              // ZEL serial form of the data file: 1 with the hyphen, 2 without
};

}  // namespace station
