// The QC build's labels: its label entry (the echo, two readings alike, the modes that read
// once or do not analyse, the retry line) and where its buyer rules differ from release 4.40's,
// whose table and rules it otherwise shares.
#include <gtest/gtest.h>

#include <cstring>

#include "../colour/colour_station.h"
#include "label_station.h"
#include "platform/keyboard.h"
#include "serial_no/analysers.h"
#include "serial_no/barcode.h"
#include "serial_no/mismatch.h"
#include "station/video.h"

namespace {

using labeltest::LabelStation;
using labeltest::reading;
using station::Buyer;
namespace msg = labeltest::msg;

// The QC build words this refusal differently from msg::TENTH_DIGIT, so the title also shows which
// build's rule ran.
const char kNewArveloTenth[] = "  ....... Barcode 10th digi. Error......!!!!   ";

// One label judged by two builds. Each refusal is given as the title of its error box, so a row
// can also record that both refuse but say so differently.
struct RuleCase {
    const char* name;
    Buyer buyer;
    const char* label;
    const char* refused_qc;   // nullptr: taken
    const char* refused_440;  // nullptr: taken
    bool pauses_440 = true;   // release 4.40 waits for the reset after its refusal
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// OrbanexNumberInDigits ends its number in A, which the QC build refuses and release 4.40 takes;
// PoldareDigitsTaken is the counterpart with digits throughout, taken by both.
// BronFifthLetterBeyondN goes the other way, with the QC build taking the P. In MeraxDate and
// NewArvelTenthDigit both refuse and the titles differ. WintarWithoutM is the one refusal of
// release 4.40 here that does not wait for the reset.
const RuleCase kRules[] = {
    {"BronFifthLetterBeyondN", Buyer::BRON, "CN0F3P000Z34", nullptr, msg::LABEL},
    {"OrbanexNumberInDigits", Buyer::ORBANEX, "ABCDHEFX31234A", msg::LABEL, nullptr},
    {"PoldareNumberInDigits", Buyer::ORBANEX, "ABCDEFGHIJ123", msg::LABEL, nullptr},
    {"PoldareDigitsTaken", Buyer::ORBANEX, "ABCDEFGH12345", nullptr, nullptr},
    {"YabNumberInDigits", Buyer::YAB, "X04M567890A12XM", msg::LABEL, nullptr},
    {"WintarWithoutM", Buyer::WINTAR, "XABC410XYZ12", nullptr, msg::LABEL, false},
    {"MeraxDate", Buyer::MERAX, "SA991012345R", msg::YEAR_WEEK, msg::YEAR_OR_WEEK},
    {"NewArvelTenthDigit", Buyer::NEW_ARVEL, "410ABC123A56", kNewArveloTenth, msg::TENTH_DIGIT},
};

class QcRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(QcRules, DifferFromRelease440AndNeverPause) {
    const RuleCase& c = GetParam();
    LabelStation qc(station::kQcStampBuild), r440(station::kStamp440Build);
    // References, because both runs must work on the stations built above and the address of qc is
    // compared below.
    struct Run { LabelStation& b; const char* refused; } runs[] = {{qc, c.refused_qc}, {r440, c.refused_440}};
    for (Run& r : runs) {
        SCOPED_TRACE(r.b.s->build.name);
        r.b.set_buyer(c.buyer);
        const labeltest::Outcome o = r.b.analyse(c.label);
        // The result is meaningful only if a rule was found for the buyer; otherwise it keeps its
        // starting value of -9.
        ASSERT_TRUE(o.analysed);
        EXPECT_EQ(o.result, r.refused ? 0 : 1) << o.title;
        if (r.refused) {
            EXPECT_EQ(o.title, r.refused);
        }
        // The QC build refuses at once: the operator scans again.
        if (&r.b == &qc) {
            EXPECT_FALSE(o.paused);
        } else {
            // Release 4.40 must pause exactly when it refuses and the row does not except it, so a
            // pause after an accepted label fails too.
            EXPECT_EQ(o.paused, r.refused != nullptr && c.pauses_440);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Qc, QcRules, ::testing::ValuesIn(kRules), [](const auto& i) { return std::string(i.param.name); });

TEST(QcRulesMore, NoSequenceRule) {
    // The last good label says the next one is ...12341; release 4.40 asks about this one.
    for (const station::Build* build : {&station::kQcStampBuild, &station::kStamp440Build}) {
        SCOPED_TRACE(build->name);
        LabelStation b(*build);
        b.set_buyer(Buyer::ORBANEX);
        std::strcpy(b.s->OldBarcode, "ABCDHEFX312340");
        // The answer to the out-of-sequence question. The QC build must leave it in the queue, and
        // whether it is still there is what the last check looks at.
        b.keyboard.replies.push_back({platform::key_word_for_char('N')});
        // After the N release 4.40 refuses and waits at the error box, so the reset has to come
        // from the poll hook for the call to return.
        b.keyboard.on_poll = [&] {
            if (b.row(25).find(" Enter key to continue.") != std::string::npos) b.jig.press("reset");
        };
        int result = -1;
        b.put_label("ABCDHEFX312345");
        ASSERT_TRUE(station::Analyse_Label(*b.s, b.s->WhatModel, 14, result));
        const bool qc = build == &station::kQcStampBuild;
        // The QC build accepts the jump from 12340 to 12345 by the label's own format; release
        // 4.40 returns 0 because of the N.
        EXPECT_EQ(result, qc ? 1 : 0);
        EXPECT_EQ(b.keyboard.replies.empty(), !qc) << "the out-of-sequence question";
    }
}

TEST(QcRulesMore, WintarTakesTheTextOnly) {
    LabelStation b(station::kQcStampBuild);
    b.set_buyer(Buyer::WINTAR);
    // Starts at 0 so that an index stored by the rule would show.
    b.s->nSerialIndex = 0;
    ASSERT_EQ(b.analyse("MABC410XYZ12").result, 1);
    // Bytes 12 to 15 still hold the values LabelStation loaded, so the rule left the numeric
    // serial field alone.
    EXPECT_EQ(b.serial_bytes(b.s->data), (std::array<int, 4>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(b.s->nSerialIndex, 0);
    // Twelve characters and the line feed fill the 13 text bytes of the descriptor exactly.
    EXPECT_EQ(labeltest::text_of(b.s->data + labeltest::kSerialBase), "MABC410XYZ12\n");
}

TEST(QcRulesMore, RefusedColourStepKeepsTheMonitorsColourInData) {
    for (const station::Build* build : {&station::kQcStampBuild, &station::kStamp440Build}) {
        SCOPED_TRACE(build->name);
        colourtest::ColourStation cs(*build);
        cs.load("cms.hex");
        cs.monitor("cms_mon.hex");
        // Every coefficient of the monitor far beyond its limit.
        for (int i = 78; i <= 107; ++i) cs.eeprom()[i] = 0x7F;
        station::Station& s = *cs.s;
        s.flag_SN = 1;
        // Taken before the call, since the rule may replace this byte with the monitor's.
        const int16_t file_red_x = s.data[27];
        // The label entry saves the loaded block in data3 before it analyses a label; the test
        // calls the rule directly and has to do the same.
        std::memcpy(s.data3, s.data, 128 * sizeof s.data[0]);
        // A label of the file's own week.
        const std::string label = std::to_string((s.data[17] % 10)) + (s.data[16] < 10 ? "0" : "") +
                                  std::to_string(s.data[16]) + "ABC123456";
        // The label starts with the last digit of the year and a two-digit week, so year 14 and
        // week 10 would give 410ABC123456. The date has to fit, or the rule would refuse before it
        // reached the colours.
        for (size_t k = 0; k < label.size(); ++k) s.barcode[k] = label[k];
        s.barcode[label.size()] = platform::keys::Enter;
        int result = -1;
        ASSERT_TRUE(station::Analyse_Label(s, s.WhatModel, static_cast<int>(label.size()), result));
        EXPECT_EQ(result, 0);
        // If both values were equal, the comparison below would hold for either build and prove
        // nothing.
        ASSERT_NE(cs.eeprom()[27], static_cast<uint8_t>(file_red_x)) << "the monitor's chromaticity is its own";
        EXPECT_EQ(s.data[27], build == &station::kQcStampBuild ? cs.eeprom()[27] : file_red_x);
    }
}

// --- the label entry ---


// The QC build's prompt with the given readings, for a buyer in a mode.
struct Entry : labeltest::ScreensAtReadings {
    // Declared before the constructor body uses it and owned here, so the poll hook's reference to
    // it lasts as long as the entry.
    LabelStation b{station::kQcStampBuild};
    size_t total = 0;

    Entry(Buyer buyer, int work_method, const std::vector<std::string>& readings) : total(readings.size()) {
        b.set_buyer(buyer);
        b.s->work_method = work_method;
        // Neither 26 nor 27, the two values the prompt finishes with, so the tests can tell that
        // the prompt set it.
        b.s->key = 33;
        for (const std::string& r : readings) b.keyboard.replies.push_back(reading(r));
        // Comes after the replies are queued: the hook numbers the screens by total less the
        // replies still waiting.
        watch(b, total);
    }
    // Runs the prompt; false when it asked for more readings than given.
    bool run() {
        // The test keyboard throws when a read finds nothing left to give. That is how a test sees
        // that the prompt was not yet satisfied, without hanging.
        try {
            station::Read_Barcode_qc(*b.s, b.s->WhatModel);
            return true;
        } catch (const station_test::OutOfInput&) {
            return false;
        }
    }
    // Counts whole readings, not keys.
    size_t taken() const { return total - b.keyboard.replies.size(); }
};

TEST(QcEntry, ALabelIsTakenWhenTwoReadingsInARowAgree) {
    struct Case {
        const char* name;
        std::vector<std::string> readings;
        bool taken;
        size_t used;  // readings the prompt took
        Buyer buyer = Buyer::ORBANEX;
    } const cases[] = {
        {"OneReadingIsNotEnough", {"ABCDHEFX312345"}, false, 1},
        {"TwoAlike", {"ABCDHEFX312345", "abcdhefx312345"}, true, 2},
        {"ADifferentSecondBecomesTheReference", {"ABCDHEFX312344", "ABCDHEFX312345", "ABCDHEFX312345"}, true, 3},
        // A reading broken off early is no second reading of the label, even where no buyer's
        // rule would refuse the shorter one.
        {"APrefixIsNotTheSame", {"ABCDHEFX312345", "ABCDHEFX3123"}, false, 2, Buyer::BASIC},
    };
    // A row with taken false expects the prompt to use up its readings and ask for another one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry e(c.buyer, 1, c.readings);
        EXPECT_EQ(e.run(), c.taken);
        EXPECT_EQ(e.taken(), c.used);
        if (c.taken) {
            // 27 is the finish in write mode, after the label has passed its buyer's rule.
            EXPECT_EQ(e.b.s->key, 27);
            EXPECT_STREQ(e.b.s->barbuff, "ABCDHEFX312345");
            // The ORBANEX rule stores the first four characters backwards, so ABCD puts D in byte
            // 12 and A in byte 15.
            EXPECT_EQ(e.b.serial_bytes(e.b.s->data), (std::array<int, 4>{'D', 'C', 'B', 'A'}));
        }
    }
}

TEST(QcEntry, ReadOnceWithOptionOneAndForArveloAndZelInReadOnlyMode) {
    // Each row gives a single reading. The prompt finishes with it where once is true; otherwise
    // it asks for a second and runs out. ARVELO shows that the mode matters (0 reads once, 1 does
    // not), and ZEL_KR that the exception for ZEL does not extend to it.
    struct Case {
        Buyer buyer;
        int work_method;
        int read_count;
        const char* label;
        bool once;
    } const cases[] = {
        {Buyer::ORBANEX, 1, 1, "ABCDHEFX312345", true},  {Buyer::ORBANEX, 0, 0, "ABCDHEFX312345", false},
        {Buyer::ARVELO, 0, 0, "410ABC123456", true},     {Buyer::ARVELO, 1, 0, "410ABC123456", false},
        {Buyer::ZEL, 0, 0, "1S0000000SQ12345", true},    {Buyer::ZEL_KR, 0, 0, "1S0000000SQ12345", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(station::szModel(station::Program::QcStamp, station::buyer_index(station::Program::QcStamp, c.buyer)) +
                     std::string(" mode ") + std::to_string(c.work_method));
        Entry e(c.buyer, c.work_method, {c.label});
        e.b.s->Read_Count = c.read_count;
        e.b.s->ZEL_label = 1;
        EXPECT_EQ(e.run(), c.once);
        if (c.once) {
            // A finished prompt leaves 27 in write mode and 26 in read-only mode.
            EXPECT_EQ(e.b.s->key, c.work_method == 1 ? 27 : 26);
        }
    }
}

TEST(QcEntry, QcModeReadsTheLabelWithoutItsRule) {
    // The two readings differ in case only, so they agree. XYZ is far too short for an ORBANEX
    // label, and a run of the rule would show as a refusal.
    Entry e(Buyer::ORBANEX, 3, {"xyz", "XYZ"});
    const std::array<int, 4> before = e.b.serial_bytes(e.b.s->data);
    ASSERT_TRUE(e.run());
    EXPECT_EQ(e.b.s->key, 26);
    // The serial bytes are compared with those from before the prompt, because a label that is
    // only read must not reach the EDID buffer.
    EXPECT_EQ(e.b.serial_bytes(e.b.s->data), before);
    EXPECT_EQ(e.b.jig.count(bench::BenchJig::Pulse::NG), 0u) << "no refusal";
}

TEST(QcEntry, PromptEchoAndRetryLine) {
    // A label the ORBANEX rule refuses, read twice, then a good one twice.
    Entry e(Buyer::ORBANEX, 1, {"ab12", "AB12", "ABCDHEFX312345", "ABCDHEFX312345"});
    // Fills the row so that the blanking can be measured: 18 characters must survive on the left
    // and 7 on the right. The coordinates here count from 0, so 22 is row 23 of the dump.
    station::WriteString(*e.b.s, 0, 22, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0x07);
    ASSERT_TRUE(e.run());
    // The checks below index these screens, one for each of the four readings.
    ASSERT_GE(e.screens.size(), 4u);
    // Before the first reading: 11 cells blanked from column 19 of row 23.
    EXPECT_EQ(e.row(0, 23), "xxxxxxxxxxxxxxxxxx           xxxxxxx");
    // The first reading stands from column 63 of row 18, in upper case, at the second.
    EXPECT_EQ(e.row(1, 18).substr(e.row(1, 18).size() - 4), "AB12") << e.row(1, 18);
    // After the refusal: the error box, the retry line at column 40, no pause, the prompt again.
    EXPECT_EQ(e.row(2, 5).substr(17), "  ....... Checking Barcode LABEL .......!!!!") << e.screens[2];
    // Screen 2 is the wait for the third reading, after ab12 and AB12 agreed and the rule refused
    // them.
    EXPECT_EQ(e.row(2, 23).substr(39), " Retry scaning.(or '31' Enter to Exit)") << e.row(2, 23);
    EXPECT_NE(e.row(2, 25).find("'3' Key press and Enter to Show menu"), std::string::npos);
    // No reset was given or needed; the prompt went straight on to the next reading.
    EXPECT_EQ(e.b.jig.loopbacks(), 0u);
    EXPECT_EQ(e.b.s->key, 27);
    // The finish leaves the screen as it is.
    EXPECT_NE(e.b.screen().find(" Retry scaning."), std::string::npos);
}

TEST(QcEntry, NoDuplicateQuestion) {
    Entry e(Buyer::ORBANEX, 1, {"ABCDHEFX312345", "ABCDHEFX312345"});
    // The label just scanned is made the last good one, the situation in which a duplicate would
    // be noticed. Two replies are queued and none for a question, so an extra read would end the
    // run with false.
    std::strcpy(e.b.s->OldBarcode, "ABCDHEFX312345");
    ASSERT_TRUE(e.run());
    EXPECT_EQ(e.b.s->key, 27);
    EXPECT_EQ(e.b.screen().find("Duplication"), std::string::npos);
}

// --- the checks of read-only mode (placed as the production station's checks place theirs) ---

namespace mismatch {

constexpr char kMismatch[] = " .............  Mismatch checked  ..........!! ";

// A read-only QC station whose monitor reads back with serial text in descriptor 4.
struct Check : labeltest::ScreensAtReadings {
    LabelStation b{station::kQcStampBuild};

    // The read-back text goes into data1 after the copy from data; the other way round the copy
    // would wipe it out. data keeps the text it was loaded with, so a match shows that data1 was
    // the reference.
    Check(Buyer buyer, const std::string& read_back_text, const std::vector<std::string>& readings) {
        b.set_buyer(buyer);
        b.s->work_method = 0;
        b.s->nSerialIndex = 4;
        std::memcpy(b.s->data1, b.s->data, sizeof b.s->data1);
        labeltest::set_text(b.s->data1 + labeltest::kSerialBase, read_back_text);
        for (const std::string& r : readings) b.keyboard.replies.push_back(reading(r));
        // The count must equal the replies queued, as the screens are numbered from it.
        watch(b, readings.size());
    }
};

TEST(QcArveloCheck, AgainstTheSerialTextReadBack) {
    // The first reading has 10 characters against the 12 of the serial text and is refused for its
    // format. The second matches apart from its case.
    Check c(Buyer::ARVELO, "410ABC123456\n", {"410ABC1234", "410abc123456"});
    EXPECT_EQ(station::ARVELO_mismatch_check(*c.b.s), 1);
    EXPECT_EQ(c.row(0, 10), "                     DDC  data      : OK....!");
    EXPECT_EQ(c.row(0, 11), "                     Serial no. :  410ABC123456");
    EXPECT_EQ(c.row(0, 13), "                     MISMATCH CHECK : Read LABEL !!!");
    // A reading of another length: no ARVELO label.
    EXPECT_NE(c.screens[1].find("  Mismatch checked : No format of Arvelo S/No."), std::string::npos) << c.screens[1];
    EXPECT_EQ(c.row(1, 22), "                      Retry : Read label ...!!!");
    EXPECT_EQ(c.row(1, 24), "                     Mismatch checking....!  Retry...!");
    EXPECT_STREQ(c.b.s->barbuff, "410ABC123456");
}

TEST(QcArveloCheck, ColourModelsCompareWithTheLabelScannedBefore) {
    // For a colour model the descriptor may hold bytes that are no serial text, as here. With
    // flag_CMS set the reference is the label already in barbuff, and one reading is enough.
    Check c(Buyer::ARVELO, "\x01\x02\x03", {"410ABC123456"});
    c.b.s->flag_CMS = 1;
    std::strcpy(c.b.s->barbuff, "410ABC123456");
    EXPECT_EQ(station::ARVELO_mismatch_check(*c.b.s), 1);
}

TEST(QcArveloCheck, TheFourthWrongLabelFailsAndWaitsForAnyKey) {
    // Four labels with a wrong last digit, then a fifth reply that is no label but the key the
    // refusal waits for.
    Check c(Buyer::ARVELO, "410ABC123456\n",
            {"410ABC123457", "410ABC123457", "410ABC123457", "410ABC123457", "x"});
    EXPECT_EQ(station::ARVELO_mismatch_check(*c.b.s), -1);
    // The serial text read back stands first and the label just scanned second.
    EXPECT_EQ(c.row(1, 22), "               Set S/No : Barcode = 410ABC123456 : 410ABC123457");
    EXPECT_EQ(c.row(1, 23), "                Checking ARVELO Barcode ? !!!");
    // Screen 4 is taken while the check waits for that key, with the final refusal standing.
    EXPECT_EQ(c.row(4, 5).substr(17), " .............  Mismatch checked  ..........!!");
    EXPECT_TRUE(c.b.keyboard.replies.empty()) << "the key after the refusal";
    // This build waits at the keyboard and not for the jig's reset, so the reset is never used.
    EXPECT_EQ(c.b.jig.loopbacks(), 0u);
    EXPECT_EQ(c.b.jig.count(bench::BenchJig::Pulse::NG), 1u);
}

TEST(QcZelCheck, TheDdcRowAndAKeyAfterTheFourthWrongLabel) {
    // The box labels end in 12346 against 12345 in the EDID. The x at the end answers the wait
    // after the fourth refusal.
    Check c(Buyer::ZEL, "SQ-12345\n", {"1S0000000SQ12346", "1S0000000SQ12346", "1S0000000SQ12346", "1S0000000SQ12346", "x"});
    c.b.s->What_label = 2;
    c.b.s->ZEL_label = 1;
    // Both blocks carry the same serial text, so the written EDID has the serial descriptor and
    // the comparison takes place.
    labeltest::set_text(c.b.s->data + labeltest::kSerialBase, "SQ-12345\n");
    EXPECT_EQ(station::ZEL_mismatch_check_qc(*c.b.s), -1);
    EXPECT_EQ(c.row(0, 10), "                     DDC data  : OK....!");
    EXPECT_EQ(c.row(0, 13), "                          Read BOX LABEL ...!!!");
    EXPECT_TRUE(c.b.keyboard.replies.empty());
    EXPECT_EQ(c.b.jig.loopbacks(), 0u);

    // The same setting with the right box label, whose SQ12345 has no hyphen. Only one reply is
    // queued, so a check that asked for more would fail the test.
    Check good(Buyer::ZEL, "SQ-12345\n", {"1S0000000SQ12345"});
    good.b.s->What_label = 2;
    good.b.s->ZEL_label = 1;
    labeltest::set_text(good.b.s->data + labeltest::kSerialBase, "SQ-12345\n");
    EXPECT_EQ(station::ZEL_mismatch_check_qc(*good.b.s), 1);
}

}  // namespace mismatch

}  // namespace
