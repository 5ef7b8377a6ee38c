// The EDID 2.0 build's model list and its buyers' manufacturer IDs.
//
// Adding a model: append one record to ModelInfo2, 22 two-digit hexadecimal fields with no
// separators: EDID 2.0 bytes 1 and 2 (manufacturer ID), 3 and 4 (product code), the sixteen
// MCU block addresses one by one (a model kept in the EEPROM only gives sixteen "00"), then
// A0/AF for "kept in the EEPROM" and A0/AF for "kept in the MCU". The first matching record
// wins. The release text's last letter counts the records ("a" for one), so it moves with them.
#include "data/model_table2.h"

namespace station {

// clang-format off
const char* const ModelInfo2[] = {
    // ID    code   MCU block addresses                                           EEP  MCU     model
    "4453" "0517" "00000000000000000000000000000000"                            "A0" "AF",  // plain 17" CRT
    "4453" "1921" "00" "08" "10" "18" "20" "28" "30" "38"
                  "40" "48" "50" "58" "60" "68" "70" "78"                      "A0" "A0",  // plain 19" TFT, EEPROM and MCU
    "474C" "5320" "00000000000000000000000000000000"                            "A0" "AF",  // ZEL Q53 20" TFT
};
const size_t kModelInfo2Count = sizeof ModelInfo2 / sizeof ModelInfo2[0];

// Ten IDs for nine buyers; ARVELO(Korea) and JX(NO SERIAL) are told apart by their labels.
const BuyerId2 kBuyerIds2[] = {
    {0x4436, Buyer::ARVELO},   // QAV
    {0x4452, Buyer::BRON},     // QBR
    {0x4558, Buyer::JX},       // QJX
    {0x474C, Buyer::ZEL},      // QZL
    {0x45B5, Buyer::MUV},      // QMU
    {0x45B6, Buyer::MUV},      // QMV
    {0x45E2, Buyer::ORBANEX},  // QOB
    {0x4561, Buyer::KASTEMO},  // QKA
    {0x46CB, Buyer::VEK},      // QVK
    {0x4614, Buyer::PELTRA},   // QPT
};
const size_t kBuyerId2Count = sizeof kBuyerIds2 / sizeof kBuyerIds2[0];
// clang-format on

static_assert(sizeof kBuyerIds2 / sizeof kBuyerIds2[0] == 10);

}  // namespace station
