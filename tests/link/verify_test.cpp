// Field-by-field verification: the first failing field, its message and its detail lines.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bench/jig.h"
#include "bench_station.h"
#include "link/verify.h"

using linktest::BenchStation;
using linktest::make_edid;

namespace {

using station::Station;

// The detail line a case expects, made from the station's buffers once the case has spoiled
// data1 (so the values shown are checked as well as the format).
using Detail = std::string (*)(const Station& s);

// One row drives one run of CheckDdcData below. The rows pair up: a result of 1 goes with an empty
// title, a detail_row of -1 and a null detail, because the test returns before it uses them. A
// checksum row has a title but neither detail row nor detail.
struct VerifyCase {
    const char* name;
    const station::Build* build;
    int count;
    // Copied to flag_CMS before the check. It decides how a change in the serial text is named:
    // byte 80 spoiled with 0 expects the barcode title, with 1 it expects the plain DATA title and
    // a list entry.
    int flag_cms;
    // A plain function pointer, as Detail is, so the lambdas in the table must not capture
    // anything; all they need comes through the station.
    void (*spoil)(Station& s);  // changes data1 after a good copy
    int result;
    const char* title;          // expected on the error screen, "" for a pass
    int detail_row;             // 0-based row of the detail line; -1 none
    Detail detail;              // text at column 31 (0-based 30), or from 21 for lists
};

// The attribute sits on a separate declaration because GCC does not take it in this place on a
// definition. It has the compiler check the arguments from the second on against the format
// string.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
    char buf[300];
    va_list ap;
    va_start(ap, f);
    // Bounded by the buffer: a text longer than 299 characters would be cut and still end in a
    // null.
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// Inverting the lowest bit guarantees a value that differs from the original whatever it was: 0x00
// becomes 0x01, 0xFF becomes 0xFE.
void flip(Station& s, int index) { s.data1[index] = int16_t(s.data1[index] ^ 0x01); }

// The serial-number descriptor is the second one (bytes 72 to 89); its text is bytes 77 to 89.
void serial_text(int16_t* buf, const char* text) {
    // Byte 3 of an EDID display descriptor is its tag, and 0xFF marks it as the serial number.
    buf[72 + 3] = 0xFF;
    // Copies exactly 13 characters with no terminator, so the text must have at least that many; a
    // longer one loses its tail.
    for (int i = 0; i < 13; ++i) buf[72 + 5 + i] = static_cast<unsigned char>(text[i]);
}

// The format has no zero padding, so a byte below 0x10 shows as one digit: 0x4C, 0x0A gives "4ca",
// not "4c0a".
std::string two_hex(const Station& s, int i) {
    return fmt("Orig=%x%x , Read=%x%x", s.data[i], s.data[i + 1], s.data1[i], s.data1[i + 1]);
}
std::string serial_no(const Station& s) {
    // Shows bytes 12 to 15 as characters. With "S123" stored, flipping byte 12 turns 'S' (0x53)
    // into 'R' (0x52), and the line reads "Orig=S123 , Read=R123".
    return fmt("Orig=%c%c%c%c , Read=%c%c%c%c", s.data[12], s.data[13], s.data[14], s.data[15], s.data1[12],
               s.data1[13], s.data1[14], s.data1[15]);
}
// The trailing space belongs to the entry, so entries can simply be joined when several bytes
// differ.
std::string listed(const Station& s, int i) { return fmt("[%d]=%d,%d ", i, s.data[i], s.data1[i]); }

const station::Build* const S445 = &station::kStamperBuild;

// Every field the report names, spoiled in its first and in its last byte.
const VerifyCase kCases[] = {
    {"pass", S445, 128, 0, [](Station&) {}, 1, "", -1, nullptr},
    {"header", S445, 128, 0, [](Station& s) { for (int i = 0; i < 128; ++i) s.data1[i] = 0xFF; }, -1,
     "HEADER ERROR", 22, [](const Station&) { return std::string("Read : ff ff ff ff ff ff ff ff "); }},
    {"header byte 0", S445, 128, 0, [](Station& s) { flip(s, 0); }, -1, "HEADER ERROR", 22,
     [](const Station&) { return std::string("Read : 1 ff ff ff ff ff ff 0 "); }},
    {"header byte 7", S445, 128, 0, [](Station& s) { flip(s, 7); }, -1, "HEADER ERROR", 22,
     [](const Station&) { return std::string("Read : 0 ff ff ff ff ff ff 1 "); }},
    {"manufacturer byte 8", S445, 128, 0, [](Station& s) { flip(s, 8); }, -1, "MANUFACTURE ERROR", 22,
     [](const Station& s) { return two_hex(s, 8); }},
    {"manufacturer byte 9", S445, 128, 0, [](Station& s) { s.data1[9] = 0x0A; }, -1, "MANUFACTURE ERROR", 22,
     [](const Station& s) { return two_hex(s, 8); }},
    {"product code byte 10", S445, 128, 0, [](Station& s) { flip(s, 10); }, -1, "PRODUCT CODE ERROR", 22,
     [](const Station& s) { return two_hex(s, 10); }},
    {"product code byte 11", S445, 128, 0, [](Station& s) { flip(s, 11); }, -1, "PRODUCT CODE ERROR", 22,
     [](const Station& s) { return two_hex(s, 10); }},
    {"serial number byte 12", S445, 128, 0, [](Station& s) { flip(s, 12); }, -1, "SERIAL NO  ERROR", 22, serial_no},
    {"serial number byte 15", S445, 128, 0, [](Station& s) { flip(s, 15); }, -1, "SERIAL NO  ERROR", 22, serial_no},
    {"week byte 16", S445, 128, 0, [](Station& s) { flip(s, 16); }, -1, "YEAR/WEEK  ERROR", 22,
     [](const Station& s) { return two_hex(s, 16); }},
    {"year byte 17", S445, 128, 0, [](Station& s) { flip(s, 17); }, -1, "YEAR/WEEK  ERROR", 22,
     [](const Station& s) { return two_hex(s, 16); }},
    {"data byte 18", S445, 128, 0, [](Station& s) { flip(s, 18); }, -1, "DATA  ERROR", 22,
     [](const Station& s) { return listed(s, 18); }},
    {"data byte 56", S445, 128, 0, [](Station& s) { flip(s, 56); }, -1, "DATA  ERROR", 22,
     [](const Station& s) { return listed(s, 56); }},
    {"bytes 40 and 100", S445, 128, 0,
     [](Station& s) { s.data1[40] = int16_t(s.data[40] ^ 1); s.data1[100] = int16_t(s.data[100] ^ 2); }, -1,
     "DATA  ERROR", 22, [](const Station& s) { return listed(s, 40) + listed(s, 100); }},
    {"bytes 40 and 100, 4.40 list", &station::kStamp440Build, 128, 0,
     [](Station& s) { s.data1[40] = int16_t(s.data[40] ^ 1); s.data1[100] = int16_t(s.data[100] ^ 2); }, -1,
     "DATA  ERROR", 22,
     [](const Station& s) {
         // This build spaces its entries differently from listed(), with " , " between the two
         // values, so the text is spelled out here.
         return fmt("[40]=%d , %d [100]=%d , %d ", s.data[40], s.data1[40], s.data[100], s.data1[100]);
     }},
    {"serial text", S445, 128, 0, [](Station& s) { s.data1[80] = 'Q'; }, -1, "Serial No.(Check Barcode) ERROR", 22,
     [](const Station&) { return std::string("Read=SN0QBCDEF1234"); }},
    {"serial text, first character", S445, 128, 0, [](Station& s) { s.data1[77] = 'T'; }, -1,
     "Serial No.(Check Barcode) ERROR", 22, [](const Station&) { return std::string("Read=TN0ABCDEF1234"); }},
    {"serial text, last character", S445, 128, 0, [](Station& s) { s.data1[89] = '9'; }, -1,
     "Serial No.(Check Barcode) ERROR", 22, [](const Station&) { return std::string("Read=SN0ABCDEF1239"); }},
    {"serial text with colour data", S445, 128, 1, [](Station& s) { s.data1[80] = 'Q'; }, -1, "DATA  ERROR", 22,
     [](const Station& s) { return listed(s, 80); }},
    {"data byte 57", S445, 128, 0, [](Station& s) { flip(s, 57); }, -1, "DATA  ERROR", 22,
     [](const Station& s) { return listed(s, 57); }},
    {"data byte 126", S445, 128, 0, [](Station& s) { flip(s, 126); }, -1, "DATA  ERROR", 22,
     [](const Station& s) { return listed(s, 126); }},
    {"byte 127 of a 128-byte block", S445, 128, 0, [](Station& s) { flip(s, 127); }, -1, "CHECKSUM ERROR", -1,
     nullptr},
    {"byte 127 of a 256-byte block", S445, 256, 0, [](Station& s) { s.data1[127] = int16_t(s.data[127] ^ 4); }, -1,
     "DATA  ERROR", 22, [](const Station& s) { return listed(s, 127); }},
    {"byte 128 of a 256-byte block", S445, 256, 0, [](Station& s) { flip(s, 128); }, -1, "DATA  ERROR", 22,
     [](const Station& s) { return listed(s, 128); }},
    {"byte 254", S445, 256, 0, [](Station& s) { flip(s, 254); }, -1, "DATA  ERROR", 22,
     [](const Station& s) { return listed(s, 254); }},
    {"byte 255", S445, 256, 0, [](Station& s) { s.data1[255] = int16_t(s.data[255] ^ 4); }, -1, "CHECKSUM ERROR",
     -1, nullptr},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name as the parameter
// instead of a dump of its raw bytes.
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class CheckDdcData : public ::testing::TestWithParam<VerifyCase> {};

// Builds a valid block, copies it to data1, spoils the copy and runs the check, then compares the
// return value, the jig's pulses and the screen. The order matters: sums come after the serial
// text, the copy after the sums, and the spoiling last, so that the spoiled bytes are the only
// differences.
TEST_P(CheckDdcData, ReportsTheFirstFailingField) {
    const VerifyCase& c = GetParam();
    BenchStation b(*c.build);
    auto& s = *b.s;
    make_edid(s.data, c.count, 11);
    // Printable characters here keep the %c output of serial_no readable on the screen.
    for (int i = 0; i < 4; ++i) s.data[12 + i] = static_cast<unsigned char>("S123"[i]);
    // This text has 14 characters, so its final '5' is not stored; the block holds
    // "SN0ABCDEF1234", which the expected Read= lines build on.
    serial_text(s.data, "SN0ABCDEF12345");
    // Keep the sums right after the serial text was put in.
    for (int block = 0; block < c.count / 128; ++block) {
        int sum = 0;
        for (int i = block * 128; i < block * 128 + 127; ++i) sum += s.data[i];
        // Makes the 128 bytes of the block add up to 0 modulo 256. A sum ending in 0x30 gives 256
        // - 48 = 208; a sum ending in 0x00 gives 256, which the outer mask brings back to 0.
        s.data[block * 128 + 127] = int16_t((256 - (sum & 0xFF)) & 0xFF);
    }
    // All 256 entries are copied even when only 128 are checked.
    for (int i = 0; i < 256; ++i) s.data1[i] = s.data[i];
    s.flag_CMS = c.flag_cms;
    c.spoil(s);
    EXPECT_EQ(station::Check_DDC_Data(s, 0, c.count), c.result) << c.name;
    // A monitor that does not verify gets the error picture and the jig's NG.
    EXPECT_EQ(b.b->jig().count(bench::BenchJig::Pulse::NG), c.result == 1 ? 0u : 1u) << c.name;
    // Holds for the passing case too: the check reports success by its return value and leaves the
    // OK pulse to others.
    EXPECT_EQ(b.b->jig().count(bench::BenchJig::Pulse::OK), 0u) << c.name;
    if (c.result == 1) return;
    const std::string title = b.row(4);
    EXPECT_NE(title.find(c.title), std::string::npos) << c.name << "\n" << b.screen_text();
    EXPECT_EQ(b.m.screen.at(17, 4).attr, 0x1E) << c.name;
    EXPECT_EQ(b.m.screen.at(21, 7).ch, 0xDB) << "the ERROR banner\n" << b.screen_text();
    EXPECT_EQ(b.m.screen.at(21, 7).attr, 0x47);
    // The checksum cases stop here, so their null detail is not called.
    if (c.detail_row < 0) return;
    const std::string want = c.detail(s);
    // The opening bracket tells a list of differing bytes, which starts at column 20, from an
    // Orig/Read line, which starts at column 30.
    int col = want[0] == '[' ? 20 : 30;
    EXPECT_EQ(b.row(c.detail_row).substr(col, want.size()), want) << c.name << "\n" << b.screen_text();
    // Nothing else is listed after the last difference.
    EXPECT_EQ(b.row(c.detail_row).find_first_not_of(' ', col + want.size()), std::string::npos) << c.name;
}

// The generated test names end in the row's index, not in its name, so inserting a row renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Fields, CheckDdcData, ::testing::ValuesIn(kCases));

TEST(CheckDdcDataChannel3, ExpectedValuesComeFromData2ButTheHeaderLineFromData) {
    BenchStation b;
    auto& s = *b.s;
    make_edid(s.data, 128, 1);
    make_edid(s.data2, 128, 2);
    // Fixed values for the manufacturer bytes let the expected line be written out below. Only
    // byte 9 is then changed, but the line shows both bytes of the field.
    s.data2[8] = 0x4C;
    s.data2[9] = 0x2D;
    for (int i = 0; i < 256; ++i) s.data1[i] = s.data2[i];
    s.data1[9] = 0x2E;
    EXPECT_EQ(station::Check_DDC_Data(s, 3, 128), -1);
    EXPECT_EQ(b.row(22).substr(30, 21), "Orig=4c2d , Read=4c2e");

    s.data[3] = 0x12;  // the header line shows data, whatever the channel
    // Byte 9 is still wrong from the step above, so this also shows that the header is reported
    // ahead of the manufacturer.
    for (int i = 0; i < 8; ++i) s.data1[i] = 0;
    EXPECT_EQ(station::Check_DDC_Data(s, 3, 128), -1);
    // Compares the first six of the eight header bytes; the 12 is the value just put into data[3],
    // which data2 did not receive.
    EXPECT_EQ(b.row(21).substr(30, 23), "Orig : 0 ff ff 12 ff ff");
}

TEST(CheckDdcDataEdid2, ListsEveryDifferenceThenTheChecksum) {
    BenchStation b(station::kStamper2Build);
    auto& s = *b.s;
    make_edid(s.data, 256, 3);
    for (int i = 0; i < 256; ++i) s.data1[i] = s.data[i];
    // The untouched copy has to pass first, so that the failures below can be put down to the
    // changed bytes.
    EXPECT_EQ(station::Check_DDC_Data(s), 1);
    s.data1[5] = 9;
    s.data1[200] = 7;
    EXPECT_EQ(station::Check_DDC_Data(s), -1);
    EXPECT_EQ(b.row(20).substr(30, 13), "DATA ERROR!!!");
    char want[80];
    // Entries follow each other in index order with no separator, hence "9data[200]" in the
    // expected text.
    std::snprintf(want, sizeof want, "data[5] : %d != 9data[200] : %d != 7", s.data[5], s.data[200]);
    EXPECT_EQ(b.row(22).substr(20, std::strlen(want)), want);
    // Stops short of 255: this repairs bytes 5 and 200, and the next line leaves the last byte as
    // the only difference.
    for (int i = 0; i < 255; ++i) s.data1[i] = s.data[i];
    s.data1[255] = int16_t(s.data[255] ^ 1);
    EXPECT_EQ(station::Check_DDC_Data(s), -1);
    EXPECT_EQ(b.row(20).substr(30, 18), "CHECKSUM ERROR!!!!");
}

TEST(UnchangeEdidDataForQc, RestoresFrom12OnOnly) {
    BenchStation b;
    auto& s = *b.s;
    for (int i = 0; i < 256; ++i) {
        // i and 255 - i are never equal, as 255 is odd, so each restored byte can be told from an
        // untouched one.
        s.data[i] = s.data2[i] = int16_t(i);
        s.data3[i] = int16_t(255 - i);
    }
    station::Unchange_EDID_Data_For_QC(s, 0, 128);
    // With a count of 128, bytes 12 to 127 come from data3 (12 becomes 243, 127 becomes 128),
    // while 0 to 11 and 128 to 255 keep their own index.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.data[i], i < 12 || i >= 128 ? i : 255 - i) << i;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.data2[i], i);
    // Channel 3 restores data2 instead, here up to the end of the 256 bytes.
    station::Unchange_EDID_Data_For_QC(s, 3, 256);
    for (int i = 12; i < 256; ++i) ASSERT_EQ(s.data2[i], 255 - i) << i;
}

}  // namespace
