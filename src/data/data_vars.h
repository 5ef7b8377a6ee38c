#pragma once
// Program-wide variables owned by the data modules (part of the Station context).
#include <cstdint>

namespace station {

struct DataVars {
    char szDataFileName[13] = {};   // analog data file; empty: none loaded
    char szDataFileName2[13] = {};  // digital data file
    int iVeltrinus_Option = 0;      // option byte after a 128-byte file's data
    int nWhiteLowBit = 0;           // low four bits of the analog EDID's byte 0x1A
    int ZEL_label = 0;              // ZEL serial form of the data file: 1 with the hyphen, 2 without
};

}  // namespace station
