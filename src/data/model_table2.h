#pragma once
// The EDID 2.0 build's built-in configuration: its model records and the manufacturer IDs of
// its buyers. The contents are in data/model_table2.cpp.
#include <cstddef>
#include <cstdint>

#include "serial_no/buyer_table.h"

namespace station {

// Records of 22 hexadecimal pairs (44 characters): EDID 2.0 bytes 1-4 (manufacturer ID and
// product code), the MCU addresses of the sixteen 8-byte blocks, the EEPROM flag and the MCU
// flag (A0 kept there, AF not).
extern const char* const ModelInfo2[];
extern const size_t kModelInfo2Count;
constexpr size_t kModelRecord2Length = 44;

struct BuyerId2 {
    uint16_t id;  // EDID 2.0 bytes 1 (high) and 2 (low)
    Buyer buyer;
};
extern const BuyerId2 kBuyerIds2[];
extern const size_t kBuyerId2Count;

}  // namespace station
