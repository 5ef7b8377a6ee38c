// The QC reference patch: exactly the parts meant to differ come from the monitor, into the
// buffer each case names, and the patched reference's checksums are right.
#include <gtest/gtest.h>

#include <string>

#include "colour/color_v2.h"
#include "colour_station.h"

using colourtest::ColourStation;

namespace {

constexpr int TIBRA = 4, ARVELO = 1, NEW_ARVEL = 3;

int sum(const int16_t* e, int from, int to) {
    int t = 0;
    for (int i = from; i <= to; ++i) t += e[i];
    return t & 0xFF;
}

// A loaded file and a monitor that differs from it in every byte after the header.
void file_and_monitor(station::Station& s, int count) {
    for (int i = 0; i < 256; ++i) {
        s.data[i] = static_cast<int16_t>((i * 7 + 3) & 0xFF);
        s.data2[i] = static_cast<int16_t>((i * 11 + 5) & 0xFF);
        s.data1[i] = static_cast<int16_t>((s.data[i] + 0x21) & 0xFF);
    }
    for (int start : {54, 72, 90, 108}) s.data[start + 3] = s.data2[start + 3] = s.data1[start + 3] = 0xFC;
    for (int16_t* e : {s.data, s.data2}) {
        e[127] = static_cast<int16_t>((256 - sum(e, 0, 126)) & 0xFF);
        if (count == 256) e[255] = static_cast<int16_t>((256 - sum(e, 128, 254)) & 0xFF);
    }
}

struct PatchCase {
    const char* name;
    int buyer, flag_cms, channel;
    std::vector<int> serial_tags;  // descriptor starts whose tag the monitor has as 0xFF
    // For each byte of data and data2: 'f' as loaded, 'm' the monitor's, ' ' a blank, 'c' a
    // new checksum. Ranges not named stay as loaded.
    struct Range { int from, to; char what; };
    std::vector<Range> data, data2;
    // The tagged descriptors keep a pixel clock in bytes 0 and 1: detailed timings, not
    // serial-number descriptors.
    bool timings = false;
};

const PatchCase kPatches[] = {
    {"serial descriptor in the second slot", TIBRA, 0, 0, {72, 108},
     {{12, 15, 'm'}, {77, 89, 'm'}, {127, 127, 'c'}}, {}},
    {"no serial descriptor", TIBRA, 0, 0, {}, {{12, 15, 'm'}, {127, 127, 'c'}}, {}},
    {"a detailed timing whose byte 3 is 0xFF is no serial descriptor", TIBRA, 0, 0, {54},
     {{12, 15, 'm'}, {127, 127, 'c'}}, {}, true},
    {"serial descriptor read on the digital channel", TIBRA, 0, 3, {90},
     {}, {{12, 15, 'm'}, {95, 107, 'm'}, {127, 127, 'c'}}},
    {"colour-data model: colour, not the serial text", ARVELO, 1, 0, {54},
     {{12, 15, 'm'}, {25, 32, 'm'}, {78, 83, 'm'}, {84, 89, ' '}, {96, 107, 'm'}, {127, 127, 'c'}}, {}},
    {"colour-data model on the digital channel", ARVELO, 1, 3, {},
     {{25, 32, 'm'}, {78, 83, 'm'}, {84, 89, ' '}, {96, 107, 'm'}}, {{12, 15, 'm'}, {127, 127, 'c'}}},
    {"NEW_ARVEL: gamma, colour and the last descriptor's coefficients", NEW_ARVEL, 1, 0, {72},
     {{12, 15, 'm'}, {23, 23, 'm'}, {25, 32, 'm'}, {114, 125, 'm'}, {127, 127, 'c'}}, {}},
};

void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.name; }
class ChangeEdidDataForQc : public ::testing::TestWithParam<PatchCase> {};

TEST_P(ChangeEdidDataForQc, CopiesExactlyWhatIsMeantToDiffer) {
    const PatchCase& c = GetParam();
    ColourStation cs;
    station::Station& s = *cs.s;
    file_and_monitor(s, 128);
    s.WhatModel = c.buyer;
    s.flag_CMS = c.flag_cms;
    for (int start : c.serial_tags) {
        s.data1[start + 3] = 0xFF;
        if (!c.timings) s.data1[start] = s.data1[start + 1] = 0;  // no pixel clock
    }
    int16_t data[256], data2[256];
    std::copy(std::begin(s.data), std::end(s.data), data);
    std::copy(std::begin(s.data2), std::end(s.data2), data2);

    station::Change_EDID_Data_For_QC(s, c.channel, 128);

    const int16_t* reference = c.channel == 3 ? data2 : data;
    for (int i = 0; i < 128; ++i) EXPECT_EQ(s.data3[i], reference[i]) << "saved byte " << i;
    auto expect = [&](const char* which, const int16_t* now, const int16_t* loaded, const auto& ranges) {
        for (int i = 0; i < 256; ++i) {
            char what = 'f';
            for (const auto& r : ranges)
                if (i >= r.from && i <= r.to) what = r.what;
            int want = what == 'm' ? s.data1[i] : what == ' ' ? 0x20 : loaded[i];
            if (what == 'c') {
                EXPECT_EQ(sum(now, 0, 127), 0) << which << ": block checksum";
                EXPECT_NE(now[i], loaded[i]) << which << ": checksum byte";
                continue;
            }
            EXPECT_EQ(now[i], want) << which << " byte " << i << " (" << what << ")";
        }
    };
    expect("data", s.data, data, c.data);
    expect("data2", s.data2, data2, c.data2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeEdidDataForQc, ::testing::ValuesIn(kPatches));

TEST(ChangeEdidDataForQcChecksum, ASumOf0x300GivesZero) {
    ColourStation cs;
    station::Station& s = *cs.s;
    s.WhatModel = TIBRA;
    for (int i = 0; i < 256; ++i) s.data[i] = s.data1[i] = 0;
    s.data[20] = s.data[21] = s.data[23] = 0xFF;  // 0x300 with the next two
    s.data[22] = 2;
    s.data[24] = 1;
    s.data[127] = 0x55;
    station::Change_EDID_Data_For_QC(s, 0, 128);
    EXPECT_EQ(s.data[127], 0);
}

// Each block of a 256-byte EDID 1.x file keeps a checksum of its own, so that a monitor whose
// own serial number changed block 0 can pass the comparison of all 256 bytes.
TEST(ChangeEdidDataForQcChecksum, Each128ByteBlockOfA256ByteFileSumsToZero) {
    ColourStation cs;
    station::Station& s = *cs.s;
    file_and_monitor(s, 256);
    s.WhatModel = TIBRA;
    const int16_t loaded255 = s.data[255];
    int16_t loaded[256];
    std::copy(std::begin(s.data), std::end(s.data), loaded);
    station::Change_EDID_Data_For_QC(s, 0, 256);
    EXPECT_EQ(s.data[12], s.data1[12]);
    EXPECT_EQ(sum(s.data, 0, 127), 0);
    EXPECT_EQ(sum(s.data, 128, 255), 0);
    EXPECT_EQ(s.data[255], loaded255) << "the extension is not patched";
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.data3[i], loaded[i]) << "saved byte " << i;
}

}  // namespace
