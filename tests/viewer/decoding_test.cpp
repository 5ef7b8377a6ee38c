// The decoder's forms of display, on a headless station: each case sets the bytes of
// tmp_data it is about and reads the screen cells back.
#include <gtest/gtest.h>

#include <cstring>

#include "builds/builds.h"
#include "data/harness.h"
#include "data/loaddata.h"
#include "data/modelinf.h"
#include "data/param.h"
#include "screen_probe.h"
#include "serial_no/buyer_table.h"
#include "station/video.h"
#include "viewer/decoding.h"
#include "edidview/edidview.h"

using namespace station;
using station::testing::cells;
using station::testing::rest;

namespace {

// Fixture that starts each case with a new viewer and a cleared screen. A case fills in raw EDID
// bytes, calls one or two decoder routines directly and reads the cells back, so loading a file
// and the model lookup play no part.
class Decoder : public ::testing::Test {
protected:
    edidview::Viewer v{kStamperBuild};
    // Bound from v, so v must stay declared above it: members are initialised in declaration
    // order.
    Station& s = v.station();

    void SetUp() override { clrscr(s); }
    // Writes consecutive bytes from offset at and touches nothing else. A second, shorter list
    // therefore leaves the tail of the previous one in place.
    void set(int at, std::initializer_list<int> bytes) {
        for (int b : bytes) s.tmp_data[at++] = static_cast<int16_t>(b);
    }
    // Descriptor n's 18 bytes.
    void descriptor(int n, std::initializer_list<int> bytes) { set(54 + 18 * (n - 1), bytes); }
};

TEST_F(Decoder, IdentificationBlock) {
    set(8, {0x04, 0x43, 0x05, 0x7A, 0x01, 0x02, 0x03, 0x04, 23, 21, 1, 3});
    // The maker's letters are packed five bits each, high byte first: 0x0443 is 00001 00010 00011,
    // so 1, 2, 3 become A, B, C. The year byte counts from 1990, so 21 gives 2011.
    Dco_MfrID(s);
    EXPECT_EQ(cells(s, 6, 3, 3), "ABC");
    EXPECT_EQ(cells(s, 6, 4, 4), "443 ");  // no leading zero for byte 8
    EXPECT_EQ(cells(s, 16, 3, 4), "057A");
    EXPECT_EQ(cells(s, 26, 3, 8), "01020304");
    EXPECT_EQ(rest(s, 41, 3).substr(0, 12), "23rd OF 2011");
    EXPECT_EQ(rest(s, 64, 3), "1 / 3");
}

TEST_F(Decoder, WeekOrdinals) {
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21, 22 and 23 follow their
    // last digit. Week 0 is still printed, as "0th".
    const std::pair<int, const char*> cases[] = {
        {1, "1st OF 2000"},   {2, "2nd OF 2000"},   {3, "3rd OF 2000"},   {4, "4th OF 2000"},
        {11, "11th OF 2000"}, {12, "12th OF 2000"}, {13, "13th OF 2000"}, {21, "21st OF 2000"},
        {22, "22nd OF 2000"}, {23, "23rd OF 2000"}, {30, "30th OF 2000"}, {0, "0th OF 2000"},
    };
    for (auto [week, text] : cases) {
        // Without the clear, text left by the previous week could satisfy the comparison.
        clrscr(s);
        set(16, {week, 10});
        Dco_MfrID(s);
        EXPECT_EQ(rest(s, 41, 3).substr(0, std::strlen(text)), text) << "week " << week;
    }
}

TEST_F(Decoder, ThousandthsRoundAsTheStationDoes) {
    // The value is v * 1000 / 1024 rounded to the nearest: 0x29A is 666, giving 650.4 and so 650,
    // and 1 gives 0.98 and so 1, where cutting off the fraction would give 0.
    const std::pair<int, int> cases[] = {{0x29A, 650}, {0x200, 500}, {0x3FF, 999}, {0x001, 1},
                                         {0, 0},       {64, 62} /* 62.5 rounds down */, {0x155, 333}};
    for (auto [v, want] : cases) EXPECT_EQ(D_underpoint(v), want) << std::hex << v;
}

TEST_F(Decoder, ChromaticityFromTenBitValues) {
    // Rx = 0x29A: high bits 0xA6 in byte 27, low bits 10 in bits 7-6 of byte 25.
    set(25, {0x80, 0x00, 0xA6, 0, 0, 0, 0, 0, 0x80, 0});
    Dco_color(s);
    // The decoder also stores the rounded value in the station, so both the stored number and the
    // printed text are checked.
    EXPECT_EQ(s.RGBcolor[0], 650);
    EXPECT_EQ(rest(s, 5, 9).substr(0, 3), "650");
    EXPECT_EQ(rest(s, 47, 9).substr(0, 3), "500");  // Wx 0x200
}

TEST_F(Decoder, GammaAndBasicParameters) {
    set(20, {0x0E, 53, 30, 105, 0xEA});
    // Input byte 0x0E has the digital bit clear, level bits 00 (0.7/0.3) and the three sync bits
    // set. Feature byte 0xEA sets the three power bits, colour type 01 and the preferred timing
    // bit (PTM). Gamma is (105 + 100) / 100 = 2.05.
    Dco_basic(s);
    Dco_gamma(s);
    EXPECT_EQ(rest(s, 8, 7).substr(0, 4), "2.05");
    EXPECT_EQ(cells(s, 9, 5, 26), "0.7/0.3 ANALOG RGB COLOR. ");
    EXPECT_EQ(rest(s, 54, 5), "STAND-BY. SUSPEND. OFF.");
    EXPECT_EQ(rest(s, 54, 6), "PTM.");
    EXPECT_EQ(rest(s, 23, 7).substr(0, 11), "53cm / 30cm");
    EXPECT_EQ(rest(s, 49, 7), "SEP. COMP. SOG.");
    EXPECT_EQ(rest(s, 75, 9), "No");
}

TEST_F(Decoder, StandardTimingsSkipUnusedAndKeepColumns) {
    set(38, {0x81, 0x80, 0x01, 0x01, 0xD1, 0xC0, 0x00, 0x40, 0x31, 0x40, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01});
    // Width is (byte + 31) * 8, so 0x81 gives 1280; the top two bits of the second byte give the
    // aspect, 5:4 here, hence 1024 lines, and the low six bits add to 60 Hz. The pairs 01 01 and
    // 00 40 are left out and take up no cell: the three used ones fill row 19, then start row 20.
    D_stn_timing(s);
    EXPECT_EQ(cells(s, 27, 19, 16), "1280x1024 @60Hz ");
    EXPECT_EQ(cells(s, 45, 19, 16), "1920x1080 @60Hz ");
    EXPECT_EQ(cells(s, 27, 20, 16), "640x480   @60Hz ");
    EXPECT_EQ(rest(s, 45, 20), "");
    EXPECT_EQ(rest(s, 1, 21), "");
}

TEST_F(Decoder, DetailedTiming) {
    // 1280x1024, P 10800, HB 408, VB 42, offsets 48/1, widths 112/3, 376 x 301 mm.
    descriptor(1, {0x30, 0x2A, 0x00, 0x98, 0x51, 0x00, 0x2A, 0x40, 48, 112, 0x13, 0x00, 0x78, 0x2D, 0x11, 0, 0, 0x1E});
    // The clock is 0x2A30 = 10800 units of 10 kHz. Line rate is 108000 / (1280 + 408) = 64.0 kHz,
    // and dividing by 1024 + 42 lines gives 60.0 Hz. Bytes 4, 7 and 14 hold the upper four bits of
    // two values each: 0x51 makes 0x500 active and 0x198 blanking.
    Dco_dtiming(s, 1);
    EXPECT_EQ(rest(s, 2, 19), "PIXEL CLK : 108000KHz  RESOL.: 1280x1024 N_INTERLACED.");
    EXPECT_EQ(rest(s, 2, 20), "FREQ.(H/V) : 64.0KHz/60.0Hz  SIZE(H/V) : 376mm/301mm");
    EXPECT_EQ(rest(s, 2, 21), "BLANKING(H/V) : 408/42  SYNC OFFSET(H/V) : 48/1");
    EXPECT_EQ(rest(s, 2, 22), "SYNC WIDTH(H/V) : 112/3 BORDER(H/V) : 0/0");
    EXPECT_EQ(rest(s, 2, 23), "NORMAL DISP D_SEP. POL(H/V) : P/P");

    // The high bits of the sync fields in byte 11: offsets 2 and 3, widths 1 and 1.
    descriptor(1, {0x30, 0x2A, 0x00, 0x98, 0x51, 0x00, 0x2A, 0x40, 48, 112, 0x13, 0x9D, 0x78, 0x2D, 0x11, 0, 0, 0x1E});
    // 0x9D splits into 2, 1, 3, 1. The horizontal parts weigh 256 and the vertical ones 16: offset
    // 2 * 256 + 48 = 560, width 256 + 112 = 368, vertical offset 3 * 16 + 1 = 49 and width 16 + 3
    // = 19.
    Dco_dtiming(s, 1);
    EXPECT_EQ(rest(s, 2, 21), "BLANKING(H/V) : 408/42  SYNC OFFSET(H/V) : 560/49");
    EXPECT_EQ(rest(s, 2, 22), "SYNC WIDTH(H/V) : 368/19 BORDER(H/V) : 0/0");
}

TEST_F(Decoder, PixelClockIsUnsigned) {
    // 0x9000 is 36864 units of 10 kHz; read through a signed 16-bit type it would come out
    // negative.
    descriptor(1, {0x00, 0x90, 0x00, 0x98, 0x51, 0x00, 0x2A, 0x40});
    Dco_dtiming(s, 1);
    EXPECT_EQ(rest(s, 2, 19).substr(0, 21), "PIXEL CLK : 368640KHz");
}

TEST_F(Decoder, ZeroTotalsShowNoFrequency) {
    // With a horizontal total of 0 neither rate can be divided out, so both show dashes.
    descriptor(1, {0x30, 0x2A, 0, 0, 0, 0, 0, 0});
    Dco_dtiming(s, 1);
    EXPECT_EQ(rest(s, 2, 20), "FREQ.(H/V) : ---KHz/---Hz  SIZE(H/V) : 0mm/0mm");
    // Here the horizontal total is 1688 but the vertical total is 0, so the line rate is shown and
    // only the frame rate is dashed.
    descriptor(1, {0x30, 0x2A, 0x00, 0x98, 0x51, 0, 0, 0});
    Dco_dtiming(s, 1);
    EXPECT_EQ(rest(s, 2, 20), "FREQ.(H/V) : 64.0KHz/---Hz  SIZE(H/V) : 0mm/0mm");
}

TEST_F(Decoder, StereoAndSyncForms) {
    // Bits 6, 5 and 0 choose the stereo form; bit 0 alone still means a normal display. Bits 4-3
    // choose the sync type, and bits 2 and 1 change meaning with it: for digital separate sync,
    // bit 2 is vertical and bit 1 horizontal polarity, so 0x1A reads P/N and 0x1C N/P.
    const std::pair<int, const char*> cases[] = {
        {0x01, "NORMAL DISP A_COMP. SOG."},
        {0x20, "STEREO DISP.(RIGHT) A_COMP. SOG."},
        {0x40, "STEREO DISP.(LEFT) A_COMP. SOG."},
        {0x21, "2-WAY STEREO.(RIGHT) A_COMP. SOG."},
        {0x41, "2-WAY STEREO.(LEFT) A_COMP. SOG."},
        {0x60, "4-WAY STEREO A_COMP. SOG."},
        {0x61, "SIDE-BY-SIDE STEREO A_COMP. SOG."},
        {0x0E, " BIPOLAR A_COMP. CONTROL'R SUPPLAY SERRA'N PULSE. SYNC ON RGB."},
        {0x10, " D_COMP. POL > N"},
        {0x1A, " D_SEP. POL(H/V) : P/N"},
        {0x1C, " D_SEP. POL(H/V) : N/P"},
    };
    for (auto [flags, text] : cases) {
        clrscr(s);
        // The non-zero pixel clock keeps this a detailed timing; a descriptor starting with zeros
        // is read by its tag in byte 3 instead.
        descriptor(1, {0x30, 0x2A, 0x00, 0x98, 0x51, 0x00, 0x2A, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, flags});
        Dco_dtiming(s, 1);
        std::string row = rest(s, 2, 23);
        // A leading space marks a case that lists only the sync part; the space also separates it
        // from the stereo text.
        if (text[0] == ' ')
            EXPECT_EQ(row, std::string("NORMAL DISP") + text) << std::hex << flags;
        else
            EXPECT_EQ(row, text) << std::hex << flags;
    }
}

TEST_F(Decoder, RangeLimits) {
    // The clock limit is stored in tens of MHz: 0x11 is 17, shown as 170.
    descriptor(2, {0, 0, 0, 0xFD, 0, 50, 75, 30, 82, 0x11, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    Dco_dtiming(s, 2);
    EXPECT_EQ(rest(s, 2, 19), "MIN Vt Rate : 50hz");
    EXPECT_EQ(rest(s, 2, 22), "Max Ht Rate : 82khz");
    EXPECT_EQ(rest(s, 2, 23), "MAX   Clock : 170Mhz");
    clrscr(s);
    // 0xFF in the clock byte means no limit is given, so row 23 must stay blank while the rates
    // still appear.
    descriptor(2, {0, 0, 0, 0xFD, 0, 50, 75, 30, 82, 0xFF});
    Dco_dtiming(s, 2);
    EXPECT_EQ(rest(s, 2, 22), "Max Ht Rate : 82khz");
    EXPECT_EQ(rest(s, 1, 23), "");
}

TEST_F(Decoder, TextDescriptorsBreakAtTheirLineFeed) {
    descriptor(3, {0, 0, 0, 0xFC, 0, 'V', 'i', 'e', 'w', '1', 0x0A, ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    Dco_dtiming(s, 3);
    EXPECT_EQ(rest(s, 1, 20), " View1");
    // cursor_row() counts from 0 while the probes count from 1, so 20 here is row 21 of the
    // probes.
    EXPECT_EQ(s.m.screen.cursor_row(), 20);  // the padding went to the next row
    clrscr(s);
    descriptor(4, {0, 0, 0, 0xFF, 0, 'S', 'N', '1', '2', 0x0A, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    Dco_dtiming(s, 4);
    EXPECT_EQ(rest(s, 1, 20), " Monitor serial No: SN12");
}

// Control bytes in stored text are shown as their pictures: none of them may move the cursor,
// scroll the screen or leave the descriptor area.
TEST_F(Decoder, ControlBytesInTextCannotMoveTheCursor) {
    // A marker on the top row: a scroll would carry it away.
    WriteString(s, 0, 0, "top row", 0x07);
    // The text field is thirteen bytes: five before the first line feed, the feed itself, then six
    // more feeds and an escape.
    descriptor(3, {0, 0, 0, 0xFE, 0, 'A', 0x07, 0x08, 0x0D, 0x09, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x1B});
    Dco_dtiming(s, 3);
    EXPECT_EQ(cells(s, 1, 1, 7), "top row");
    EXPECT_EQ(cells(s, 2, 20, 5), std::string("A\x07\x08\x0D\x09"));
    // The first line feed ends the text's line; the later ones are pictures on the next row.
    EXPECT_EQ(cells(s, 1, 21, 8), std::string("\x0A\x0A\x0A\x0A\x0A\x0A\x1B "));
    EXPECT_EQ(rest(s, 1, 22), "");

    clrscr(s);
    descriptor(3, {0, 0, 0, 0xFC, 0, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A});
    Dco_dtiming(s, 3);
    EXPECT_EQ(rest(s, 1, 20), "");
    // Thirteen feeds were stored: the first ends the empty line, the other twelve are drawn as
    // characters.
    EXPECT_EQ(cells(s, 1, 21, 12), std::string(12, '\x0A'));
    EXPECT_EQ(s.m.screen.cursor_row(), 20);
}

TEST_F(Decoder, ColourPoint) {
    // White point 1: x 0x29A, y 0x200, gamma 2.20; point 2 left out (its y byte is 1).
    descriptor(2, {0, 0, 0, 0xFB, 0, 1, 0x08, 0xA6, 0x80, 120, 2, 0, 0x10, 0x01, 120});
    // Byte 0x08 holds the low bits, x in bits 3-2 and y in bits 1-0: 0xA6 * 4 + 2 = 0x29A and 0x80
    // * 4 = 0x200. Gamma is (120 + 100) / 100.
    Dco_dtiming(s, 2);
    EXPECT_EQ(rest(s, 2, 19), "Wx0:650  Wy0:500");
    EXPECT_EQ(rest(s, 2, 20), "GAMMA0:2.20");
    EXPECT_EQ(rest(s, 1, 22), "");
}

TEST_F(Decoder, ExtendedStandardTimingsDescriptor) {
    descriptor(1, {0, 0, 0, 0xFA, 0, 0x81, 0x80, 0x31, 0x01, 0x31, 0x40});
    // Unlike the standard-timing view, each pair here keeps its own row, so the third appears on
    // row 21 even though the second is left out.
    Dco_dtiming(s, 1);
    EXPECT_EQ(rest(s, 3, 19), "1280x1024 @60Hz");
    EXPECT_EQ(rest(s, 1, 20), "");  // second byte 1: row left empty
    EXPECT_EQ(rest(s, 3, 21), "640x480   @60Hz");
}

struct SerialCase {
    Program program;
    Buyer buyer;
    int index;  // used when buyer is Buyer::None
    // Go to tmp_data[12] to [15]. Number forms take them low byte first: 4E 61 BC 00 is
    // 0x00BC614E, 12345678. Text forms start from the last byte, so D, C, B, A reads "ABCD".
    int b12, b13, b14, b15;
    const char* want;
};

TEST(GetSerialNoForms, ByBuyer) {
    // For 1234567, FOSKEL pads to eight digits, MERAX does not and JX_New shows nothing. For
    // NEW_ARVEL, 0x0886 shifted right by one is 0x0443, the same five-bit packing of A, B, C as in
    // the maker ID, and 0x3039 is 12345.
    const SerialCase cases[] = {
        {Program::Stamper, Buyer::JX, 0, 0x4E, 0x61, 0xBC, 0x00, "12345678"},
        {Program::Stamper, Buyer::FOSKEL, 0, 0x4E, 0x61, 0xBC, 0x00, "12345678"},
        {Program::Stamper, Buyer::FOSKEL, 0, 0x87, 0xD6, 0x12, 0x00, "01234567"},
        {Program::Stamper, Buyer::MERAX, 0, 0x87, 0xD6, 0x12, 0x00, "1234567"},
        {Program::Stamper, Buyer::JX_New, 0, 0x87, 0xD6, 0x12, 0x00, ""},
        {Program::Stamper, Buyer::None, 31, 'D', 'C', 'B', 'A', ""},
        {Program::Stamper, Buyer::None, -1, 'D', 'C', 'B', 'A', ""},
        {Program::Stamper, Buyer::BASIC, 0, 'D', 'C', 'B', 'A', "ABCD"},
        {Program::Stamper, Buyer::YAB, 0, 'D', 'C', 'B', 'A', "ABCD"},
        {Program::Stamper, Buyer::ZEL, 0, 1, 2, 30, 4, "43021"},
        {Program::Stamper, Buyer::MUV, 0, 0x34, 0x12, 0xAB, 'S', "SAB1234"},
        {Program::Stamper, Buyer::VEK, 0, 'A', 'B', 7, 0, "AB0007"},
        // Letters A, B, C and the number 12345, shown letter, two digits, two letters, three digits.
        {Program::Stamper, Buyer::NEW_ARVEL, 0, 0x08, 0x86, 0x30, 0x39, "A12BC345"},
        // A shorter number ends the text early: A, B, C and 12.
        {Program::Stamper, Buyer::NEW_ARVEL, 0, 0x08, 0x86, 0x00, 12, "A12BC"},
        // The older table numbers the same buyers one row lower from JX(Korea) on.
        {Program::Stamp440, Buyer::None, 18, 0x87, 0xD6, 0x12, 0x00, "01234567"},
        {Program::Stamp440, Buyer::None, 30, 'D', 'C', 'B', 'A', ""},
        {Program::Stamp440, Buyer::None, 29, 'D', 'C', 'B', 'A', "ABCD"},
    };
    for (const SerialCase& c : cases) {
        const Build& b = c.program == Program::Stamper ? kStamperBuild : kStamp440Build;
        // A new station per case, so no serial text or model carries over.
        edidview::Viewer v(b);
        Station& s = v.station();
        // Rows are looked up per program because the two tables number the same buyer differently.
        // Raw indexes allow the last row, NULL, and -1, both of which must give an empty serial.
        s.WhatModel = c.buyer == Buyer::None ? c.index : buyer_index(c.program, c.buyer);
        s.tmp_data[12] = static_cast<int16_t>(c.b12);
        s.tmp_data[13] = static_cast<int16_t>(c.b13);
        s.tmp_data[14] = static_cast<int16_t>(c.b14);
        s.tmp_data[15] = static_cast<int16_t>(c.b15);
        GetSerialNo(s);
        EXPECT_STREQ(s.szSerial, c.want) << szModel(c.program, s.WhatModel) << " index " << s.WhatModel;
    }
}

TEST(MuvSerialForm, IsKeyedToAnIdThatTheModelLookupGivesToMuv) {
    // The configured ID is one of MUV's own: the model lookup gives it buyer MUV.
    {
        datatest::Harness h;
        Station& s = *h.s;
        // The maker ID is stored high byte first.
        s.data[8] = static_cast<int16_t>(kMuvHexSerialMfrId >> 8);
        s.data[9] = static_cast<int16_t>(kMuvHexSerialMfrId & 0xFF);
        R_Model_Info(s);
        EXPECT_EQ(buyer_of(Program::Stamper, s.WhatModel), Buyer::MUV) << std::hex << kMuvHexSerialMfrId;
    }
    // The MUV example shows its ID serial number (AB 12 00 'M') as hexadecimal digits and the
    // letter; the same bytes in a BASIC file keep the plain form.
    struct Case {
        const char* file;
        const char* shown;
    } cases[] = {{"muv.hex", "AB120M  "}, {"basic.hex", "AB12004D"}};
    const std::vector<uint8_t> muv = datatest::read_hex_file(datatest::examples_dir() / "muv.hex");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        datatest::Harness h;
        Station& s = *h.s;
        ASSERT_EQ(R_file(s, (datatest::examples_dir() / c.file).c_str(), 0), 1);
        // Both files get the same four serial bytes, so a difference in the shown text can only
        // come from the rest of the file.
        for (int k = 12; k < 16; ++k) s.data[k] = muv[k];
        // Must come after the load and before the display, since the model found here decides the
        // serial's form.
        R_Model_Info(s);
        Display_data(s, 0);
        // The two trailing blanks in the MUV text check that the rest of the eight-cell field is
        // empty.
        EXPECT_EQ(h.row(3).substr(25, 8), c.shown) << h.screen();
    }
}

TEST(BuyerTables, RowsPerProgram) {
    EXPECT_EQ(buyer_table(Program::Stamper).count, 32);
    EXPECT_EQ(buyer_table(Program::Stamp440).count, 31);
    EXPECT_STREQ(szModel(Program::Stamper, 12), "JX+ARVELO");
    EXPECT_STREQ(szModel(Program::Stamp440, 12), "JX(Korea)");
    EXPECT_STREQ(szModel(Program::Stamper, 31), "NULL     ");
    // -1 reports a buyer the table lacks. Its absence from the older table is why JX(Korea) sits
    // at row 12 there.
    EXPECT_EQ(buyer_index(Program::Stamp440, Buyer::JX_ARVELO), -1);
    EXPECT_EQ(buyer_index(Program::QcStamp, Buyer::YAB), 29);
    // Names are padded to nine characters, as "NULL     " is, so each fills a field of the same
    // width.
    for (Program p : {Program::Stamper, Program::Stamp440})
        for (int i = 0; i < buyer_table(p).count; ++i) EXPECT_EQ(std::strlen(szModel(p, i)), 9u) << i;
}

}  // namespace
