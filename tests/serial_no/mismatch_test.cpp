// The set/box label check after a good write: the general check against the label scanned
// before writing, the ZEL check against the serial text read back, and the final refusal.
#include <gtest/gtest.h>

#include <vector>

#include "label_station.h"
#include "platform/keyboard.h"
#include "serial_no/mismatch.h"

namespace {

using labeltest::LabelStation;
using station::Buyer;

using labeltest::reading;

// The second labels, one per reading, and the screen as each reading begins (the last one
// is the screen the check ended on, when it waited for the reset).
struct Readings {
    // Held by reference, and the poll hook set below captures this object too. Both must stay in
    // place for as long as the station is polled.
    LabelStation& b;
    std::vector<std::string> screens;
    size_t given = 0;

    // Queues each label as one reply with its Enter and installs the hook that takes the screens.
    // All replies are queued before total is used, since the number of readings given is total
    // less the replies still waiting.
    Readings(LabelStation& station, const std::vector<std::string>& labels) : b(station) {
        for (const std::string& l : labels) b.keyboard.replies.push_back(reading(l));
        const size_t total = labels.size();
        b.keyboard.on_poll = [this, total] {
            given = total - b.keyboard.replies.size();
            // An empty queue means the check is waiting for input. Comparing the number of screens
            // with the readings given keeps one screen per reading, the first one polled.
            if (b.keyboard.queue.empty() && screens.size() == given) screens.push_back(b.screen());
            // The final refusal holds until the reset is pressed. This comes after the screen is
            // taken, so the last entry still shows the refusal.
            if (b.row(24).find(" Any(Reset) key to continue.") == 20) b.jig.press("reset");
        };
    }
    // Row r (from 1) of the screen at reading k (0: before the first).
    std::string row(size_t k, int r) const {
        // A marker text instead of an index out of range: a check that stopped early then fails
        // with a readable difference.
        if (k >= screens.size()) return "<no screen " + std::to_string(k) + ">";
        size_t at = 0;
        // Skips r - 1 line ends, so row 1 starts at offset 0 and row 3 behind the second line end.
        for (int i = 1; i < r; ++i) at = screens[k].find('\n', at) + 1;
        return screens[k].substr(at, screens[k].find('\n', at) - at);
    }
};

std::string rtrim(std::string s) {
    // A string of blanks becomes empty: find_last_not_of gives npos, and npos + 1 wraps to 0.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// --- the general check ---

struct ElseBuyer : ::testing::Test {
    LabelStation b;
    // barbuff plays the label scanned before writing, which the general check takes as its
    // reference.
    void SetUp() override {
        b.set_buyer(Buyer::ORBANEX);
        std::strcpy(b.s->barbuff, "ABCDHEFX312345");
    }
};

TEST_F(ElseBuyer, ThreeWrongReadingsThenTheRightOnePass) {
    // The wrong readings are one with another last digit, one of another length altogether and one
    // that is the right label less its last character, so a matching beginning is not enough.
    Readings r(b, {"ABCDHEFX312346", "XYZ", "ABCDHEFX31234", "ABCDHEFX312345"});
    EXPECT_EQ(station::ElseBuyer_mismatch_check(*b.s), 1);
    EXPECT_EQ(r.given, 4u);
    EXPECT_EQ(rtrim(r.row(0, 10)), "                     DDC data   : Writing OK...!!!");
    EXPECT_EQ(rtrim(r.row(0, 11)), "                     Serial no. :   ABCDHEFX312345");
    EXPECT_EQ(rtrim(r.row(0, 13)), "                     MISMATCH CHECK : Read LABEL !!!");
    EXPECT_EQ(r.row(0, 25).substr(56, 7), "BARCODE");
    // Row 22 names the reference first and the reading second. Screen 1 is the one standing after
    // the first wrong label.
    EXPECT_EQ(rtrim(r.row(1, 22)), "               Set S/No : Barcode = ABCDHEFX312345 : ABCDHEFX312346");
    EXPECT_EQ(rtrim(r.row(1, 23)), "                Checking Barcode? and retry ...");
    EXPECT_EQ(rtrim(r.row(1, 24)), "                     Mismatch checking....!  Retry...!");
    EXPECT_NE(r.screens[1].find("Mismatch checked"), std::string::npos);
    // The first three refusals show the box without the NG pulse; that belongs to the final
    // failure.
    EXPECT_EQ(b.jig.count(bench::BenchJig::Pulse::NG), 0u);
    EXPECT_STREQ(b.s->barbuff, "ABCDHEFX312345");
}

TEST_F(ElseBuyer, FourWrongReadingsFail) {
    Readings r(b, {"1", "2", "3", "4"});
    EXPECT_EQ(station::ElseBuyer_mismatch_check(*b.s), -1);
    // Four screens before the readings and a fifth at the wait for the reset. The assertion stops
    // the test here if the fifth is missing, because it is indexed below.
    ASSERT_EQ(r.screens.size(), 5u);
    EXPECT_EQ(b.jig.count(bench::BenchJig::Pulse::NG), 1u) << "the error box";
    EXPECT_EQ(b.jig.loopbacks(), 1u) << "the reset was waited for";
    EXPECT_NE(r.row(4, 5).find(".............  Mismatch checked  ..........!!"), std::string::npos) << r.screens[4];
    EXPECT_EQ(rtrim(r.row(4, 24)), "                     Any(Reset) key to continue.");
    EXPECT_STREQ(b.s->barbuff, "4") << "the last label read";
}

TEST_F(ElseBuyer, LowerCaseReadingPasses) {
    // The reading is compared in upper case, so a scanner that sends small letters still matches.
    Readings r(b, {"abcdhefx312345"});
    EXPECT_EQ(station::ElseBuyer_mismatch_check(*b.s), 1);
}

TEST_F(ElseBuyer, SwitchedOffReadsNothing) {
    b.s->MISMATCH_CHECK = 0;
    // Keys that must stay unread: with the option off the check returns 1 before it touches the
    // keyboard.
    b.keyboard.type("junk");
    EXPECT_EQ(station::ElseBuyer_mismatch_check(*b.s), 1);
    EXPECT_EQ(b.keyboard.taken, 0u);
}

// The buffer holds 30 characters: a longer reading keeps its first 30, and the rest of it is
// read and dropped, not left for the next reading.
TEST_F(ElseBuyer, ReadingsLongerThanTheBufferStopAt30) {
    const std::string thirty = "0123456789ABCDEFGHIJ0123456789";
    std::strcpy(b.s->barbuff, thirty.c_str());
    Readings r(b, {thirty + "XYZXYZXYZXYZ"});
    EXPECT_EQ(station::ElseBuyer_mismatch_check(*b.s), 1);
    EXPECT_STREQ(b.s->barbuff, thirty.c_str());
    ASSERT_EQ(b.keyboard.queue.size(), 0u);
    // 30 characters kept, 12 dropped and the Enter make 43 keys.
    EXPECT_EQ(b.keyboard.taken, 43u);
}

// --- the ZEL check ---

struct ZelCase {
    const char* name;
    int zel_label;     // data file's format: 1 with the hyphen, 2 without
    int what_label;    // the label scanned before writing: 1 box, 2 set
    // The expected result belongs to the whole list: one wrong reading followed by a good one
    // still gives 1, and four wrong ones give -1.
    std::vector<std::string> readings;
    int result;
    // Null where the first reading is accepted. When this is set and line23 is null, row 23 must
    // be blank.
    const char* line22 = nullptr;  // after the first reading: the refusal's lines
    const char* line23 = nullptr;
    const station::Build* build = &station::kStamperBuild;
};

void PrintTo(const ZelCase& c, std::ostream* os) { *os << c.name; }

// 16 characters: 1S, seven more, then the serial number without its hyphen. The last seven are
// what is compared with the serial text read back.
constexpr const char* kBox = "1S0000000SQ12345";
constexpr const char* kSerialNew = "   Serial no. :  SQ12345";
constexpr const char* kSerialHyphen = "   Serial no. :  SQ-12345";
constexpr const char* kCheckZel = " Checking ZEL Barcode ? !!!";

class ZelCheck : public ::testing::TestWithParam<ZelCase> {};

TEST_P(ZelCheck, AgainstTheSerialTextReadBack) {
    const ZelCase& c = GetParam();
    LabelStation b(*c.build);
    b.set_buyer(Buyer::ZEL);
    b.s->ZEL_label = c.zel_label;
    b.s->What_label = c.what_label;
    // Descriptor 4 carries the serial text. A zero here would send the check down the general path
    // instead.
    b.s->nSerialIndex = 4;
    // Release 4.40 uses the hyphen whatever ZEL_label says, so its row has format 2 and still
    // expects SQ-12345.
    const bool hyphen = c.zel_label == 1 || c.build == &station::kStamp440Build;
    b.set_serial_text(hyphen ? "SQ-12345\n" : "SQ12345\n");
    // data1 is the block read back from the monitor. Copying it after the serial text is set makes
    // it agree with what was written.
    std::memcpy(b.s->data1, b.s->data, sizeof b.s->data1);
    Readings r(b, c.readings);
    EXPECT_EQ(station::ZEL_mismatch_check(*b.s), c.result);
    EXPECT_EQ(r.given, c.readings.size());
    EXPECT_EQ(rtrim(r.row(0, 10)), "                     DDC data  : Writing OK...!");
    EXPECT_EQ(rtrim(r.row(0, 11)), std::string(20, ' ') + (hyphen ? kSerialHyphen : kSerialNew));
    // The label not yet scanned is asked for: the box after a set label (2), on row 13, and the
    // set after a box label (1), on row 14.
    if (c.what_label == 2) EXPECT_EQ(rtrim(r.row(0, 13)), std::string(20, ' ') + "      Read BOX LABEL ...!!!");
    else EXPECT_EQ(rtrim(r.row(0, 14)), std::string(20, ' ') + "      Read SET LABEL ...!!!");
    if (c.line22) {
        EXPECT_NE(r.row(1, 5).find("Mismatch checked"), std::string::npos);
        EXPECT_EQ(rtrim(r.row(1, 22)), rtrim(std::string(20, ' ') + c.line22));
        EXPECT_EQ(rtrim(r.row(1, 23)), c.line23 ? rtrim(std::string(20, ' ') + c.line23) : "");
        EXPECT_EQ(rtrim(r.row(1, 24)), "                     Mismatch checking....!  Retry...!");
    }
    EXPECT_EQ(b.jig.count(bench::BenchJig::Pulse::NG), c.result == 1 ? 0u : 1u);
}

// A reading of the wrong form gets the request to read the right label again, and one of the right
// form with another number gets the serial number and the checking line. Thirteen characters fail
// as a box label by form, while the fifteen of BoxOnlyFifteen get as far as the comparison.
// BoxAtHyphenFormat shows that SQ12345 on a box matches SQ-12345 in the EDID.
const ZelCase kZelCases[] = {
    {"BoxAfterSet", 2, 2, {kBox}, 1},
    {"BoxLowerCase", 2, 2, {"1s0000000sq12345"}, 1},
    {"BoxTooShort", 2, 2, {"1S0000SQ12345", kBox}, 1, "      Read BOX label ...!!! "},
    {"BoxWithout1S", 2, 2, {"2S0000000SQ12345", kBox}, 1, kSerialNew, kCheckZel},
    {"BoxOtherNumber", 2, 2, {"1S0000000SQ12346", kBox}, 1, kSerialNew, kCheckZel},
    {"BoxOtherCode", 2, 2, {"1S0000000SR12345", kBox}, 1, kSerialNew, kCheckZel},
    {"BoxOnlyFifteen", 2, 2, {"1S0000000SQ1234", kBox}, 1, kSerialNew, kCheckZel},
    {"SetAfterBox", 2, 1, {"SQ12345"}, 1},
    {"SetOfEightAtNewFormat", 2, 1, {"SQ12345X", "SQ12345"}, 1, kSerialNew, kCheckZel},
    {"SetWhereBoxWasAsked", 2, 1, {kBox, "SQ12345"}, 1, "      Read SET label ...!!! "},
    {"SetHyphen", 1, 1, {"SQ-12345"}, 1},
    {"SetWithoutHyphenAtHyphenFormat", 1, 1, {"SQ12345", "SQ-12345"}, 1, kSerialHyphen, kCheckZel},
    {"BoxAtHyphenFormat", 1, 2, {kBox}, 1},
    {"FourWrongFail", 2, 2, {"1", "2", "3", "4"}, -1, "      Read BOX label ...!!! "},
    {"Release440KnowsTheHyphenFormatOnly", 2, 1, {"SQ-12345"}, 1, nullptr, nullptr, &station::kStamp440Build},
};

INSTANTIATE_TEST_SUITE_P(Labels, ZelCheck, ::testing::ValuesIn(kZelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZelCheckMore, WrittenEdidWithoutTheSerialDescriptorPassesOnceTheFormFits) {
    LabelStation b;
    b.set_buyer(Buyer::ZEL);
    b.s->ZEL_label = 2;
    b.s->What_label = 2;
    b.s->nSerialIndex = 4;
    b.set_serial_text("SQ12345\n");
    std::memcpy(b.s->data1, b.s->data, sizeof b.s->data1);
    // The tag is changed in the written block alone; data1 keeps 0xFF. The check finds no serial
    // descriptor in data, so XX99999 passes against SQ12345 because it has the form of a box
    // label.
    b.s->data[labeltest::kSerialBase + 3] = 0xFE;
    Readings r(b, {"1S0000000XX99999"});
    EXPECT_EQ(station::ZEL_mismatch_check(*b.s), 1);
}

// Without a ZEL label analysed since start-up there is nothing read back to compare with: the
// second label is checked against the first one instead.
TEST(ZelCheckMore, WithoutASerialIndexTheGeneralCheckRuns) {
    LabelStation b;
    b.set_buyer(Buyer::ZEL);
    b.s->nSerialIndex = 0;
    std::strcpy(b.s->barbuff, "ABCDHEFX312345");
    Readings r(b, {"ABCDHEFX312349", "ABCDHEFX312345"});
    EXPECT_EQ(station::ZEL_mismatch_check(*b.s), 1);
    EXPECT_EQ(r.given, 2u);
    // This prompt on row 13 is the general check's own, which tells the two paths apart.
    EXPECT_EQ(rtrim(r.row(0, 13)), "                     MISMATCH CHECK : Read LABEL !!!");
}

TEST(ZelCheckMore, SwitchedOffReadsNothing) {
    LabelStation b;
    b.s->MISMATCH_CHECK = 0;
    // The index is set so that nothing but the switch can make the check return early.
    b.s->nSerialIndex = 4;
    EXPECT_EQ(station::ZEL_mismatch_check(*b.s), 1);
    EXPECT_EQ(b.keyboard.taken, 0u);
}

}  // namespace
