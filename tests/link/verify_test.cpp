// Field-by-field verification: the first failing field, its message and its detail lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "bench_station.h"
#include "link/verify.h"

using linktest::BenchStation;
using linktest::make_edid;

namespace {

struct VerifyCase {
    const char* name;
    const station::Build* build;
    int count;
    int flag_cms;
    void (*spoil)(station::Station& s);  // changes data1 after a good copy
    int result;
    const char* title;                   // expected on the error screen, "" for a pass
    int detail_row;                      // 0-based row of the detail line; -1 none
    const char* detail;                  // text at column 31 (0-based 30), or from 21 for lists
};

void serial_text(station::Station& s, int16_t* buf, const char* text) {
    (void)s;
    buf[72 + 3] = 0xFF;
    for (int i = 0; i < 13; ++i) buf[72 + 5 + i] = static_cast<unsigned char>(text[i]);
}

const VerifyCase kCases[] = {
    {"pass", &station::kStamperBuild, 128, 0, [](station::Station&) {}, 1, "", -1, ""},
    {"header", &station::kStamperBuild, 128, 0,
     [](station::Station& s) { for (int i = 0; i < 128; ++i) s.data1[i] = 0xFF; }, -1, "HEADER ERROR", 22,
     "Read : ff ff ff ff ff ff ff ff "},
    {"manufacturer", &station::kStamperBuild, 128, 0, [](station::Station& s) { s.data1[9] = 0x0A; }, -1,
     "MANUFACTURE ERROR", 22, "Orig=%x%x , Read=%x%x"},
    {"bytes 40 and 100", &station::kStamperBuild, 128, 0,
     [](station::Station& s) { s.data1[40] = int16_t(s.data[40] ^ 1); s.data1[100] = int16_t(s.data[100] ^ 2); },
     -1, "DATA  ERROR", 22, "[40]=%d,%d [100]=%d,%d "},
    {"bytes 40 and 100, 4.40 list", &station::kStamp440Build, 128, 0,
     [](station::Station& s) { s.data1[40] = int16_t(s.data[40] ^ 1); s.data1[100] = int16_t(s.data[100] ^ 2); },
     -1, "DATA  ERROR", 22, "[40]=%d , %d [100]=%d , %d "},
    {"serial text", &station::kStamperBuild, 128, 0, [](station::Station& s) { s.data1[80] = 'Q'; }, -1,
     "Serial No.(Check Barcode) ERROR", 22, "Read=SN0QBCDEF1234"},
    {"serial text with colour data", &station::kStamperBuild, 128, 1, [](station::Station& s) { s.data1[80] = 'Q'; },
     -1, "DATA  ERROR", 22, "[80]=%d,%d "},
    {"byte 127 of a 256-byte block", &station::kStamperBuild, 256, 0,
     [](station::Station& s) { s.data1[127] = int16_t(s.data[127] ^ 4); }, -1, "DATA  ERROR", 22, "[127]=%d,%d "},
    {"byte 255", &station::kStamperBuild, 256, 0, [](station::Station& s) { s.data1[255] = int16_t(s.data[255] ^ 4); },
     -1, "CHECKSUM ERROR", -1, ""},
};

void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class CheckDdcData : public ::testing::TestWithParam<VerifyCase> {};

// Formats the expected detail with the values of the case (%x of bytes 8/9, %d of the list).
std::string expected_detail(const VerifyCase& c, const station::Station& s) {
    char buf[200];
    std::string d = c.detail;
    if (d.rfind("Orig=%x", 0) == 0) std::snprintf(buf, sizeof buf, c.detail, s.data[8], s.data[9], s.data1[8], s.data1[9]);
    else if (d.find("[40]") != std::string::npos)
        std::snprintf(buf, sizeof buf, c.detail, s.data[40], s.data1[40], s.data[100], s.data1[100]);
    else if (d.find("[80]") != std::string::npos) std::snprintf(buf, sizeof buf, c.detail, s.data[80], s.data1[80]);
    else if (d.find("[127]") != std::string::npos) std::snprintf(buf, sizeof buf, c.detail, s.data[127], s.data1[127]);
    else return d;
    return buf;
}

TEST_P(CheckDdcData, ReportsTheFirstFailingField) {
    const VerifyCase& c = GetParam();
    BenchStation b(*c.build);
    auto& s = *b.s;
    make_edid(s.data, c.count, 11);
    serial_text(s, s.data, "SN0ABCDEF12345");
    // Keep the sums right after the serial text was put in.
    for (int block = 0; block < c.count / 128; ++block) {
        int sum = 0;
        for (int i = block * 128; i < block * 128 + 127; ++i) sum += s.data[i];
        s.data[block * 128 + 127] = int16_t((256 - (sum & 0xFF)) & 0xFF);
    }
    for (int i = 0; i < 256; ++i) s.data1[i] = s.data[i];
    s.flag_CMS = c.flag_cms;
    c.spoil(s);
    EXPECT_EQ(station::Check_DDC_Data(s, 0, c.count), c.result) << c.name;
    if (c.result == 1) return;
    EXPECT_NE(b.screen_text().find(c.title), std::string::npos) << c.name << "\n" << b.screen_text();
    if (c.detail_row < 0) return;
    std::string want = expected_detail(c, s);
    int col = want[0] == '[' ? 20 : 30;
    EXPECT_EQ(b.row(c.detail_row).substr(col, want.size()), want) << c.name << "\n" << b.screen_text();
    // Nothing else is listed after the last difference.
    EXPECT_EQ(b.row(c.detail_row).find_first_not_of(' ', col + want.size()), std::string::npos) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Fields, CheckDdcData, ::testing::ValuesIn(kCases));

TEST(CheckDdcDataChannel3, ExpectedValuesComeFromData2ButTheHeaderLineFromData) {
    BenchStation b;
    auto& s = *b.s;
    make_edid(s.data, 128, 1);
    make_edid(s.data2, 128, 2);
    s.data2[8] = 0x4C;
    s.data2[9] = 0x2D;
    for (int i = 0; i < 256; ++i) s.data1[i] = s.data2[i];
    s.data1[9] = 0x2E;
    EXPECT_EQ(station::Check_DDC_Data(s, 3, 128), -1);
    EXPECT_EQ(b.row(22).substr(30, 21), "Orig=4c2d , Read=4c2e");

    s.data[3] = 0x12;  // the header line shows data, whatever the channel
    for (int i = 0; i < 8; ++i) s.data1[i] = 0;
    EXPECT_EQ(station::Check_DDC_Data(s, 3, 128), -1);
    EXPECT_EQ(b.row(21).substr(30, 23), "Orig : 0 ff ff 12 ff ff");
}

TEST(CheckDdcDataEdid2, ListsEveryDifferenceThenTheChecksum) {
    BenchStation b(station::kStamper2Build);
    auto& s = *b.s;
    make_edid(s.data, 256, 3);
    for (int i = 0; i < 256; ++i) s.data1[i] = s.data[i];
    EXPECT_EQ(station::Check_DDC_Data(s), 1);
    s.data1[5] = 9;
    s.data1[200] = 7;
    EXPECT_EQ(station::Check_DDC_Data(s), -1);
    EXPECT_EQ(b.row(20).substr(30, 13), "DATA ERROR!!!");
    char want[80];
    std::snprintf(want, sizeof want, "data[5] : %d != 9data[200] : %d != 7", s.data[5], s.data[200]);
    EXPECT_EQ(b.row(22).substr(20, std::strlen(want)), want);
    for (int i = 0; i < 255; ++i) s.data1[i] = s.data[i];
    s.data1[255] = int16_t(s.data[255] ^ 1);
    EXPECT_EQ(station::Check_DDC_Data(s), -1);
    EXPECT_EQ(b.row(20).substr(30, 18), "CHECKSUM ERROR!!!!");
}

TEST(UnchangeEdidDataForQc, RestoresFrom12OnOnly) {
    BenchStation b;
    auto& s = *b.s;
    for (int i = 0; i < 256; ++i) {
        s.data[i] = s.data2[i] = int16_t(i);
        s.data3[i] = int16_t(255 - i);
    }
    station::Unchange_EDID_Data_For_QC(s, 0, 128);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.data[i], i < 12 || i >= 128 ? i : 255 - i) << i;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.data2[i], i);
    station::Unchange_EDID_Data_For_QC(s, 3, 256);
    for (int i = 12; i < 256; ++i) ASSERT_EQ(s.data2[i], 255 - i) << i;
}

}  // namespace
