// The buyer label analysers of the production station: each accepted form with the ID serial
// bytes and the descriptor text it leaves and the buyer variant it sets, each refusal with its
// message, and the hand-overs between the rules. The loaded date is week 10 of 2004, March:
// year digit 4, week "10", year code X, month code 3, YAB month letter M, two-digit year 04.
#include <gtest/gtest.h>

#include <functional>

#include "label_station.h"

namespace {

using labeltest::LabelStation;
using station::Buyer;
namespace msg = labeltest::msg;

// Real bytes run from 0 to 255, so -1 cannot be mistaken for an expected value.
constexpr int U = -1;  // ID serial byte left as loaded
const std::array<int, 4> kUnchanged = {U, U, U, U};
// Ten digits, a line feed and two blanks make the 13 characters of descriptor bytes 5 to 17.
// Expected texts in the table have to be padded to the same length.
constexpr const char* kLoadedText = "0000000000\n  ";
// The parameter is an array of exactly five, four characters and the terminator, so a literal of
// another length does not compile.
std::array<int, 4> chars(const char (&c)[5]) { return {c[0], c[1], c[2], c[3]}; }

// The defaults describe an accepted label that changes neither the serial bytes nor the text, so a
// row spells out only what differs. Fields are filled by position: to give a later one, a row has
// to give those before it as well.
struct Case {
    const char* name;
    Buyer start;
    const char* label;
    // This can differ from the starting buyer, because one rule may hand the label to another. It
    // is checked for refusals too: QuanderixDate is refused with the buyer already changed.
    Buyer after;                          // the buyer variant afterwards
    std::array<int, 4> bytes = kUnchanged;  // ID serial bytes 12 to 15
    const char* text = kLoadedText;       // descriptor bytes 5 to 17
    // A refusal row is judged by result, buyer, title, pause and NG pulse; its bytes and text
    // columns are not compared.
    const char* message = nullptr;        // the refusal; nullptr: accepted
    // Read for refusals only. The WINTAR and FOSKEL rules refuse without waiting, so their rows
    // set it to false.
    bool pause = true;                    // a refusal waits for the reset
    // Runs after the buyer is set and before the label is analysed, for rows that need another
    // date or another loaded text.
    std::function<void(LabelStation&)> setup = nullptr;
};

// GoogleTest finds this by argument lookup and uses it to print a failing row; without it the row
// would appear as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " " << c.label; }

// The number is stored with its lowest byte first: 41012345 is 0x0271CC79, so byte 12 gets 0x79
// and byte 15 gets 0x02.
const std::array<int, 4> kNum41012345 = {0x79, 0xCC, 0x71, 0x02};
const std::array<int, 4> kNum12345 = {0x39, 0x30, 0, 0};
// 123456 is 0x01E240, which needs three bytes; the fourth must be written as 0.
const std::array<int, 4> kNum123456 = {0x40, 0xE2, 0x01, 0};
const std::array<int, 4> kNum12345678 = {0x4E, 0x61, 0xBC, 0};
// Characters 1 to 4 go into the ID serial bytes in reverse, ABCD becoming DCBA. The eighth, X, is
// the year code and the ninth, 3, the month code. Many buyers' rows use this label to show the
// hand-over of a 14-character label to the ORBANEX rule.
constexpr const char* kOrbanexLabel = "ABCDHEFX312345";
// The text starts at the label's fifth character; its ten characters are followed by a line feed
// and two blanks.
constexpr const char* kOrbanexText = "HEFX312345\n  ";

// The flag and the loaded serial text are set together so that they agree on the format. SQ12345
// is accepted in this state and SQ-12345 is refused.
void zel_new_format(LabelStation& b) { b.s->ZEL_label = 2, b.set_serial_text("SQ00000\n"); }
// The counterpart with the hyphen. Here a box label, which has no hyphen itself, still leaves
// SQ-12345 in the descriptor.
void zel_hyphen_format(LabelStation& b) { b.s->ZEL_label = 1, b.set_serial_text("SQ-00000\n"); }

class Analysers : public ::testing::TestWithParam<Case> {};

// Each row gets a fresh station, so rows cannot influence each other and their order does not
// matter. The setup runs after set_buyer and can therefore override what that call prepared.
TEST_P(Analysers, FormsDatesAndFields) {
    const Case& c = GetParam();
    LabelStation b;
    b.set_buyer(c.start);
    if (c.setup) c.setup(b);
    // Taken after the setup and not from the constant, since a setup may have replaced the loaded
    // serial text.
    const std::string text_before = labeltest::text_of(b.s->data + labeltest::kSerialBase);
    const auto bytes_before = b.serial_bytes(b.s->data);

    const labeltest::Outcome o = b.analyse(c.label);
    // Without an analyser the other fields of the outcome would say nothing about the label, so
    // the row stops here.
    ASSERT_TRUE(o.analysed);
    EXPECT_EQ(o.result, c.message ? 0 : 1);
    EXPECT_EQ(b.buyer(), c.after) << "buyer index " << b.s->WhatModel;
    if (c.message) {
        EXPECT_EQ(o.title, c.message);
        EXPECT_EQ(o.paused, c.pause);
        // Exactly one pulse is expected, so a rule that showed its error box twice would fail as
        // well.
        EXPECT_EQ(b.jig.count(bench::BenchJig::Pulse::NG), 1u) << "the error box pulses NG";
        return;
    }
    EXPECT_EQ(b.jig.count(bench::BenchJig::Pulse::NG), 0u);
    // An accepted label must leave the same result in both buffers. The bytes to keep were read
    // from the first one only, so this also relies on the two being loaded alike.
    for (const int16_t* e : {b.s->data, b.s->data2}) {
        const auto bytes = b.serial_bytes(e);
        // A U entry demands the byte from before the call. The comparison is made for each byte
        // separately, so a row could mix kept and new bytes.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(bytes[k], c.bytes[k] == U ? bytes_before[k] : c.bytes[k]) << "byte " << 12 + k;
        // This compares addresses, not characters: a row asks for unchanged text by using the
        // kLoadedText constant itself or by leaving the field out. The Foskel row does the latter,
        // so it expects new serial bytes under the old text.
        EXPECT_EQ(labeltest::text_of(e + labeltest::kSerialBase), c.text == kLoadedText ? text_before : c.text);
    }
}

// Two rows worth working through. 410CA70BD000 packs A, B, D as 1, 2, 4 in five bits each,
// followed by the 17 bits of 70000 (0x11170): 00001 00010 00100 1 gives 08 89, and the rest is 11
// 70. In 403E1234A the last place counts as the code of A less that of 0, which is 17, so the
// number is 12340 + 17 = 12357, or 0x3045, stored as 45 30.
const Case kCases[] = {
    // ORBANEX: the common frame, and the buyers it serves
    {"Orbanex", Buyer::ORBANEX, kOrbanexLabel, Buyer::ORBANEX, chars("DCBA"), kOrbanexText},
    {"OrbanexThreeInFifth", Buyer::ORBANEX, "ABCD3EFX312345", Buyer::ORBANEX, chars("DCBA"), "3EFX312345\n  "},
    {"OrbanexFifthNotHOr3", Buyer::ORBANEX, "ABCDKEFX312345", Buyer::ORBANEX, kUnchanged, kLoadedText, msg::LABEL},
    {"OrbanexSeventhNotLetter", Buyer::ORBANEX, "ABCDHE1X312345", Buyer::ORBANEX, kUnchanged, kLoadedText, msg::LABEL},
    {"OrbanexYearCode", Buyer::ORBANEX, "ABCDHEFY312345", Buyer::ORBANEX, kUnchanged, kLoadedText, msg::YEAR_MONTH},
    {"OrbanexMonthCode", Buyer::ORBANEX, "ABCDHEFX412345", Buyer::ORBANEX, kUnchanged, kLoadedText, msg::YEAR_MONTH},
    {"OrbanexThirteenToPoldare", Buyer::ORBANEX, "ABCDHEFX31234", Buyer::POLDARE, kUnchanged, "ABCDHEFX31234"},
    {"OrbanexYearN2000March", Buyer::ORBANEX, "ABCDHEFN312345", Buyer::ORBANEX, chars("DCBA"), "HEFN312345\n  ",
     nullptr, true, [](LabelStation& b) { b.s->data[17] = 10, b.s->Dmonth = 3; }},
    {"OrbanexYearN2000April", Buyer::ORBANEX, "ABCDHEFN312345", Buyer::ORBANEX, kUnchanged, kLoadedText,
     msg::YEAR_MONTH, true, [](LabelStation& b) { b.s->data[17] = 10, b.s->Dmonth = 4; }},
    {"OrbanexOtherLength", Buyer::ORBANEX, "ABCDHEFX3123456", Buyer::ORBANEX, kUnchanged, kLoadedText, msg::LABEL},
    {"PoldareThirteenNoLineFeed", Buyer::POLDARE, "ABCDEFGHIJ123", Buyer::POLDARE, kUnchanged, "ABCDEFGHIJ123"},
    {"PoldareFourteenIsOrbanex", Buyer::POLDARE, kOrbanexLabel, Buyer::ORBANEX, chars("DCBA"), kOrbanexText},
    {"TibraStaysTibra", Buyer::TIBRA, kOrbanexLabel, Buyer::TIBRA, chars("DCBA"), kOrbanexText},
    {"TftStaysTft", Buyer::TFT, kOrbanexLabel, Buyer::TFT, chars("DCBA"), kOrbanexText},

    // ARVELO, NEW_ARVEL
    {"Arvelo", Buyer::ARVELO, "410ABC123456", Buyer::ARVELO, chars("6543"), "410ABC123456\n"},
    {"ArveloKTwelveIsArvelo", Buyer::ARVELO_K, "410ABC123456", Buyer::ARVELO, chars("6543"), "410ABC123456\n"},
    {"ArveloFourteenToOrbanex", Buyer::ARVELO, kOrbanexLabel, Buyer::ARVELO_K, chars("DCBA"), kOrbanexText},
    {"ArveloTenToJx", Buyer::ARVELO, "KR41012345", Buyer::JX, kNum41012345, "KR41012345\n  "},
    {"ArveloElevenWithSToJx", Buyer::ARVELO, "SKR41012345", Buyer::JX, kNum41012345, "KR41012345\n  "},
    {"ArveloElevenWithoutS", Buyer::ARVELO, "K4101234567", Buyer::ARVELO, kUnchanged, kLoadedText, msg::LABEL},
    {"ArveloWeek", Buyer::ARVELO, "409ABC123456", Buyer::ARVELO, kUnchanged, kLoadedText, msg::YEAR_WEEK},
    {"ArveloYear", Buyer::ARVELO, "510ABC123456", Buyer::ARVELO, kUnchanged, kLoadedText, msg::YEAR_WEEK},
    {"ArveloThirteen", Buyer::ARVELO, "410ABC1234567", Buyer::ARVELO, kUnchanged, kLoadedText, msg::LABEL},
    // N = 70000 from positions 5, 6, 9, 10, 11; letters A, B, D from 4, 7, 8.
    {"NewArvelPacked70000", Buyer::NEW_ARVEL, "410CA70BD000", Buyer::NEW_ARVEL, {0x08, 0x89, 0x11, 0x70},
     "410CA70BD000\n"},
    {"NewArvelTenthDigit", Buyer::NEW_ARVEL, "410CA70BDA00", Buyer::NEW_ARVEL, kUnchanged, kLoadedText,
     msg::TENTH_DIGIT},

    // BRON, New BRON
    {"Bron", Buyer::BRON, "CN0F3A000Z34", Buyer::BRON, chars("Z000"), "CN0F3A000Z34\n"},
    {"BronSixthAfterN", Buyer::BRON, "CN0F3P000Z34", Buyer::BRON, kUnchanged, kLoadedText, msg::LABEL},
    {"BronMonthCode", Buyer::BRON, "CN0F3A000Z44", Buyer::BRON, kUnchanged, kLoadedText, msg::YEAR_MONTH},
    {"BronYearDigit", Buyer::BRON, "CN0F3A000Z35", Buyer::BRON, kUnchanged, kLoadedText, msg::YEAR_MONTH},
    {"BronFourteenToOrbanex", Buyer::BRON, kOrbanexLabel, Buyer::BRON_K, chars("DCBA"), kOrbanexText},
    {"BronOtherLength", Buyer::BRON, "CN0F3A000Z3", Buyer::BRON, kUnchanged, kLoadedText, msg::LABEL},
    {"NewBron", Buyer::BRON, "ABC123456789043QW0HZ", Buyer::BRON_New, chars("ZH0W"), "1234543QW0HZ\n"},
    {"NewBronLetters", Buyer::BRON, "1BC123456789043QW0HZ", Buyer::BRON, kUnchanged, kLoadedText, msg::LABEL},
    {"NewBronDate", Buyer::BRON, "ABC123456789053QW0HZ", Buyer::BRON, kUnchanged, kLoadedText, msg::YEAR_MONTH},

    // JX, New JX
    {"JxOldForm", Buyer::JX, "KR41012345", Buyer::JX, kNum41012345, "KR41012345\n  "},
    {"JxOtherCountry", Buyer::JX, "HU41012345", Buyer::JX, kNum41012345, "HU41012345\n  "},
    {"JxSPrefixReadFromSecond", Buyer::JX, "SKR41012345", Buyer::JX, kNum41012345, "KR41012345\n  "},
    {"JxNewForm", Buyer::JX, "KR410AB123", Buyer::JX_ARVELO, chars("321B"), "KR410AB123\n  "},
    {"NewJx", Buyer::JX, "KRAIJ12345", Buyer::JX_New, {0, 0, 0, 0}, "KRAIJ12345\n  "},
    {"NewJxAbsolutePositions", Buyer::JX, "SKRAIJ12345", Buyer::JX, kUnchanged, kLoadedText, msg::YEAR_WEEK},
    {"JxUnknownCountry", Buyer::JX, "US41012345", Buyer::JX, kUnchanged, kLoadedText, msg::LABEL},
    {"JxOldFormDigits", Buyer::JX, "KR41012A45", Buyer::JX, kUnchanged, kLoadedText, msg::LABEL},
    {"JxNewFormDigits", Buyer::JX, "KR410ABC23", Buyer::JX, kUnchanged, kLoadedText, msg::LABEL},
    {"JxWeek", Buyer::JX, "KR40912345", Buyer::JX, kUnchanged, kLoadedText, msg::YEAR_WEEK},
    {"JxFourteenToOrbanex", Buyer::JX, kOrbanexLabel, Buyer::JX_Korea, chars("DCBA"), kOrbanexText},
    {"JxPlusArveloTwelveToArvelo", Buyer::JX_ARVELO, "410ABC123456", Buyer::ARVELO, chars("6543"), "410ABC123456\n"},
    {"JxTwelve", Buyer::JX, "410ABC123456", Buyer::JX, kUnchanged, kLoadedText, msg::LABEL},

    // ZEL: box and set labels in both formats of the data file
    {"ZelBoxNewFormat", Buyer::ZEL, "1S0000000SQ12345", Buyer::ZEL, kUnchanged, "SQ12345\n     ", nullptr, true,
     zel_new_format},
    {"ZelBoxHyphenKept", Buyer::ZEL, "1S0000000SQ12345", Buyer::ZEL, kUnchanged, "SQ-12345\n    ", nullptr, true,
     zel_hyphen_format},
    {"ZelSetHyphen", Buyer::ZEL, "SQ-12345", Buyer::ZEL, kUnchanged, "SQ-12345\n    ", nullptr, true,
     zel_hyphen_format},
    {"ZelSetHyphenAtNewFormat", Buyer::ZEL, "SQ-12345", Buyer::ZEL, kUnchanged, kLoadedText, msg::OLD_NEW, true,
     zel_new_format},
    {"ZelSetSeven", Buyer::ZEL, "SQ12345", Buyer::ZEL, kUnchanged, "SQ12345\n     ", nullptr, true, zel_new_format},
    {"ZelSetSevenAtHyphenFormat", Buyer::ZEL, "SQ12345", Buyer::ZEL, kUnchanged, kLoadedText, msg::OLD_NEW, true,
     zel_hyphen_format},
    {"ZelFourteenToOrbanex", Buyer::ZEL, kOrbanexLabel, Buyer::ZEL_KR, chars("DCBA"), kOrbanexText},
    {"ZelBoxWithoutS", Buyer::ZEL, "1X0000000SQ12345", Buyer::ZEL, kUnchanged, kLoadedText, msg::LABEL},
    {"ZelOtherLength", Buyer::ZEL, "SQ1234", Buyer::ZEL, kUnchanged, kLoadedText, msg::LABEL},

    // MUV, WEDA_KAS
    {"Muv", Buyer::MUV, "SQ41012AF", Buyer::MUV, {0xAF, 0x12, 0, 'Q'}, "Q41012AF\n    "},
    {"MuvG", Buyer::MUV, "SQ41012G0", Buyer::MUV, {0x00, 0x12, 0, 'Q'}, "Q41012G0\n    "},
    {"MuvAboveG", Buyer::MUV, "SQ41012AH", Buyer::MUV, kUnchanged, kLoadedText, msg::LABEL},
    {"MuvWeek", Buyer::MUV, "SQ40912AF", Buyer::MUV, kUnchanged, kLoadedText, msg::YEAR_WEEK},
    {"MuvWithoutS", Buyer::MUV, "XQ41012AF", Buyer::MUV, kUnchanged, kLoadedText, msg::LABEL},
    {"MuvTenToKastemo", Buyer::MUV, "AB12123456", Buyer::WEDA_KAS, kNum123456, "AB12123456\n  "},

    // WINTAR, FOSKEL: refusals without the pause
    {"Wintar12", Buyer::WINTAR, "MABC410XYZ12", Buyer::WINTAR, chars("CBAM"), "MABC410XYZ12\n"},
    {"Wintar13", Buyer::WINTAR, "XMABC410XYZ12", Buyer::WINTAR, chars("CBAM"), "XMABC410XYZ12"},
    {"WintarWithoutM", Buyer::WINTAR, "XABC410XYZ12", Buyer::WINTAR, kUnchanged, kLoadedText, msg::LABEL, false},
    {"WintarWeek", Buyer::WINTAR, "MABC409XYZ12", Buyer::WINTAR, kUnchanged, kLoadedText, msg::YEAR_OR_WEEK, false},
    {"Foskel", Buyer::FOSKEL, "SABC1004XY12345678", Buyer::FOSKEL, kNum12345678},
    {"FoskelAfter2009", Buyer::FOSKEL, "SABC1010XY12345678", Buyer::FOSKEL, kUnchanged, kLoadedText,
     msg::YEAR_OR_WEEK, false, [](LabelStation& b) { b.s->data[17] = 20; }},
    {"FoskelFourteenToOrbanex", Buyer::FOSKEL, kOrbanexLabel, Buyer::ORBANEX, chars("DCBA"), kOrbanexText},
    {"FoskelWithoutS", Buyer::FOSKEL, "XABC1004XY12345678", Buyer::FOSKEL, kUnchanged, kLoadedText, msg::LABEL, false},

    // GALVORINE
    {"Galvorinex", Buyer::GALVORINE, "403E12345", Buyer::GALVORINE, kNum12345, "403E12345\n   "},
    {"GalvorinexLetterCountsItsCode", Buyer::GALVORINE, "403E1234A", Buyer::GALVORINE, {0x45, 0x30, 0, 0},
     "403E1234A\n   "},
    {"GalvorinexMonth", Buyer::GALVORINE, "404E12345", Buyer::GALVORINE, kUnchanged, kLoadedText, msg::YEAR_OR_MONTH},
    {"GalvorinexWithoutE", Buyer::GALVORINE, "403F12345", Buyer::GALVORINE, kUnchanged, kLoadedText, msg::LABEL},
    {"GalvorinexFourteenToOrbanex", Buyer::GALVORINE, kOrbanexLabel, Buyer::ORBANEX, chars("DCBA"), kOrbanexText},

    // RUDEN, QUANDERIX
    {"Ruden18", Buyer::RUDEN, "ABCDEFG-X410123456", Buyer::RUDEN, kNum123456, "X410123456\n  "},
    {"Ruden19", Buyer::RUDEN, "ABCDEFGH-X410123456", Buyer::RUDEN, kNum123456, "X410123456\n  "},
    {"RudenWeek", Buyer::RUDEN, "ABCDEFG-X409123456", Buyer::RUDEN, kUnchanged, kLoadedText, msg::YEAR_WEEK},
    {"RudenToQuanderix", Buyer::RUDEN, "ABCDEFG-31A041012345", Buyer::QUANDERIX, kNum12345, "31A041012345\n"},
    {"QuanderixStationTakesRuden", Buyer::QUANDERIX, "ABCDEFG-X410123456", Buyer::RUDEN, kNum123456,
     "X410123456\n  "},
    {"QuanderixFixedCharacters", Buyer::RUDEN, "ABCDEFG-32A041012345", Buyer::RUDEN, kUnchanged, kLoadedText,
     msg::LABEL},
    {"QuanderixDate", Buyer::RUDEN, "ABCDEFG-31A051012345", Buyer::QUANDERIX, kUnchanged, kLoadedText,
     msg::YEAR_WEEK},
    {"RudenOtherLength", Buyer::RUDEN, "ABC", Buyer::RUDEN, kUnchanged, kLoadedText, msg::LABEL},

    // KASTEMO
    {"Kastemo10", Buyer::KASTEMO, "AB12123456", Buyer::KASTEMO, kNum123456, "AB12123456\n  "},
    {"Kastemo8WithP", Buyer::KASTEMO, "PX123456", Buyer::KASTEMO, kNum123456, "PX123456\n    "},
    {"Kastemo8WithoutP", Buyer::KASTEMO, "QX123456", Buyer::KASTEMO, kUnchanged, kLoadedText, msg::LABEL},
    {"KastemoDigits", Buyer::KASTEMO, "AB1212345A", Buyer::KASTEMO, kUnchanged, kLoadedText, msg::LABEL},

    // VEK
    {"Vek11", Buyer::VEK, "XY410AB1234", Buyer::VEK, {'A', 'B', 0xD2, 0x04}, "Y410AB1234\n  "},
    {"Vek18", Buyer::VEK, "PPPPPPPXY410AB1234", Buyer::VEK, {'A', 'B', 0xD2, 0x04}, "Y410AB1234\n  "},
    {"VekWeek", Buyer::VEK, "XY409AB1234", Buyer::VEK, kUnchanged, kLoadedText, msg::YEAR_WEEK},
    {"VekLength", Buyer::VEK, "XY410AB123", Buyer::VEK, kUnchanged, kLoadedText, msg::LABEL},

    // MERAX
    {"Merax", Buyer::MERAX, "SA041012345R", Buyer::MERAX, kNum12345, "SA041012345R\n"},
    {"MeraxDate", Buyer::MERAX, "SA051012345R", Buyer::MERAX, kUnchanged, kLoadedText, msg::YEAR_OR_WEEK},
    {"MeraxWithoutR", Buyer::MERAX, "SA041012345X", Buyer::MERAX, kUnchanged, kLoadedText, msg::LABEL},

    // PELTRA: nine positions as a number, not checked for digits
    {"Peltra", Buyer::PELTRA, "123456789", Buyer::PELTRA, {0x15, 0xCD, 0x5B, 0x07}, "123456789\n   "},
    {"PeltraUncheckedDigits", Buyer::PELTRA, "12345678A", Buyer::PELTRA, {0x1D, 0xCD, 0x5B, 0x07}, "12345678A\n   "},
    {"PeltraLength", Buyer::PELTRA, "12345678", Buyer::PELTRA, kUnchanged, kLoadedText, msg::LABEL},

    // YAB: the text ends in two blanks, no line feed
    {"Yab", Buyer::YAB, "X04M567890A123M", Buyer::YAB, chars("0987"), "X04M56A123M  "},
    {"YabEleventh", Buyer::YAB, "X04M567890B123M", Buyer::YAB, kUnchanged, kLoadedText, msg::ELEVENTH_DIGIT},
    {"YabYear", Buyer::YAB, "X05M567890A123M", Buyer::YAB, kUnchanged, kLoadedText, msg::YEAR},
    {"YabMonth", Buyer::YAB, "X04J567890A123M", Buyer::YAB, kUnchanged, kLoadedText, msg::MONTH},
    {"YabWithoutM", Buyer::YAB, "X04M567890A123X", Buyer::YAB, kUnchanged, kLoadedText, msg::LABEL},
};

// The row's name becomes the last part of the test name. GoogleTest accepts only letters, digits
// and underscores there and requires the names to be unique, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Stamper, Analysers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- what the table does not show ---

TEST(AnalysersMore, NewArvelKeepsTheTopBitsOfByte23) {
    LabelStation b;
    b.set_buyer(Buyer::NEW_ARVEL);
    // The two buffers start with different values so that the source of the kept bits shows.
    // Worked out from its own 0x00, the second buffer would end at 0x03 and not at 0xE3.
    b.s->data[23] = 0xF8;
    b.s->data2[23] = 0x00;
    ASSERT_EQ(b.analyse("410CA70BD000").result, 1);
    // The old 0xF8 masked to its top three bits is 0xE0, and C is 67, so 67 - 64 = 3 is added to
    // give 0xE3.
    EXPECT_EQ(b.s->data[23], 0xE3) << "top three bits kept, C - 64 in the low five";
    EXPECT_EQ(b.s->data2[23], 0xE3) << "the same value in both buffers";
}

// A colour-data model takes the monitor's colour data in place of the label text; a monitor
// whose colour data does not pass (here: none can be read) refuses the label at once, with
// the loaded bytes put back.
TEST(AnalysersMore, ColourStepRefusedPutsTheLoadedBytesBack) {
    // Both labels are accepted forms in the table above, so the refusal here comes from the colour
    // step and not from the form or the date.
    for (Buyer buyer : {Buyer::ARVELO, Buyer::NEW_ARVEL}) {
        LabelStation b;
        b.s->work_method = 0;  // no CMS record
        b.set_buyer(buyer);
        b.s->flag_CMS = 1;
        // The buffer keeps one EDID byte in each 16-bit element, so 128 elements are the whole
        // block. The copy is taken after all the settings and just before the label, so the
        // comparison covers only what analyse does.
        int16_t loaded[128];
        std::memcpy(loaded, b.s->data, sizeof loaded);
        const labeltest::Outcome o = b.analyse(buyer == Buyer::ARVELO ? "410ABC123456" : "410CA70BD000");
        EXPECT_EQ(o.result, 0);
        EXPECT_FALSE(o.paused) << "no pause of the label rules: the colour step shows its own refusal";
        EXPECT_EQ(std::memcmp(loaded, b.s->data, sizeof loaded), 0);
    }
}

// These three labels are used because their text begins with the label's own first character,
// which lets one check serve all of them.
TEST(AnalysersMore, SerialIndexOfTheTextDescriptor) {
    struct Case { Buyer buyer; const char* label; } const cases[] = {
        {Buyer::ARVELO, "410ABC123456"}, {Buyer::WINTAR, "MABC410XYZ12"}, {Buyer::ZEL, "SQ12345"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LabelStation b;
        b.set_buyer(c.buyer);
        // Needed for the ZEL label, whose seven-character form without a hyphen is taken only in
        // the new format.
        b.s->ZEL_label = 2;
        // Descriptor 2 becomes the first serial-number descriptor.
        b.s->data[72 + 3] = 0xFF;
        ASSERT_EQ(b.analyse(c.label).result, 1);
        // Descriptors are counted from 1 and are 18 bytes long, starting at byte 54, so the one at
        // byte 72 is number 2.
        EXPECT_EQ(b.s->nSerialIndex, 2);
        // The text starts at byte 5 of a descriptor, after its header and tag.
        EXPECT_EQ(b.s->data[72 + 5], c.label[0]);
        // The loaded text begins with 0 and none of the three labels does, so a 0 here shows that
        // the later descriptor was left alone.
        EXPECT_EQ(b.s->data[labeltest::kSerialBase + 5], '0') << "only the first one is written";
    }
}

TEST(AnalysersMore, WithoutASerialDescriptorTheLabelIsStillTaken) {
    LabelStation b;
    b.set_buyer(Buyer::ARVELO);
    // 0xFE is the EDID tag for free text. Replacing 0xFF with it leaves the block without a
    // serial-number descriptor.
    b.s->data[labeltest::kSerialBase + 3] = 0xFE;
    const std::string before = labeltest::text_of(b.s->data + labeltest::kSerialBase);
    ASSERT_EQ(b.analyse("410ABC123456").result, 1);
    // Index 0 stands for none found, which is unambiguous because real descriptors count from 1.
    EXPECT_EQ(b.s->nSerialIndex, 0);
    EXPECT_EQ(labeltest::text_of(b.s->data + labeltest::kSerialBase), before);
    // The ID serial bytes do not depend on the descriptor: the last four digits, 3456, are still
    // stored in reverse.
    EXPECT_EQ(b.serial_bytes(b.s->data), (std::array<int, 4>{'6', '5', '4', '3'}));
}

// A detailed timing whose byte 3 happens to be 0xFF is not a serial-number descriptor: the
// label text never overwrites a timing.
TEST(AnalysersMore, ADetailedTimingIsNeverTakenForTheSerialDescriptor) {
    LabelStation b;
    b.set_buyer(Buyer::ORBANEX);
    // In EDID a descriptor is marked by a zero pixel clock in its first two bytes, while a timing
    // has a real clock there. Byte 3 is ordinary timing data in that case, so a search that looked
    // at byte 3 alone would stop here, at the first of the four places.
    b.s->data[54 + 3] = 0xFF;
    int16_t timing[18];
    std::memcpy(timing, b.s->data + 54, sizeof timing);
    ASSERT_EQ(b.analyse(kOrbanexLabel).result, 1);
    EXPECT_EQ(std::memcmp(timing, b.s->data + 54, sizeof timing), 0);
    // The text must have gone to the real serial descriptor further on, so the search passes over
    // the timing instead of giving up at it.
    EXPECT_EQ(labeltest::text_of(b.s->data + labeltest::kSerialBase), kOrbanexText);
}

// The check starts switched on in both passes, and the new form clears it only when option A is 0.
// That makes the expected value equal to option_a itself.
TEST(AnalysersMore, JxNewFormSwitchesTheMismatchCheckOffUnlessOptionA) {
    for (int option_a : {0, 1}) {
        LabelStation b;
        b.set_buyer(Buyer::JX);
        b.s->nAllMismatchCheck = option_a;
        b.s->MISMATCH_CHECK = 1;
        ASSERT_EQ(b.analyse("KR410AB123").result, 1);
        EXPECT_EQ(b.s->MISMATCH_CHECK, option_a) << "option A " << option_a;
    }
    // The old form runs with the settings a new station starts with, and the check must still be
    // on afterwards.
    LabelStation old_form;
    old_form.set_buyer(Buyer::JX);
    ASSERT_EQ(old_form.analyse("KR41012345").result, 1);
    EXPECT_EQ(old_form.s->MISMATCH_CHECK, 1) << "the old form keeps the check";
}

TEST(AnalysersMore, ZelRecordsTheLabelKind) {
    // The 16-character box label is recorded as kind 1 and the seven-character set label as kind
    // 2.
    struct Case { const char* label; int what_label; } const cases[] = {{"1S0000000SQ12345", 1}, {"SQ12345", 2}};
    for (const Case& c : cases) {
        LabelStation b;
        b.set_buyer(Buyer::ZEL);
        // The call comes after set_buyer and puts both labels in the new format, in which the two
        // are accepted.
        zel_new_format(b);
        ASSERT_EQ(b.analyse(c.label).result, 1);
        EXPECT_EQ(b.s->What_label, c.what_label) << c.label;
        // Neither label moves the serial descriptor: it is the fourth, where the loaded data has
        // it.
        EXPECT_EQ(b.s->nSerialIndex, 4);
    }
}

// An out-of-sequence label: the operator's Y takes it, N refuses it with the pause.
TEST(AnalysersMore, OutOfSequencePromptDecides) {
    struct Case { const char* typed; int result; bool paused; } const cases[] = {{"Y", 1, false}, {"n", 0, true}};
    for (const Case& c : cases) {
        LabelStation b;
        b.set_buyer(Buyer::BRON);
        // The previous label's counter is 000Z, in characters 7 to 10. The next one is 0010, as Z
        // wraps to 0 and carries, so the station expects CN0F3A001034 and the label 0050 below is
        // out of sequence.
        std::strcpy(b.s->OldBarcode, "CN0F3A000Z34");
        // The answer is queued before the call because analyse reads the keyboard itself and
        // returns only once the prompt is settled. The lower-case n shows that capitals are not
        // required.
        b.keyboard.type(c.typed);
        const labeltest::Outcome o = b.analyse("CN0F3A005034");
        EXPECT_EQ(o.result, c.result) << c.typed;
        EXPECT_EQ(o.paused, c.paused) << c.typed;
        // The expected next label stays here whichever way the operator answers.
        EXPECT_STREQ(b.s->szCompare, "CN0F3A001034");
        EXPECT_EQ(b.jig.count(bench::BenchJig::Pulse::NG), 0u) << "a refused sequence has no error box";
    }
    // The opposite case: the label with counter 0010 is exactly the expected one. No answer is
    // queued, and the count of keys taken must stay at 0.
    LabelStation in_sequence;
    in_sequence.set_buyer(Buyer::BRON);
    std::strcpy(in_sequence.s->OldBarcode, "CN0F3A000Z34");
    EXPECT_EQ(in_sequence.analyse("CN0F3A001034").result, 1);
    EXPECT_EQ(in_sequence.keyboard.taken, 0u) << "no prompt";
}

TEST(AnalysersMore, BuyersWithoutAnAnalyser) {
    // For these the outcome must say that no analyser ran, which is different from a label that
    // was analysed and refused.
    for (Buyer buyer : {Buyer::BASIC, Buyer::NUL, Buyer::None}) {
        LabelStation b;
        b.set_buyer(buyer);
        // The last pass overwrites the index itself with 40, so a bare index is tried as well as
        // the two named buyers.
        if (buyer == Buyer::None) b.s->WhatModel = 40;
        EXPECT_FALSE(b.analyse("ANYTHING").analysed);
        // The first ID serial byte still has its loaded value, so the label text was not written
        // over it.
        EXPECT_EQ(b.s->data[12], 0x11);
    }
}

}  // namespace
