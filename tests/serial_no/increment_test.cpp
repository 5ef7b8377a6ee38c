// The sequence rules: the estimate each builds from the previous good label, and when the
// operator is asked.
#include <gtest/gtest.h>

#include <cstring>

#include "../pqs/jig_station.h"
#include "serial_no/increment.h"

namespace {

using station_test::JigStation;
using Rule = int (*)(station::Station&, int);

// One sequence step: a rule, the previous good label and the next label the rule must work out
// from it. The rows serve two tests, one where the new label differs from the estimate and has to
// be confirmed, one where it fits and must pass unasked.
struct Case {
    const char* name;
    Rule rule;
    const char* old_label;
    // Goes to the rule as its length argument. The old label may be longer: KR41012345X at length
    // 10 counts as KR41012345, so the estimate is KR41012346.
    int n;                 // length of the new label
    // Empty where the old label's counter holds a character outside the rule's alphabet; the rule
    // then leaves szCompare empty and still asks the operator.
    const char* estimate;  // szCompare
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Failures then print the row's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// In BronCarry the counter is the four characters before the final 52, so 000Z turns into 0010.
// MuvGCountsSixteen reads 000G as 16, adds 1 and writes 17 in hex as 0011. In VekSixteenBits four
// hyphens make -3333, plus 1 is -3332, and 65536 - 3332 gives 62204. The VEK, five-digit and
// six-digit counters grow by a digit when they overflow, while YAB goes back to 000 and moves its
// letter on.
const Case kCases[] = {
    {"BronCarry", station::Bron_IncreaseSerial, "CN0F3A000Z52", 12, "CN0F3A001052"},
    {"BronSkipsIAndO", station::Bron_IncreaseSerial, "CN0F3A00HN52", 12, "CN0F3A00HP52"},
    {"BronYToZWithoutCarry", station::Bron_IncreaseSerial, "CN0F3A00AY52", 12, "CN0F3A00AZ52"},
    {"BronCarryThroughThree", station::Bron_IncreaseSerial, "CN0F3A0ZZZ52", 12, "CN0F3A100052"},
    {"BronZZZZStays", station::Bron_IncreaseSerial, "CN0F3AZZZZ52", 12, "CN0F3AZZZZ52"},
    {"BronLetterOutsideTheAlphabet", station::Bron_IncreaseSerial, "CN0F3A00I952", 12, ""},
    {"BronHyphenOutsideTheAlphabet", station::Bron_IncreaseSerial, "CN0F3A0-0952", 12, ""},
    {"NewBronHThenJ", station::New_Bron_IncreaseSerial, "ABC123456789043QW0HZ", 20, "ABC123456789043QW0J0"},
    {"NewBronZZZStays", station::New_Bron_IncreaseSerial, "ABC123456789043QWZZZ", 20, "ABC123456789043QWZZZ"},
    {"NewBronOutsideTheAlphabet", station::New_Bron_IncreaseSerial, "ABC123456789043QWO12", 20, ""},
    {"MuvWraps", station::MUV_IncreaseSerial, "S2305FFFF", 9, "S23050000"},
    {"MuvHexDigit", station::MUV_IncreaseSerial, "S23050009", 9, "S2305000A"},
    {"MuvCarry", station::MUV_IncreaseSerial, "S230500AF", 9, "S230500B0"},
    {"MuvGCountsSixteen", station::MUV_IncreaseSerial, "S2305000G", 9, "S23050011"},
    {"FiveDigits", station::KoreaARVnJXnOrbanex_IncreaseSeri, "ABCDHEFX300999", 14, "ABCDHEFX301000"},
    {"FiveDigitsGrow", station::KoreaARVnJXnOrbanex_IncreaseSeri, "ABCDHEFX399999", 14, "ABCDHEFX3100000"},
    {"FiveDigitsOfTheNewLength", station::KoreaARVnJXnOrbanex_IncreaseSeri, "KR41012345X", 10, "KR41012346"},
    {"VekFourDigits", station::Vek_IncreaseSerial, "XY410AB0041", 11, "XY410AB0042"},
    {"VekGrows", station::Vek_IncreaseSerial, "XY410AB9999", 11, "XY410AB10000"},
    // Letters count their code minus "0" (Z is 42): 9*1000 + 9*100 + 9*10 + 42 + 1 in 16 bits.
    {"VekLetterCode", station::Vek_IncreaseSerial, "XY410AB999Z", 11, "XY410AB10033"},
    // A hyphen counts -3: the widths show. VEK wraps in 16 bits, the others in 32.
    {"VekSixteenBits", station::Vek_IncreaseSerial, "XY410AB----", 11, "XY410AB62204"},
    {"FiveDigitsThirtyTwoBits", station::KoreaARVnJXnOrbanex_IncreaseSeri, "ABCDHEFX3----0", 14,
     "ABCDHEFX34294933967"},
    {"SixDigits", station::RUDENnKastemo_IncreaseSerial, "ABCDEFG-X410999999", 18, "ABCDEFG-X4101000000"},
    {"SixDigitsKastemo", station::RUDENnKastemo_IncreaseSerial, "PX000099", 8, "PX000100"},
    {"MeraxFixedR", station::Merax_IncreaseSerial, "SA031200041R", 12, "SA031200042R"},
    {"MeraxLastNotRead", station::Merax_IncreaseSerial, "SA031200041X", 12, "SA031200042R"},
    {"YabNumber", station::YAB_IncreaseSerial, "X04M567890A123M", 15, "X04M567890A124M"},
    {"YabAToC", station::YAB_IncreaseSerial, "X04M567890A999M", 15, "X04M567890C000M"},
    {"YabYToA", station::YAB_IncreaseSerial, "X04M567890Y999M", 15, "X04M567890A000M"},
    {"YabBStays", station::YAB_IncreaseSerial, "X04M567890B999M", 15, "X04M567890B000M"},
};

class Estimates : public ::testing::TestWithParam<Case> {};

// Every estimate is seen through the prompt: the new label differs from it, and Y takes it.
TEST_P(Estimates, OfTheOldLabel) {
    const Case& c = GetParam();
    JigStation b;
    std::strcpy(b.s->OldBarcode, c.old_label);
    // Equal to no estimate in the table, so the rule has to ask; the one Y queued below is the
    // answer that accepts the label.
    std::strcpy(b.s->barbuff, "NOT-THE-ESTIMATE");
    b.keyboard.type("Y");
    EXPECT_EQ(c.rule(*b.s, c.n), 1);
    EXPECT_STREQ(b.s->szCompare, c.estimate);
    std::string shown = b.row(20).substr(47), want = std::string("Estimate: ") + c.estimate;
    // Both sides lose their trailing blanks, because with an empty estimate the expected text
    // itself ends in the blank after the colon.
    shown.erase(shown.find_last_not_of(' ') + 1);
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, want);
    EXPECT_EQ(b.keyboard.taken, 1u);
}

// The row's name becomes part of the test's name, so it must be unique and hold letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(Rules, Estimates, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each rule once, for the check that does not depend on a rule's label format. A new rule belongs
// here as well as in kCases.
const Rule kRules[] = {station::Bron_IncreaseSerial,           station::New_Bron_IncreaseSerial,
                       station::MUV_IncreaseSerial,            station::KoreaARVnJXnOrbanex_IncreaseSeri,
                       station::Vek_IncreaseSerial,            station::RUDENnKastemo_IncreaseSerial,
                       station::Merax_IncreaseSerial,          station::YAB_IncreaseSerial};

TEST(Sequence, TheEstimateItselfAndARepeatPassWithoutThePrompt) {
    for (const Case& c : kCases) {
        // Without an estimate there is no new label that could match it.
        if (!*c.estimate) continue;
        // The second label is the old one scanned again, which counts as in sequence too. No key
        // is queued for either, and the count of keys taken shows that no question came.
        for (const char* label : {c.estimate, c.old_label}) {
            SCOPED_TRACE(std::string(c.name) + " " + label);
            JigStation b;
            std::strcpy(b.s->OldBarcode, c.old_label);
            std::strcpy(b.s->barbuff, label);
            EXPECT_EQ(c.rule(*b.s, c.n), 1);
            EXPECT_EQ(b.keyboard.taken, 0u);
        }
    }
}

// After a data-file load (empty OldBarcode), after a shorter old label, and with option S.
TEST(Sequence, NeverAskedWithoutAnOldLabelOfTheLengthOrWithOptionS) {
    // The first two settings leave the check on and spoil the old label. The third has a full
    // 20-character old label, so only the option can keep the rule quiet.
    struct Setting { const char* old_label; int serial_check; } const settings[] = {
        {"", 1}, {"SHORT", 1}, {"ABC123456789043QWXYZ", 0}};
    for (Rule rule : kRules) {
        for (const Setting& st : settings) {
            JigStation b;
            std::strcpy(b.s->OldBarcode, st.old_label);
            b.s->SerialNoCheck = st.serial_check;
            std::strcpy(b.s->barbuff, "ANYTHING");
            // A marker: if it survives, the rule returned before it began to build an estimate.
            std::strcpy(b.s->szCompare, "UNTOUCHED");
            EXPECT_EQ(rule(*b.s, 20), 1) << st.old_label;
            EXPECT_STREQ(b.s->szCompare, "UNTOUCHED");
            EXPECT_EQ(b.keyboard.taken, 0u);
        }
    }
}

TEST(Sequence, TheOperatorRefusesWithN) {
    JigStation b;
    std::strcpy(b.s->OldBarcode, "SA031200041R");
    std::strcpy(b.s->barbuff, "SA031200050R");
    // The estimate is SA031200042R, so 050 is out of sequence. The x is no answer and the prompt
    // goes on reading until the N, which makes the rule return 0.
    b.keyboard.type("xN");
    EXPECT_EQ(station::Merax_IncreaseSerial(*b.s, 12), 0);
    EXPECT_EQ(b.row(21).substr(47), "Current : SA031200050R");
}

}  // namespace
