#pragma once
// The built-in configuration of the model lookup: the model table, the buyers' manufacturer
// IDs and the few product codes that change a buyer's rules. The contents are in
// data/model_table.cpp.
#include <cstddef>
#include <cstdint>

namespace station {

struct Station;

// The buyers that have a manufacturer ID of their own, and the variants the lookup can select.
enum class Buyer {
    Basic, Arvelo, NewArvel, Tibra, Bron, Norvile, Jx, Zel, Muv, Wintar, Foskel, Galvorine,
    Ruden, Orbanex, Telvano, Kastemo, Vek, Merax, Tft, Peltra, Yab,
};

// Release 4.40 (stamp440 and qcstamp): its buyer table and lookup differ from 4.45's.
bool is_release_440(const Station& s);

// The buyer's row in the program's buyer table (release 4.40 has no JX+ARVELO row, so every
// row from JX(Korea) on is one lower there).
int buyer_row(const Station& s, Buyer b);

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
