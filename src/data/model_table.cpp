// The maker's model list and the buyers' manufacturer IDs.
//
// Adding a model: append one record to ModelInfo below, seven two-digit hexadecimal fields
// with no separators (14 characters): the manufacturer ID as EDID bytes 8 and 9, the product
// code as EDID bytes 10 (low) and 11 (high), the MCU address of the first 8-byte EDID block,
// then A0/AF for "kept in the EEPROM" and A0/AF for "kept in the MCU". The first record that
// matches a data file wins, so a model must appear once. A new buyer also needs its ID in
// kBuyerIds. The IDs are codes that no display maker registers, so a data file of another
// maker's monitor never selects one of our buyers by accident.
#include "data/model_table.h"


namespace station {

// clang-format off
const char ModelInfo[] =
    // ID    code  MCU  EEP  MCU      model
    // ARVELO (QAV)
    "4436" "7015" "00" "A0" "AF"  // AV-1570 15" analog
    "4436" "7117" "00" "A0" "AF"  // AV-1771C 17" colour data
    "4436" "7219" "40" "A0" "A0"  // AV-1972 19" EEPROM and MCU
    "4436" "7317" "00" "A0" "AF"  // AV-1773 17" for the home market (no mismatch check)
    // TIBRA (QTB)
    "4682" "1015" "00" "A0" "AF"  // TB-1510 15"
    "4682" "1117" "80" "AF" "A0"  // TB-1711 17" MCU only
    // BRON (QBR)
    "4452" "2017" "00" "A0" "AF"  // BR-1720 17"
    "4452" "2119" "00" "A0" "AF"  // BR-1921D 19" analog and digital
    // NORVILE (QNV)
    "45D6" "3015" "00" "A0" "AF"  // NV-1530 15"
    "45D6" "3117" "40" "A0" "A0"  // NV-1731 17" EEPROM and MCU
    // JX (QJX)
    "4558" "4015" "00" "A0" "AF"  // JX-1540 15"
    "4558" "4117" "00" "A0" "AF"  // JX-1741D 17" analog and digital
    // ZEL (QZL): the Q31 and Q37 are MCU models whose EDID the station keeps out of the MCU
    "474C" "5017" "80" "A0" "A0"  // ZEL Q31 17"
    "474C" "5117" "80" "A0" "A0"  // ZEL Q37 17"
    "474C" "5219" "80" "AF" "A0"  // ZEL Q52 19" MCU only
    "474C" "5317" "00" "A0" "AF"  // ZEL Q53 17"
    "474C" "5417" "00" "A0" "AF"  // ZEL Q54 17" (older serial form with the hyphen)
    // MUV (QMU, QMV)
    "45B5" "6017" "00" "A0" "AF"  // MU-1760 17"
    "45B6" "6119" "40" "A0" "A0"  // MV-1961 19" EEPROM and MCU
    // WINTAR (QWT)
    "46F4" "7017" "00" "A0" "AF"  // WT-1770 17"
    "46F4" "7119" "00" "AF" "A0"  // WT-1971 19" MCU only
    // FOSKEL (QFK)
    "44CB" "8017" "00" "A0" "AF"  // FK-1780 17"
    "44CB" "8122" "40" "A0" "A0"  // FK-2281 22" EEPROM and MCU
    // GALVORINE (QGV)
    "44F6" "9017" "00" "A0" "AF"  // GV-1790 17"
    "44F6" "9119" "00" "A0" "AF"  // GV-1991D 19" analog and digital
    // RUDEN (QRD)
    "4644" "A017" "00" "A0" "AF"  // RD-17A0 17"
    "4644" "A119" "40" "A0" "A0"  // RD-19A1 19" EEPROM and MCU
    // ORBANEX (QOB)
    "45E2" "B017" "00" "A0" "AF"  // OB-17B0 17"
    "45E2" "B119" "00" "A0" "AF"  // OB-19B1D 19" analog and digital
    "45E2" "B219" "40" "A0" "A0"  // OB-19B2 19" EEPROM and MCU
    "45E2" "B322" "00" "AF" "A0"  // OB-22B3 22" MCU only
    // TELVANO (QTL)
    "468C" "C017" "00" "A0" "AF"  // TL-17C0 17"
    "468C" "C119" "00" "AF" "A0"  // TL-19C1 19" MCU only
    // KASTEMO (QKA, QKB, QKC, QKD)
    "4561" "D017" "00" "A0" "AF"  // KA-17D0 17"
    "4562" "D119" "00" "A0" "AF"  // KB-19D1 19"
    "4563" "D217" "40" "A0" "A0"  // KC-17D2 17" EEPROM and MCU
    "4564" "D319" "00" "A0" "AF"  // KD-19D3D 19" analog and digital
    // VEK (QVK)
    "46CB" "E017" "00" "A0" "AF"  // VK-17E0 17"
    "46CB" "E119" "00" "A0" "AF"  // VK-19E1 19"
    // MERAX (QMX)
    "45B8" "F017" "00" "A0" "AF"  // MX-17F0 17"
    "45B8" "F119" "40" "A0" "A0"  // MX-19F1 19" EEPROM and MCU
    // TFT (QTF)
    "4686" "0115" "00" "A0" "AF"  // TF-1501 15"
    "4686" "0217" "00" "A0" "AF"  // TF-1702D 17" analog and digital
    // PELTRA (QPT); the 19" range is sold under the YAB brand
    "4614" "1117" "00" "A0" "AF"  // PT-1711 17"
    "4614" "1219" "00" "A0" "AF"  // PT-1912 19" (YAB)
    "4614" "1319" "00" "A0" "AF"  // PT-1913 19" (YAB)
    "4614" "1419" "40" "A0" "A0"  // PT-1914 19" EEPROM and MCU (YAB)
    // YAB (QYB)
    "4722" "2017" "00" "A0" "AF"  // YB-1720 17"
    ;

const BuyerId kBuyerIds[] = {
    {0x4436, Buyer::ARVELO},    // QAV
    {0x4682, Buyer::TIBRA},     // QTB
    {0x4452, Buyer::BRON},      // QBR
    {0x45D6, Buyer::NORVILE},   // QNV
    {0x4558, Buyer::JX},        // QJX
    {0x474C, Buyer::ZEL},       // QZL
    {0x45B5, Buyer::MUV},       // QMU
    {0x45B6, Buyer::MUV},       // QMV
    {0x46F4, Buyer::WINTAR},    // QWT
    {0x44CB, Buyer::FOSKEL},    // QFK
    {0x44F6, Buyer::GALVORINE}, // QGV
    {0x4644, Buyer::RUDEN},     // QRD
    {0x45E2, Buyer::ORBANEX},   // QOB
    {0x468C, Buyer::TELVANO},   // QTL
    {0x4561, Buyer::KASTEMO},   // QKA
    {0x4562, Buyer::KASTEMO},   // QKB
    {0x4563, Buyer::KASTEMO},   // QKC
    {0x4564, Buyer::KASTEMO},   // QKD
    {0x46CB, Buyer::VEK},       // QVK
    {0x45B8, Buyer::MERAX},     // QMX
    {0x4686, Buyer::TFT},       // QTF
    {0x4614, Buyer::PELTRA},    // QPT
    {0x4722, Buyer::YAB},       // QYB
};
const size_t kBuyerIdCount = sizeof kBuyerIds / sizeof kBuyerIds[0];
// clang-format on

const uint8_t kArveloNoMismatchCode[2] = {0x73, 0x17};      // AV-1773
const uint16_t kPeltraYabCodes[3] = {0x1219, 0x1319, 0x1419};  // PT-1912, PT-1913, PT-1914

}  // namespace station
