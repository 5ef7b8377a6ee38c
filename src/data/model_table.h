#pragma once
// The built-in configuration of the model lookup: the model table, the buyers' manufacturer
// IDs and the few product codes that change a buyer's rules. The contents are in
// data/model_table.cpp.
// The buyers are those of the buyer table (serial_no/buyer_table.h), named, never numbered:
// the programs' tables number them differently.
#include <cstddef>
#include <cstdint>

#include "serial_no/buyer_table.h"

namespace station {

// One string of 14-character records: manufacturer ID (EDID bytes 8, 9), product code (bytes
// 10, 11), MCU start address, EEPROM flag, MCU flag, each as two hexadecimal digits.
extern const char ModelInfo[];
constexpr size_t kModelRecordLength = 14;

struct BuyerId {
    uint16_t id;  // EDID bytes 8 (high) and 9 (low)
    Buyer buyer;
};
extern const BuyerId kBuyerIds[];
extern const size_t kBuyerIdCount;

// ARVELO model without the label mismatch check: EDID bytes 10 and 11.
extern const uint8_t kArveloNoMismatchCode[2];
// PELTRA models sold under the YAB brand: EDID byte 10 as high byte, byte 11 as low byte.
extern const uint16_t kPeltraYabCodes[3];

}  // namespace station
