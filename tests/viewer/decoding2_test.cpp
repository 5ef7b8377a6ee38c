// The EDID 2.0 decoder on a headless station of the EDID 2.0 build: each case sets the bytes
// of data it is about, then checks the decoded values or reads the screen cells back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/loaddata.h"
#include "data/loaddata2.h"
#include "screen_probe.h"
#include "station/video.h"
#include "support/test_machine.h"
#include "viewer/decoding2.h"

using namespace station;
using station::testing::attr;
using station::testing::cells;
using station::testing::rest;

namespace {

const std::string kBars(79, '\xCD');

class Edid2Screen : public ::testing::Test {
protected:
    testing_support::TestMachine tm;
    Station s{tm.m, kStamper2Build};

    void SetUp() override { clrscr(s); }
    void set(int at, std::initializer_list<int> bytes) {
        for (int b : bytes) s.data[at++] = static_cast<int16_t>(b);
    }
    void fill(int from, int to, int v) {
        for (int k = from; k <= to; ++k) s.data[k] = static_cast<int16_t>(v);
    }
    void page(int n) {
        clrscr(s);
        s.tno = n;
        Dco_dtiming_edid2(s, n);
    }
    bool load(const char* file) {
        const std::string path = std::string(STATION_SOURCE_DIR) + "/examples/" + file;
        return R_file_edid2(s, path.c_str()) == 1 && s.max_byte1 == 256;
    }
    // Rows from..to (1-based) blank.
    bool blank_rows(int from, int to) {
        for (int r = from; r <= to; ++r)
            if (!rest(s, 1, r).empty()) return false;
        return true;
    }
};

// --- identification block ---

TEST_F(Edid2Screen, IdentificationBlock) {
    set(0, {0x20, 0x04, 0x43, 0x05, 0x7A, 23, 0xCF, 0x07});
    set(8, {'V', 'i', 'e', 'w', ' ', '2', 0x0A, 'x'});
    set(40, {'S', 'N', '0', '0', '7', 0x01, 'x'});
    Dco_MfrID_edid2(s);
    EXPECT_EQ(cells(s, 2, 3, 3), "Mfr");
    EXPECT_EQ(attr(s, 2, 3), 0x2E);
    EXPECT_EQ(cells(s, 6, 3, 4), "ABC ");
    EXPECT_EQ(cells(s, 6, 4, 4), "443 ");  // no leading zero for byte 1
    EXPECT_EQ(cells(s, 11, 3, 10), "Code 057A ");
    EXPECT_EQ(cells(s, 21, 3, 19), "Week 23rd OF 1999  ");
    EXPECT_EQ(rest(s, 21, 4).substr(0, 19), "Monitor Name View 2");
    EXPECT_EQ(attr(s, 21, 4), 0x2E);
    EXPECT_EQ(cells(s, 40, 3, 10), "S/N SN007 ");
    EXPECT_EQ(cells(s, 66, 3, 12), "Ver/Rev  2/0");
    EXPECT_EQ(attr(s, 66, 3), 0x20);
    EXPECT_EQ(cells(s, 66, 4, 8), "Checksum");
    EXPECT_EQ(attr(s, 66, 4), 0x70);
    EXPECT_EQ(attr(s, 75, 4), 0x07);

    const edid2::Identification id = edid2::decode_identification(s.data);
    EXPECT_STREQ(id.mfr, "ABC");
    EXPECT_EQ(id.year, 1999);
    EXPECT_EQ(id.name, "View 2");
    EXPECT_EQ(id.serial, "SN007");
}

// The second letter takes its two high bits from byte 1 and its three low bits from byte 2.
TEST_F(Edid2Screen, ManufacturerLettersOverBothIdBytes) {
    struct Case {
        int high, low;
        const char* letters;
    } cases[] = {
        {0x04, 0x43, "ABC"},
        {0x05, 0x1A, "AHZ"},  // H: high bits 01, low bits 000
        {0x37, 0x10, "MXP"},  // X: high bits 11, low bits 000
        {0x6B, 0x5A, "ZZZ"},  // Z: high bits 11, low bits 010
        {0x21, 0xE1, "HOA"},  // O: high bits 01, low bits 111
    };
    for (const Case& c : cases) {
        clrscr(s);
        set(1, {c.high, c.low});
        Dco_MfrID_edid2(s);
        EXPECT_EQ(cells(s, 6, 3, 3), c.letters) << std::hex << c.high << " " << c.low;
        EXPECT_STREQ(edid2::decode_identification(s.data).mfr, c.letters) << std::hex << c.high << " " << c.low;
    }
}

TEST_F(Edid2Screen, WeekForms) {
    const std::pair<int, const char*> cases[] = {
        {1, "1st OF 2004"},   {2, "2nd OF 2004"},   {3, "3rd OF 2004"},   {4, "4th OF 2004"},
        {11, "11th OF 2004"}, {12, "12th OF 2004"}, {13, "13th OF 2004"}, {21, "21st OF 2004"},
        {22, "22nd OF 2004"}, {23, "23rd OF 2004"}, {111, "111st OF 2004"},
    };
    for (auto [week, text] : cases) EXPECT_EQ(edid2::week_text(week, 2004), text) << week;
    // The year is stored whole, low byte first.
    set(5, {53, 0xFF, 0xFF});
    Dco_MfrID_edid2(s);
    EXPECT_EQ(cells(s, 26, 3, 14), "53rd OF 65535 ");
}

TEST_F(Edid2Screen, NameAndSerialEndings) {
    // The name ends at 0x00 as well as 0x0A; the serial number at 0x01, and 0x00 is a
    // character there (shown as its picture, like every control byte: none moves the cursor).
    set(8, {'A', 'B', 0x00, 'C'});
    set(40, {'1', 0x00, 0x0D, 0x08, '2', 0x01, '3'});
    Dco_MfrID_edid2(s);
    EXPECT_EQ(cells(s, 34, 4, 3), "AB ");
    EXPECT_EQ(cells(s, 44, 3, 6), std::string("1\0\x0D\x08" "2 ", 6));
    EXPECT_EQ(cells(s, 2, 3, 3), "Mfr");  // a carriage return in the text did not go back

    // Full fields with no ending: 32 and 16 characters, nothing from the next field.
    fill(8, 39, 'n');
    fill(40, 55, 's');
    fill(56, 63, 'x');
    clrscr(s);
    Dco_MfrID_edid2(s);
    EXPECT_EQ(cells(s, 34, 4, 40), std::string(32, 'n') + "Checksum");
    EXPECT_EQ(cells(s, 44, 3, 17), std::string(16, 's') + " ");
    const edid2::Identification id = edid2::decode_identification(s.data);
    EXPECT_EQ(id.name, std::string(32, 'n'));
    EXPECT_EQ(id.serial, std::string(16, 's'));
}

TEST_F(Edid2Screen, ChecksumMakesTheBlockSumZero) {
    // 0x1234 over bytes 0-254: 0x34 short of a multiple of 256.
    fill(0, 254, 0);
    fill(0, 17, 0xFF);  // 18 x 255 = 0x11EE
    set(18, {0x46});    // 0x1234
    s.data[255] = 0x77;
    Cal_Checksum(s);
    EXPECT_EQ(s.data[255], 0xCC);
    fill(0, 254, 0);
    fill(0, 2, 0x100);  // entries are taken as bytes: 3 x 0x00
    set(3, {0xFF, 0xFF, 0xFF, 0x03});  // 0x300
    Cal_Checksum(s);
    EXPECT_EQ(s.data[255], 0);

    // The identification block shows the new byte and blanks a longer old text first.
    fill(0, 254, 0);
    set(0, {0x01});
    gotoxy(s, 75, 4);
    cputs(s, "XXXXX");
    Dco_MfrID_edid2(s);
    EXPECT_EQ(s.data[255], 0xFF);
    EXPECT_EQ(cells(s, 75, 4, 5), "FFh X");
}

TEST(Edid2Fields, ThousandthsRoundUp) {
    const std::pair<int, int> cases[] = {{0x29A, 651}, {0x200, 500}, {0x3FF, 1000}, {0x001, 1},
                                         {0, 0},       {0x100, 250}, {0x155, 334}};
    for (auto [v, want] : cases) EXPECT_EQ(D_underpoint_edid2(v), want) << std::hex << v;
}

// --- page 1 ---

TEST_F(Edid2Screen, InterfaceRows) {
    set(64, {0x20, 0x30, 0xD3, 10, 20, 0x24});
    page(1);
    EXPECT_EQ(rest(s, 2, 6), "Physical Connector Type : 15 pin VGA");
    EXPECT_EQ(rest(s, 2, 7), "Video  Interface  Type  : TMDS");
    EXPECT_EQ(rest(s, 2, 8), "Display Enable Polarity : 1");
    EXPECT_EQ(rest(s, 2, 9), "Edge of Shift clock used: Rising");
    EXPECT_EQ(rest(s, 2, 10), "Number of Receiver units: 1");
    EXPECT_EQ(rest(s, 2, 11), "Channel  Speed Exponent : 3");
    EXPECT_EQ(rest(s, 2, 12), "Channel speed (Min/Max) : 80.0MHz / 160.0MHz");
    EXPECT_EQ(rest(s, 2, 13), "Digital I/F Data format : 24-bit MSB-Aligned RGB TFT");

    const edid2::InterfaceValues v = edid2::decode_interface(s.data);
    EXPECT_DOUBLE_EQ(v.speed_min, 80.0);
    EXPECT_DOUBLE_EQ(v.speed_max, 160.0);
    EXPECT_EQ(v.receiver_units, 1);

    set(66, {0x2F, 255, 255, 0x02});  // receivers 2, exponent 15; a format without a text
    page(1);
    EXPECT_EQ(rest(s, 2, 9), "Edge of Shift clock used: Falling");
    EXPECT_EQ(rest(s, 2, 10), "Number of Receiver units: 2");
    EXPECT_EQ(rest(s, 2, 12), "Channel speed (Min/Max) : 8355840.0MHz / 8355840.0MHz");
    EXPECT_EQ(rest(s, 2, 13), "Digital I/F Data format :");
}

TEST_F(Edid2Screen, CodesWithoutATextPrintNothing) {
    for (int code = 0; code < 16; ++code) {
        set(64, {code << 4, code << 4});
        page(1);
        const bool connector = code <= 8 || code == 15, interface = code <= 6;
        EXPECT_EQ(rest(s, 2, 6).size() > 25, connector) << code;
        EXPECT_EQ(rest(s, 2, 7).size() > 25, interface) << code;
        EXPECT_EQ(std::strlen(edid2::connector_text(code)), connector ? 18u : 0u) << code;
    }
    EXPECT_STREQ(edid2::connector_text(15), "20P MDR           ");
    EXPECT_STREQ(edid2::interface_text(6), "Parallel             ");
}

TEST(Edid2Fields, EncodingsAndBitsPerColour) {
    const int p[4] = {8, 6, 8, 4};
    EXPECT_EQ(edid2::bits_per_colour_text(1, p), "R=8 / G=6 / B=8");
    EXPECT_EQ(edid2::bits_per_colour_text(2, p), "C=8 / M=6 / Y=8");
    EXPECT_EQ(edid2::bits_per_colour_text(3, p), "C=8 / M=6 / Y=8 / K=4");
    for (int t : {7, 8, 9}) EXPECT_EQ(edid2::bits_per_colour_text(t, p), "Y=8 / I=6 / Q=8") << t;
    for (int t : {0, 4, 5, 6, 10, 15}) EXPECT_EQ(edid2::bits_per_colour_text(t, p), "") << t;
    EXPECT_STREQ(edid2::colour_encoding_text(12), "XYZ(CIE)   \t   ");
    EXPECT_STREQ(edid2::colour_encoding_text(15), "Digital(ASTC)   ");
}

TEST(Edid2Fields, DisplayTechnologies) {
    EXPECT_STREQ(edid2::tech_type_text(1), "LCD / ");
    EXPECT_STREQ(edid2::tech_subtype_text(1, 3), "Conventional TFT");
    EXPECT_STREQ(edid2::tech_subtype_text(1, 7), "PALCD\t\t\t\t");
    EXPECT_STREQ(edid2::tech_subtype_text(1, 8), "");
    EXPECT_STREQ(edid2::tech_subtype_text(4, 0), "TBD         \t\t");
    EXPECT_STREQ(edid2::tech_subtype_text(5, 1), "");
    EXPECT_STREQ(edid2::tech_subtype_text(6, 2), "3 Chip          ");
    EXPECT_STREQ(edid2::tech_type_text(7), "");
    EXPECT_STREQ(edid2::tech_subtype_text(7, 0), "");
}

TEST_F(Edid2Screen, TechnologyRowKeepsItsTabs) {
    set(79, {0x00});
    page(1);
    EXPECT_EQ(rest(s, 2, 16), "Disp. tech.Type/Subtype : CRT / Monochrome");
    // "Monochrome" ends at column 43; its two tabs take the cursor to the stops at 49 and 57.
    Display_Tech_TypeSubtype(s);
    EXPECT_EQ(s.m.screen.cursor_col(), 56);
    set(79, {0x7F});
    page(1);
    EXPECT_EQ(rest(s, 2, 16), "Disp. tech.Type/Subtype :");
    set(79, {0x19});
    page(1);
    EXPECT_EQ(rest(s, 2, 16), "Disp. tech.Type/Subtype : LCD /");
}

TEST(Edid2Fields, CharacteristicsAndFeatures) {
    EXPECT_EQ(edid2::major_text(0xE0), "Color/Selec.chrom./Conditional update/");
    EXPECT_EQ(edid2::major_text(0x00), "Mono./Not selec.chrom./Not Conditional update/");
    EXPECT_EQ(edid2::major_orientation_text(0x09), "Normal landscape/Non-Trans.Bk-gnd/Desktop disp.   ");
    EXPECT_EQ(edid2::major_orientation_text(0x12), "Normal portrait/Non-Trans.Bk-gnd/Eyepiece disp.  ");
    EXPECT_EQ(edid2::major_orientation_text(0x1F), "Reverse portrait/Trans.Bk-gnd/");
    EXPECT_EQ(edid2::major_orientation_text(0x00), "Not Scanned/Non-Trans.Bk-gnd/Large Image dev.");

    EXPECT_EQ(edid2::dpms_text(0xE2), "Stand-by./Suspend./Active Off./field seq streo");
    EXPECT_EQ(edid2::dpms_text(0x04), "Autostreo,Column");
    EXPECT_EQ(edid2::dpms_text(0x06), "Autostreo,Line  ");
    EXPECT_EQ(edid2::dpms_text(0x2E), "Active Off./");  // bit 3 set: no stereo text

    EXPECT_EQ(edid2::audio_video_text(0x00), "Mono. None/Mono. None & None");
    EXPECT_EQ(edid2::audio_video_text(0xFF), "Streo. IEEE-1394/Streo. IEEE-1394 & IEEE-1394 Camera\n");
    EXPECT_EQ(edid2::audio_video_text(0x49), "Mono. USB/Mono. USB & Analog-Y/C");

    EXPECT_EQ(edid2::additional_features_text(0x00), "No");
    EXPECT_EQ(edid2::additional_features_text(0x07), "");
    EXPECT_EQ(edid2::additional_features_text(0xA8), "Touch scren/Luminance probe/Adjustable OrientationNo");
    EXPECT_EQ(edid2::additional_features_text(0x56), "Light Pen/Colorimeter/No");
}

TEST_F(Edid2Screen, ResponseTimesAndGamma) {
    set(84, {0x35, 0x0A, 120, 255, 120, 120});
    page(1);
    EXPECT_EQ(rest(s, 2, 22), "Display Responce Time   : Rise=5.0 ms / Fall=10000.0 ms");
    EXPECT_EQ(rest(s, 2, 23), "Disp.Trans.Char.(Gamma) : W=2.20 / G=2.20 / B=2.20");
    set(86, {255, 0, 255, 255});  // W is always shown
    page(1);
    EXPECT_EQ(rest(s, 2, 23), "Disp.Trans.Char.(Gamma) : W=3.55 / R=1.00 /");
    EXPECT_DOUBLE_EQ(edid2::response_ms(0x35), 5.0);
    EXPECT_DOUBLE_EQ(edid2::response_ms(0x0A), 10000.0);
}

// --- page 2 ---

TEST_F(Edid2Screen, LuminanceColourAndSize) {
    set(90, {0xC4, 0x09, 0xC1, 250});
    // Rx 0x29A, Wy 0x3FF; the rest 0x200.
    set(94, {0b10'00'00'00, 0b00'00'00'11, 0xA6, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF});
    set(114, {0x78, 0x01, 0x2D, 0x01, 0x00, 0x05, 0x00, 0x04});
    set(125, {0x10});
    page(2);
    EXPECT_EQ(rest(s, 2, 6), "Max. Luminance( white ) : 250 cd/m2");
    EXPECT_EQ(rest(s, 1, 7), std::string(27, ' ') + "Standard RGB/Adjut. Gamma/Offset Negative/ Offset=002");
    EXPECT_EQ(rest(s, 2, 8), "Color Characteristic    : Rx=651 / Ry=500 / Gx=500 / Gy=500");
    EXPECT_EQ(rest(s, 28, 9), "Bx=500 / By=500 / Wx=500 / Wy=1000");
    EXPECT_EQ(rest(s, 2, 10), "Max.Image Size/Address. : H=376,V=301(mm) / H=1280,V=1024(pixel)");
    EXPECT_EQ(rest(s, 2, 11), "Dot/pixel pitch (H/V)   : H=0.294/V=0.294(pitch)");
    EXPECT_EQ(rest(s, 2, 12), "GTF param Set supported : Standard CRT param.");

    set(92, {0x00, 99});
    set(125, {0x30});
    page(2);
    EXPECT_EQ(rest(s, 28, 7), "Offset Positive/ Offset=000");
    EXPECT_EQ(rest(s, 2, 12), "GTF param Set supported :");
    EXPECT_STREQ(edid2::gtf_text(15), "Custom param.");
}

TEST_F(Edid2Screen, ZeroPixelCountHasNoPitch) {
    set(114, {0x78, 0x01, 0x2D, 0x01, 0x00, 0x00, 0x00, 0x04});
    page(2);
    EXPECT_EQ(rest(s, 2, 11), "Dot/pixel pitch (H/V)   : H=---/V=0.294(pitch)");
    set(118, {0x00, 0x05, 0x00, 0x00});
    page(2);
    EXPECT_EQ(rest(s, 2, 11), "Dot/pixel pitch (H/V)   : H=0.294/V=---(pitch)");
    const edid2::Page2Values v = edid2::decode_page2(s.data);
    EXPECT_TRUE(v.has_pitch_h);
    EXPECT_FALSE(v.has_pitch_v);
}

TEST_F(Edid2Screen, AllCountsZero) {
    page(2);
    EXPECT_EQ(rest(s, 2, 13), "Number & Type of Timing : Extension Flag=No / Preferred Timing Mode=0");
    EXPECT_EQ(rest(s, 28, 14), "Lum.Table provided=0 / Freq.ranges listed=0");
    EXPECT_EQ(rest(s, 28, 15), "Det.Range Limits=0");
    EXPECT_EQ(rest(s, 28, 16), "Timing codes listed=0 / Det.timing=0");
    EXPECT_TRUE(blank_rows(17, 23));
    for (int n : {3, 4}) {
        fill(128, 254, 0x55);  // whatever lies there is not read
        page(n);
        EXPECT_EQ(cells(s, 1, 5, 80), "\xCD Detail Data #" + std::to_string(n) + " " + kBars.substr(17) + " ") << n;
        EXPECT_EQ(attr(s, 2, 5), 0x20);
        EXPECT_TRUE(blank_rows(6, 23)) << n;
        EXPECT_EQ(cells(s, 1, 24, 80), kBars + " ");
    }
}

TEST_F(Edid2Screen, TimingSummaryCounts) {
    set(126, {0xFF, 0xFF});
    page(2);
    EXPECT_EQ(rest(s, 2, 13), "Number & Type of Timing : Extension Flag=Yes / Preferred Timing Mode=1");
    EXPECT_EQ(rest(s, 28, 14), "Lum.Table provided=1 / Freq.ranges listed=7");
    EXPECT_EQ(rest(s, 28, 15), "Det.Range Limits=3");
    EXPECT_EQ(rest(s, 28, 16), "Timing codes listed=31 / Det.timing=7");
}

TEST(Edid2Fields, StructureOffsets) {
    struct Case { int b126, b127, b128, lumi, count, freq, ranges, codes, dets; };
    const Case cases[] = {
        {0x00, 0x00, 0x00, 0, 0, 128, 128, 128, 128},
        {0x20, 0x00, 0x10, 1, 16, 145, 145, 145, 145},
        {0x20, 0x00, 0x85, 1, 15, 144, 144, 144, 144},
        {0x00, 0x00, 0x85, 0, 15, 128, 128, 128, 128},    // no table: the header is not counted
        {0x05, 0x09, 0x00, 0, 0, 128, 136, 163, 167},     // 1 range, 1 limit, 1 code
        {0x3F, 0xFF, 0x9F, 1, 93, 222, 278, 359, 483},    // the largest counts: far past the block
    };
    for (const Case& c : cases) {
        int16_t b[256] = {};
        b[126] = static_cast<int16_t>(c.b126);
        b[127] = static_cast<int16_t>(c.b127);
        b[128] = static_cast<int16_t>(c.b128);
        const edid2::Structures st = edid2::structures_of(b);
        SCOPED_TRACE(::testing::Message() << std::hex << c.b126 << " " << c.b127 << " " << c.b128);
        EXPECT_EQ(st.nLumi_table_list, c.lumi);
        EXPECT_EQ(st.Luminance_Count, c.count);
        EXPECT_EQ(st.nFreq_ranges_listed_data, c.freq);
        EXPECT_EQ(st.nDet_Range_Limits_data, c.ranges);
        EXPECT_EQ(st.nTiming_codes_listed_data, c.codes);
        EXPECT_EQ(st.nDet_timing_data, c.dets);
    }
    EXPECT_TRUE(edid2::in_block(238, 18));
    EXPECT_FALSE(edid2::in_block(239, 18));
}

// The luminance table moves the frequency range down by the rows its entries take.
TEST_F(Edid2Screen, LuminanceTablePlacesTheFrequencyRange) {
    // Header 0x10: 16 white entries, on rows 17 and 18; the range on rows 19 to 22.
    set(126, {0x24});
    set(128, {0x10});
    for (int i = 0; i < 16; ++i) s.data[129 + i] = static_cast<int16_t>(i * 17);
    set(145, {15, 19, 7, 20, 0x0A, 25, 140, 0x00});
    page(2);
    EXPECT_EQ(rest(s, 2, 17), "Lumin. Table(White 16)  : 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE");
    EXPECT_EQ(rest(s, 1, 18), std::string(27, ' ') + "FF");
    EXPECT_EQ(rest(s, 2, 19), "Display Timing Range    : Frame rate(Min/Max)=60Hz/76Hz");
    EXPECT_EQ(rest(s, 1, 20), std::string(27, ' ') + "Line  rate(Min/Max)=30kHz/82kHz");
    EXPECT_EQ(rest(s, 28, 21), "low bits(Min/Max)=0 0 2 2");
    EXPECT_EQ(rest(s, 28, 22), "Pixel rate(Min/Max)=25MHz/140MHz");
    EXPECT_TRUE(blank_rows(23, 23));

    // Header 0x85: 15 entries, one table per primary, on row 17; the range on rows 18 to 21.
    fill(128, 254, 0);
    set(128, {0x85});
    for (int i = 0; i < 15; ++i) s.data[129 + i] = static_cast<int16_t>(0xA0 + i);
    set(144, {15, 19, 7, 20, 0x0A, 25, 140, 0x00});
    page(2);
    EXPECT_EQ(rest(s, 2, 17), "Lumin. Table(Sub-Ch 15) : A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE");
    EXPECT_EQ(rest(s, 2, 18), "Display Timing Range    : Frame rate(Min/Max)=60Hz/76Hz");
    EXPECT_EQ(rest(s, 28, 21), "Pixel rate(Min/Max)=25MHz/140MHz");
    EXPECT_TRUE(blank_rows(22, 23));

    // No table: the range starts on row 17.
    fill(126, 254, 0);
    set(126, {0x04});
    set(128, {15, 19, 7, 20, 0x0A, 25, 140, 0x00});
    page(2);
    EXPECT_EQ(rest(s, 2, 17), "Display Timing Range    : Frame rate(Min/Max)=60Hz/76Hz");
    EXPECT_EQ(rest(s, 28, 20), "Pixel rate(Min/Max)=25MHz/140MHz");
}

TEST_F(Edid2Screen, FrequencyRangeRowByTableSize) {
    // Header: entries in bits 4-0, times 3 with bit 7.
    const std::pair<int, int> cases[] = {{0x00, 18}, {0x01, 18}, {0x0F, 18}, {0x10, 19}, {0x1E, 19}, {0x1F, 20},
                                         {0x8A, 19}, {0x8F, 20}, {0x94, 21}, {0x95, 22}, {0x9F, 24}};
    for (auto [header, row] : cases) {
        int16_t b[256] = {};
        b[126] = 0x20;
        b[128] = static_cast<int16_t>(header);
        EXPECT_EQ(edid2::frequency_range_row(edid2::structures_of(b)), row) << std::hex << header;
    }
    EXPECT_EQ(edid2::frequency_range_row(edid2::Structures{}), 17);
}

TEST_F(Edid2Screen, PixelRatesTakeTheirNibbles) {
    set(126, {0x04});
    set(128, {0, 0, 0, 0, 0x00, 10, 44, 0x11});
    page(2);
    EXPECT_EQ(rest(s, 28, 20), "Pixel rate(Min/Max)=266MHz/300MHz");
    const edid2::FrequencyRange f = edid2::decode_frequency_range(s.data + 128);
    EXPECT_EQ(f.pixel_min, 266);
    EXPECT_EQ(f.pixel_max, 300);
    set(128, {255, 255, 255, 255, 0xE4, 0, 0, 0xF0});
    const edid2::FrequencyRange g = edid2::decode_frequency_range(s.data + 128);
    EXPECT_EQ(g.frame_min, 1023);
    EXPECT_EQ(g.frame_max, 1022);
    EXPECT_EQ(g.line_min, 1021);
    EXPECT_EQ(g.line_max, 1020);
    EXPECT_EQ(g.pixel_min, 15 * 256);
}

// The largest table has 93 entries: it fills rows 17 to 23, fifteen to a row, and the
// frequency range that would follow it has no row left.
TEST_F(Edid2Screen, LargestLuminanceTableStaysInThePage) {
    set(126, {0x24});
    set(128, {0x9F});
    fill(129, 221, 0x42);
    fill(222, 229, 0x10);  // the frequency range
    page(2);
    EXPECT_EQ(rest(s, 2, 17), "Lumin. Table(Sub-Ch 93) : " + std::string("42 42 42 42 42 42 42 42 42 42 42 42 42 42 42"));
    for (int r = 18; r <= 22; ++r) EXPECT_EQ(rest(s, 28, r).size(), 44u) << r;
    EXPECT_EQ(rest(s, 28, 23), "42 42 42");
    EXPECT_EQ(cells(s, 1, 24, 80), kBars + " ");
}

// --- page 3 ---

TEST_F(Edid2Screen, RangeLimits) {
    set(126, {0x01});
    set(128, {0xC4, 0x09, 160, 20, 0x00, 8, 32, 0x13, 0x00,           // min
              0x00, 0x90, 0x58, 100, 0x20, 0x2C, 0x90, 0xFF, 0x54,    // max: clock 0x9000
              82, 14, 0x11, 0, 0, 0x54, 0, 0, 0x9E});
    page(3);
    EXPECT_EQ(rest(s, 2, 6), "<27-Detail Range Limits>");
    EXPECT_EQ(rest(s, 2, 7), "Min: Pix.CLK=25MHz BLANK(H/V)=160/20 Sync.OFFSET(H/V)=8/1 WIDTH(H/V)=32/3");
    // 80 characters from column 2 would run past the last column (into the next row, whose
    // text covers it): the offset's label is shortened instead.
    EXPECT_EQ(rest(s, 1, 8), " Max: Pix.CLK=368MHz BLANK(H/V)=600/100 OFFSET(H/V)=300/31 WIDTH(H/V)=400/15");
    // The third row with its flags would be longer than the screen: the flags go on row 10.
    EXPECT_EQ(rest(s, 1, 9), " SIZE(H/V)=338/270 Active(H/V)=1280/1024 BORDER(H/V)=0/0");
    EXPECT_EQ(rest(s, 1, 10), " INTERLACED/SHFTCLK/Serration/FLM=1/LP=1");

    const edid2::RangeLimits r = edid2::decode_range_limits(s.data + 128);
    EXPECT_EQ(r.max.pixel_clock, 368);
    EXPECT_EQ(r.max.offset_v, 31);
    EXPECT_EQ(r.active_v, 1024);
    EXPECT_EQ(edid2::timing_flags_text(0x00), "N_INTERLACED/");
}

TEST_F(Edid2Screen, TimingCodes) {
    set(127, {0x10});
    set(127, {0x18});
    set(128, {0x40, 0x00, 133, 60, 0x59, 0xAA, 160, 75, 0x30, 0x54, 120, 85});
    page(3);
    EXPECT_EQ(rest(s, 2, 6), "4-Timing Code format(01): Active pixels=1280/No reduced blank/No interlaced/");
    EXPECT_EQ(rest(s, 28, 7), "No stereo/No portait/LP=Low/FLM=Low/SHFCLK=Single/");
    EXPECT_EQ(rest(s, 28, 8), "Aspect ratio(H:V)=133:100 4:3/Refresh rate=60Hz");
    EXPECT_EQ(rest(s, 2, 10), "4-Timing Code format(02): Active pixels=1680/Reduced blank/No interlaced/");
    EXPECT_EQ(rest(s, 28, 11), "Stereo/No portait/LP=High/FLM=Low/SHFCLK=Both/");
    EXPECT_EQ(rest(s, 28, 12), "Aspect ratio(H:V)=160:100 Refresh rate=75Hz");
    EXPECT_EQ(rest(s, 2, 14), "4-Timing Code format(03): Active pixels=1024/No reduced blank/Interlaced/");
    EXPECT_EQ(rest(s, 28, 15), "No stereo/Portait/LP=Low/FLM=High/SHFCLK=Single/");
    EXPECT_EQ(rest(s, 28, 16), "Aspect ratio(H:V)=120:100 6:5/Refresh rate=85Hz");

    const edid2::TimingCode c = edid2::decode_timing_code(s.data + 128);
    EXPECT_EQ(c.active_pixels, 1280);
    EXPECT_EQ(c.aspect, 133);
    EXPECT_EQ(c.refresh, 60);
    const std::pair<int, const char*> aspects[] = {{120, "6:5/"}, {125, "5:4/"}, {133, "4:3/"},
                                                   {150, "3:2/"}, {178, "16:9/"}, {177, ""}};
    for (auto [a, text] : aspects) EXPECT_STREQ(edid2::aspect_text(a), text) << a;
}

TEST_F(Edid2Screen, TimingCodesFollowTheRangeLimits) {
    set(126, {0x01});
    set(127, {0x08});
    set(128 + 27, {0x30, 0x00, 125, 75});
    page(3);
    EXPECT_EQ(rest(s, 2, 6), "<27-Detail Range Limits>");
    EXPECT_TRUE(blank_rows(10, 10));
    EXPECT_EQ(rest(s, 2, 11), "4-Timing Code format(01): Active pixels=1024/No reduced blank/No interlaced/");
    EXPECT_EQ(rest(s, 28, 13), "Aspect ratio(H:V)=125:100 5:4/Refresh rate=75Hz");
}

// More codes than rows: each code that starts in the page shows the rows that fit, and
// nothing is drawn on the frame row or below it.
TEST_F(Edid2Screen, TimingCodesStopAtThePageEnd) {
    WriteString(s, 0, 24, "key bar", 0x74);
    set(127, {0x30});  // 6 codes, from byte 128 to 151
    for (int i = 0; i < 6; ++i) set(128 + 4 * i, {i, 0, 133, 60 + i});
    s.tno = 3;
    Dco_dtiming_edid2(s, 3);
    EXPECT_EQ(rest(s, 28, 20), "Aspect ratio(H:V)=133:100 4:3/Refresh rate=63Hz");
    EXPECT_EQ(rest(s, 2, 22).substr(0, 40), "4-Timing Code format(05): Active pixels=");
    EXPECT_EQ(rest(s, 28, 23), "No stereo/No portait/LP=Low/FLM=Low/SHFCLK=Single/");
    EXPECT_EQ(cells(s, 1, 24, 80), kBars + " ");
    EXPECT_EQ(rest(s, 1, 25), "key bar");
}

// --- page 4 ---

TEST_F(Edid2Screen, DetailedTiming) {
    set(127, {0x01});
    set(128, {0x00, 0x90, 0x00, 0x98, 0x51, 0x00, 0x2A, 0x40, 48, 112, 0x13, 0x00, 0x78, 0x2D, 0x11, 2, 3, 0x9E});
    page(4);
    EXPECT_EQ(rest(s, 2, 6), "< 18 - Detailed Timing >");
    EXPECT_EQ(cells(s, 2, 7, 78),
              "PIXEL Clock=368MHz        Active(H/V)=1280/1024   BLANKING(H/V)=408/42        ");
    EXPECT_EQ(cells(s, 2, 8, 79),
              "SYNC OFFSET(H/V)=48/1     SYNC WIDTH(H/V)=112/3   Image size(H/V)=376mm/301mm  ");
    EXPECT_EQ(rest(s, 2, 9), "BORDER(H/V)=2/3           Flags=INTERLACED/SHFTCLK/Serration/FLM=1/LP=1");
    const edid2::DetailedTiming2 d = edid2::decode_detailed_timing2(s.data + 128);
    EXPECT_EQ(d.pixel_clock_mhz, 368);
    EXPECT_EQ(d.t.ha, 1280);
    EXPECT_EQ(d.t.size_v, 301);
    const std::pair<int, const char*> flags[] = {
        {0x94, "INTERLACED/SHFTCLK/FLM=1/"}, {0x0A, "N_INTERLACED/Serration/LP=1"}, {0x61, "N_INTERLACED/"}};
    for (auto [f, text] : flags) EXPECT_EQ(edid2::timing_flags_text(f), text) << std::hex << f;
}

// A structure whose bytes do not all lie in the block is not read: its place says where it
// would have been.
TEST_F(Edid2Screen, StructuresPastTheBlockAreNotRead) {
    WriteString(s, 0, 0, "title row", 0x74);
    WriteString(s, 0, 24, "key bar", 0x74);
    set(126, {0x3F, 0xFF, 0x9F});  // every count at its largest
    s.tno = 3;
    Dco_dtiming_edid2(s, 3);
    EXPECT_EQ(rest(s, 2, 6), "<27-Detail Range Limits>");
    EXPECT_EQ(rest(s, 2, 7), "(beyond the block: bytes 278-304)");
    EXPECT_EQ(rest(s, 2, 11), "4-Timing Code format(01): (beyond the block: bytes 359-362)");
    EXPECT_EQ(rest(s, 2, 23), "4-Timing Code format(04): (beyond the block: bytes 371-374)");
    EXPECT_TRUE(blank_rows(12, 14));
    s.tno = 4;
    Dco_dtiming_edid2(s, 4);
    EXPECT_EQ(rest(s, 2, 7), "(beyond the block: bytes 483-500)");
    EXPECT_EQ(rest(s, 1, 1), "title row");
    EXPECT_EQ(cells(s, 1, 24, 80), kBars + " ");
    EXPECT_EQ(rest(s, 1, 25), "key bar");

    // A table of 29 entries, 3 frequency ranges and 14 codes put the detailed timing at 238:
    // it ends on byte 255 and is still inside the block; one entry more and it is not.
    fill(126, 254, 0);
    set(126, {0x2C, 0x71, 0x1D});
    set(238, {0x30, 0x2A});
    page(4);
    EXPECT_EQ(rest(s, 2, 7).substr(0, 18), "PIXEL Clock=108MHz");
    set(128, {0x1E});
    page(4);
    EXPECT_EQ(rest(s, 2, 7), "(beyond the block: bytes 239-256)");
}

TEST_F(Edid2Screen, PagesOutsideOneToFourShowOnlyTheFrame) {
    for (int n : {0, 5, -1}) {
        set(126, {0xFF, 0xFF});
        page(n);
        EXPECT_TRUE(blank_rows(6, 23)) << n;
        const std::string title = " Detail Data #" + std::to_string(n) + " ";
        EXPECT_EQ(cells(s, 2, 5, static_cast<int>(title.size())), title);
    }
}

// --- whole pages ---

// Pages keep nothing between blocks: page 4 drawn straight after page 1 of a newly loaded
// block shows that block's own detailed timing, found through its own counts.
TEST_F(Edid2Screen, Page4StraightAfterPage1OfANewBlock) {
    ASSERT_TRUE(load("edid2_basic.hex"));
    for (int n = 1; n <= 4; ++n) {
        s.tno = n;
        Display_EDID2(s, n);
    }
    EXPECT_EQ(rest(s, 2, 7).substr(0, 17), "PIXEL Clock=94MHz");
    ASSERT_TRUE(load("edid2_both.hex"));
    s.tno = 1;
    Display_EDID2(s, 1);
    s.tno = 4;
    Display_EDID2(s, 4);
    EXPECT_EQ(rest(s, 2, 7).substr(0, 18), "PIXEL Clock=108MHz");
    EXPECT_EQ(rest(s, 52, 8), "Image size(H/V)=376mm/301mm");
}

// The example data files on every page, as the station shows them.
TEST_F(Edid2Screen, ExampleFilesPageByPage) {
    for (const char* file : {"edid2_basic", "edid2_both"}) {
        ASSERT_TRUE(load((std::string(file) + ".hex").c_str())) << file;
        int sum = 0;
        for (int k = 0; k < 256; ++k) sum += s.data[k];
        EXPECT_EQ(sum % 256, 0) << file << ": the file's own checksum";
        std::string all;
        for (int n = 1; n <= 4; ++n) {
            clrscr(s);
            s.tno = n;
            Display_EDID2(s, n);
            all += station::testing::golden_form(s.m.screen) + "----\n";
        }
        station::testing::expect_golden_text(all, file);
    }
}

// --- rows that must not run into each other ---

// Every page row starts at column 2 (or 28 for its continuation): a row that ran past column 80
// goes on in column 1 of the next, and the next row's text then covers the rest of it. For any
// block no page row does, and the longest values still stand whole.
TEST_F(Edid2Screen, NoPageRowRunsPastTheLastColumn) {
    auto wrapped = [&](int n, std::string& where) {
        page(n);
        for (int r = 6; r <= 23; ++r)
            if (cells(s, 1, r, 1) != " ") {
                where = "page " + std::to_string(n) + " row " + std::to_string(r) + ": " + rest(s, 1, r - 1) + " | " +
                        rest(s, 1, r);
                return true;
            }
        return false;
    };
    uint32_t x = 12345;
    auto next = [&] { return x = x * 1103515245u + 12345u, (x >> 16) & 0xFF; };
    for (int i = 0; i < 3000; ++i) {
        for (int k = 0; k < 256; ++k) s.data[k] = static_cast<int16_t>(next());
        if (i % 2) s.data[126] = static_cast<int16_t>((s.data[126] & ~0x23) | 0x01);  // range limits, no table
        for (int n = 1; n <= 3; ++n) {
            std::string where;
            ASSERT_FALSE(wrapped(n, where)) << "block " << i << ", " << where;
        }
    }
    // The longest: every additional feature, and range limits with the widest numbers.
    fill(0, 255, 0);
    set(83, {0xF8});
    page(1);
    EXPECT_EQ(rest(s, 28, 21).find("Touch"), 0u) << rest(s, 1, 21);
    for (const char* v : {"Pen/", "Lum", "Colorimeter/", "Adj", "/No"})
        EXPECT_NE(rest(s, 28, 21).find(v), std::string::npos) << v << ": " << rest(s, 1, 21);
    fill(0, 255, 0xFF);
    set(126, {0x01});  // one range-limits structure from byte 128
    set(127, {0x00});
    page(3);
    for (int r : {7, 8}) {
        const std::string row = rest(s, 1, r);
        for (const char* v : {"CLK=655MHz", "(H/V)=4095/4095", "(H/V)=1023/63 ", "WIDTH(H/V)=1023/63"})
            EXPECT_NE(row.find(v), std::string::npos) << v << ": " << row;
    }
    EXPECT_NE(rest(s, 1, 9).find("BORDER(H/V)=255/255"), std::string::npos) << rest(s, 1, 9);
    EXPECT_NE((rest(s, 1, 9) + rest(s, 1, 10)).find("INTERLACED/SHFTCLK/Serration/FLM=1/LP=1"), std::string::npos)
        << rest(s, 1, 9) << " | " << rest(s, 1, 10);
}

}  // namespace
