// Release 4.40 numbers its buyers one lower from JX(Korea) on (it has no JX+ARVELO row). The
// rules go by the buyers' names: the same label at the same buyer gives the same buyer
// variant and the same fields in both programs, except where release 4.40's rules differ.
#include <gtest/gtest.h>

#include "label_station.h"

namespace {

using labeltest::LabelStation;
using station::Buyer;
namespace msg = labeltest::msg;

// Runs one label through a 4.45 station and a 4.40 station that start at the same buyer, then
// compares what they did. A row gives the starting buyer, the label and the buyer expected
// afterwards, and may name a message with which one of the programs refuses the label. The
// parameterised test reads the table row by row; when both programs take the label, it also
// compares the serial data they wrote. A separate test at the end pins the exact text that release
// 4.40 writes for a ZEL label of eight characters.
struct Case {
    const char* name;
    Buyer start;
    const char* label;
    Buyer after;                       // in both programs
    // Null means that the program takes the label. A row may fill in one of the two messages and
    // leave the other null, and then the two programs are expected to disagree.
    const char* refused_440 = nullptr;  // release 4.40 refuses the label with this message
    const char* refused_445 = nullptr;
    // With 1 the test first puts a hyphen serial text into the data; with the default 2 the data
    // stays as set_buyer left it.
    int zel_label = 2;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Example of a split row: at ARVELO the label KR41012345 gives result 1 and buyer JX in 4.45,
// while 4.40 gives result 0 with msg::LABEL and stays where it was. ZelEightAtNewFormatTakenIn440
// is the opposite split, with the refusal on the 4.45 side.
const Case kCases[] = {
    {"PoldareFourteen", Buyer::POLDARE, "ABCDHEFX312345", Buyer::ORBANEX},
    {"PoldareThirteen", Buyer::ORBANEX, "ABCDEFGHIJ123", Buyer::POLDARE},
    {"ArveloFourteen", Buyer::ARVELO, "ABCDHEFX312345", Buyer::ARVELO_K},
    {"ArveloKTwelve", Buyer::ARVELO_K, "410ABC123456", Buyer::ARVELO},
    {"BronFourteen", Buyer::BRON, "ABCDHEFX312345", Buyer::BRON_K},
    {"NewBron", Buyer::BRON, "ABC123456789043QW0HZ", Buyer::BRON_New},
    {"JxFourteen", Buyer::JX, "ABCDHEFX312345", Buyer::JX_Korea},
    {"JxKoreaTen", Buyer::JX_Korea, "KR41012345", Buyer::JX},
    {"NewJx", Buyer::JX, "KRAIJ12345", Buyer::JX_New},
    {"ZelFourteen", Buyer::ZEL, "ABCDHEFX312345", Buyer::ZEL_KR},
    {"ZelKrBox", Buyer::ZEL_KR, "1S0000000SQ12345", Buyer::ZEL_KR, nullptr, nullptr, 1},
    {"ZelSetHyphen", Buyer::ZEL, "SQ-12345", Buyer::ZEL, nullptr, nullptr, 1},
    {"MuvNine", Buyer::MUV, "SQ41012AF", Buyer::MUV},
    {"MuvTenIsWedaKas", Buyer::MUV, "AB12123456", Buyer::WEDA_KAS},
    {"WedaKasNineIsMuv", Buyer::WEDA_KAS, "SQ41012AF", Buyer::MUV},
    {"Wintar", Buyer::WINTAR, "MABC410XYZ12", Buyer::WINTAR},
    {"FoskelFourteen", Buyer::FOSKEL, "ABCDHEFX312345", Buyer::ORBANEX},
    {"Foskel", Buyer::FOSKEL, "SABC1004XY12345678", Buyer::FOSKEL},
    {"GalvorineFourteen", Buyer::GALVORINE, "ABCDHEFX312345", Buyer::ORBANEX},
    {"RudenToQuanderix", Buyer::RUDEN, "ABCDEFG-31A041012345", Buyer::QUANDERIX},
    {"QuanderixToRuden", Buyer::QUANDERIX, "ABCDEFG-X410123456", Buyer::RUDEN},
    {"Telvano", Buyer::TELVANO, "ABCDHEFX312345", Buyer::TELVANO},
    {"Kastemo", Buyer::KASTEMO, "AB12123456", Buyer::KASTEMO},
    {"Vek", Buyer::VEK, "XY410AB1234", Buyer::VEK},
    {"Merax", Buyer::MERAX, "SA041012345R", Buyer::MERAX},
    {"Tft", Buyer::TFT, "ABCDHEFX312345", Buyer::TFT},
    {"Peltra", Buyer::PELTRA, "123456789", Buyer::PELTRA},
    {"Yab", Buyer::YAB, "X04M567890A123M", Buyer::YAB},
    // Release 4.40's own rules
    {"ArveloTenGoesToJxIn445Only", Buyer::ARVELO, "KR41012345", Buyer::JX, msg::LABEL},
    {"JxSPrefixIn445Only", Buyer::JX, "SKR41012345", Buyer::JX, msg::LABEL},
    {"JxCountryHuIn445Only", Buyer::JX, "HU41012345", Buyer::JX, msg::LABEL},
    {"JxCountryBrIn445Only", Buyer::JX, "BR41012345", Buyer::JX, msg::LABEL},
    {"JxNewFormIn445Only", Buyer::JX, "KR410AB123", Buyer::JX_ARVELO, msg::LABEL},
    {"ZelSevenIn445Only", Buyer::ZEL, "SQ12345", Buyer::ZEL, msg::LABEL},
    {"ZelEightAtNewFormatTakenIn440", Buyer::ZEL, "SQ-12345", Buyer::ZEL, nullptr, msg::OLD_NEW},
};

class ByName : public ::testing::TestWithParam<Case> {};

TEST_P(ByName, SameBuyersInBothReleases) {
    const Case& c = GetParam();
    LabelStation s445(station::kStamperBuild), s440(station::kStamp440Build);
    // The runs hold references, so after the loop s445 and s440 still carry the results that the
    // comparison below needs.
    struct Run { LabelStation& b; const char* refused; } runs[] = {{s445, c.refused_445}, {s440, c.refused_440}};
    for (Run& r : runs) {
        SCOPED_TRACE(r.b.s->build.name);
        r.b.set_buyer(c.start);
        // Set after set_buyer so that the row's value is the one in force when the label is
        // analysed.
        r.b.s->ZEL_label = c.zel_label;
        if (c.zel_label == 1) r.b.set_serial_text("SQ-00000\n");
        // The raw index is good enough here because it is compared within one program; across the
        // two programs the same buyer can have different numbers.
        const int start_index = r.b.s->WhatModel;
        const labeltest::Outcome o = r.b.analyse(c.label);
        ASSERT_TRUE(o.analysed);
        if (r.refused) {
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(o.title, r.refused);
            // A refused label must leave the buyer as it was, so the row's after value is not
            // looked at for this program.
            EXPECT_EQ(r.b.s->WhatModel, start_index);
        } else {
            EXPECT_EQ(o.result, 1) << o.title;
            // Compared by buyer and not by index, because the two programs number the later buyers
            // differently.
            EXPECT_EQ(r.b.buyer(), c.after) << "index " << r.b.s->WhatModel;
        }
    }
    // After a refusal one of the stations has no fields from this label, so there would be nothing
    // to compare.
    if (!c.refused_440 && !c.refused_445) {
        EXPECT_EQ(s445.serial_bytes(s445.s->data), s440.serial_bytes(s440.s->data));
        // The 4.40 ZEL rule writes the hyphen format whatever the data file uses.
        if (c.start != Buyer::ZEL && c.start != Buyer::ZEL_KR) {
            // Left out for rows that start at ZEL or ZEL_KR; their serial bytes are still compared
            // above.
            EXPECT_EQ(labeltest::text_of(s445.s->data + labeltest::kSerialBase),
                      labeltest::text_of(s440.s->data + labeltest::kSerialBase));
        }
    }
}

// The row's name becomes part of the test's name, so it has to be unique in the table and free of
// spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(Release440, ByName, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Release440Zel, EightCharacterSetLabelAlwaysInTheHyphenFormat) {
    LabelStation b(station::kStamp440Build);
    b.set_buyer(Buyer::ZEL);
    b.s->ZEL_label = 2;  // whatever the load left: 4.40 knows the hyphen format only
    b.set_serial_text("SQ-00000\n");
    ASSERT_EQ(b.analyse("SQ-12345").result, 1);
    // Eight characters, the line feed and four spaces make 13, the full length of an EDID text
    // descriptor.
    EXPECT_EQ(labeltest::text_of(b.s->data + labeltest::kSerialBase), "SQ-12345\n    ");
    EXPECT_EQ(b.s->What_label, 2);
}

}  // namespace
