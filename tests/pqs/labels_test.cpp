// PQS labels: which labels are monitor labels and which are queries, the standby wait with PQS
// labels, the PQS data box, the PO range check and the report of a good monitor.
#include <gtest/gtest.h>

#include <cstring>

#include "data/param.h"
#include "platform/keyboard.h"
#include "pqs_station.h"

namespace {

using station::Buyer;
using station_test::HostStation;
namespace keys = platform::keys;

std::vector<uint16_t> words(const std::string& text, bool enter = true) {
    return station_test::key_words(text, enter);
}

// One key run and what GetBarcode_PQSLabel must make of it. send_command is 1 in the standby,
// where labels are sent, and 0 after the start signal. Results: 1 a monitor label taken, 2 sent to
// PQS, 3 a menu command, 4 a label refused, -1 no label. Frame kinds: 0 monitor label, 1 query, 2
// PO query.
struct LabelCase {
    const char* name;
    std::vector<uint16_t> keys;
    int work_method;
    int send_command;
    int result;
    int kind;           // kind of the frame sent, -1 none
    const char* label;  // what the reader left (upper case)
};

class LabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, ClassifiedAndActedOn) {
    const LabelCase c = GetParam();
    HostStation b;
    b.s->work_method = c.work_method;
    b.keyboard.queue.assign(c.keys.begin(), c.keys.end());
    b.s->key = 33;
    EXPECT_EQ(station::GetBarcode_PQSLabel(*b.s, 24, b.s->PQS_Barcode, c.send_command), c.result);
    EXPECT_STREQ(b.s->PQS_Barcode, c.label);
    if (c.kind < 0) {
        EXPECT_EQ(b.s->Buff_Token, 0) << "nothing queued";
        EXPECT_TRUE(b.frames().empty());
    } else {
        EXPECT_EQ(b.s->S_Buff[0].opt, c.kind);
        ASSERT_EQ(b.frames().size(), 1u);
        EXPECT_EQ(b.frames()[0].text, c.label);
    }
}

// Character positions count from 0: the H of AB12H5CDEF6789 is character 4, the A of 1234567A
// character 7. Length decides too: 8 and 14 characters pass, 7 and 21 do not, which is why 1234, a
// backspace and 5678 end as the seven characters 1235678 with -1. With work_method 0 the standby
// still sends the eight-character queries but refuses, with 4, the monitor label and the
// ten-character query.
INSTANTIATE_TEST_SUITE_P(
    Labels, LabelTest,
    ::testing::Values(
        // Character 8 a capital in 14 characters (after upper-casing), character 4 "H".
        LabelCase{"HLabelInStandby", words("ab12h5cdef6789"), 3, 1, 4, -1, "AB12H5CDEF6789"},
        LabelCase{"HLabelAfterStart", words("ab12h5cdef6789"), 3, 0, 4, -1, "AB12H5CDEF6789"},
        LabelCase{"MonitorLabelSentInStandby", words("ab12c5cdef6789"), 3, 1, 2, 0, "AB12C5CDEF6789"},
        LabelCase{"MonitorLabelRefusedInStandbyReadOnly", words("AB12C5CDEF6789"), 0, 1, 4, -1, "AB12C5CDEF6789"},
        LabelCase{"MonitorLabelTakenAfterStart", words("AB12C5CDEF6789"), 0, 0, 1, -1, "AB12C5CDEF6789"},
        LabelCase{"NineAtCharacter8", words("12345678901234"), 0, 0, 1, -1, "12345678901234"},
        LabelCase{"CapitalAtCharacter7", words("1234567A"), 3, 1, 2, 0, "1234567A"},
        LabelCase{"PoQuery", words("12345678"), 0, 1, 2, 2, "12345678"},
        LabelCase{"QueryByFirstCapital", words("A2345678"), 0, 1, 2, 1, "A2345678"},
        LabelCase{"QueryByHyphen", words("12-45678"), 0, 1, 2, 1, "12-45678"},
        LabelCase{"LongQuery", words("1234567890"), 3, 1, 2, 1, "1234567890"},
        LabelCase{"LongQueryReadOnly", words("1234567890"), 0, 1, 4, -1, "1234567890"},
        LabelCase{"QueryAfterStartIsNoLabel", words("1234567890"), 0, 0, -1, -1, "1234567890"},
        LabelCase{"SevenCharactersAreNoLabel", words("1234567"), 3, 1, -1, -1, "1234567"},
        LabelCase{"TwentyOneCharactersAreNoLabel", words("123456789012345678901"), 3, 1, -1, -1,
                  "123456789012345678901"},
        LabelCase{"Menu", words("3"), 3, 1, 3, -1, "3"},
        // A question mark is accepted, a blank and control characters are not; a backspace
        // at the start does nothing.
        LabelCase{"QuestionMarkKeptBlankDropped", {keys::Backspace, 0x3920, 0x353F, 0x0231, keys::Enter}, 3, 1, -1,
                  -1, "?1"},
        LabelCase{"BackspaceTakesTheLastBack", words("1234\b5678"), 3, 1, -1, -1, "1235678"}),
    [](const auto& info) { return std::string(info.param.name); });

// A function key ends the reading even after a character was typed, and leaves its command number
// in key; a typed 3 has the same result but sets key to 0. The 33 put there first shows that key
// is really written in both cases.
TEST(GetBarcodePQSLabel, FunctionKeysAndTheMenuCommand) {
    struct Case { uint16_t key; int command; } const cases[] = {{keys::F5, 24}, {keys::F6, 4}};
    for (const Case& c : cases) {
        HostStation b;
        b.keyboard.queue = {0x0231, c.key};
        b.s->key = 33;
        EXPECT_EQ(station::GetBarcode_PQSLabel(*b.s, 24, b.s->PQS_Barcode, 1), 3);
        EXPECT_EQ(b.s->key, c.command);
    }
    HostStation b;
    b.keyboard.type("3\r");
    b.s->key = 33;
    EXPECT_EQ(station::GetBarcode_PQSLabel(*b.s, 24, b.s->PQS_Barcode, 1), 3);
    EXPECT_EQ(b.s->key, 0);
}

// The 30th character ends the reading without Enter; thirty is too long for a label, hence -1. X
// and Y must not be swallowed, as they belong to the next reader.
TEST(GetBarcodePQSLabel, ThirtyCharactersEndTheLabel) {
    HostStation b;
    b.keyboard.type(std::string(30, '1') + "XY");
    EXPECT_EQ(station::GetBarcode_PQSLabel(*b.s, 24, b.s->PQS_Barcode, 1), -1);
    EXPECT_EQ(std::string(b.s->PQS_Barcode), std::string(30, '1'));
    EXPECT_EQ(b.keyboard.queue.size(), 2u) << "the keys after the 30th stay waiting";
}

struct EnableCase {
    const station::Build* build;
    Buyer buyer;
    int flag_SN, use_pqs, enabled;
};

// kStamperBuild needs the buyer, flag_SN and Use_PQS_Count together: BRON gives 1 with both flags
// set and 0 when either is 0. kStamp440Build takes BRON and YAB with flag_SN at 0 as well. PELTRA
// and NUL are off in both, and kQcStampBuild is off even for BRON with both flags set.
TEST(EnablePQSMODEL, ByBuyerNameFlagAndRelease) {
    const EnableCase cases[] = {
        {&station::kStamperBuild, Buyer::BRON, 1, 1, 1},    {&station::kStamperBuild, Buyer::BRON, 0, 1, 0},
        {&station::kStamperBuild, Buyer::BRON, 1, 0, 0},    {&station::kStamperBuild, Buyer::BASIC, 1, 1, 0},
        {&station::kStamperBuild, Buyer::PELTRA, 1, 1, 0},  {&station::kStamperBuild, Buyer::NUL, 1, 1, 0},
        {&station::kStamperBuild, Buyer::YAB, 1, 1, 1},     {&station::kStamperBuild, Buyer::QUANDERIX, 1, 1, 1},
        {&station::kStamp440Build, Buyer::BRON, 0, 1, 1},   {&station::kStamp440Build, Buyer::PELTRA, 1, 1, 0},
        {&station::kStamp440Build, Buyer::YAB, 0, 1, 1},    {&station::kStamp440Build, Buyer::NUL, 1, 1, 0},
        {&station::kQcStampBuild, Buyer::BRON, 1, 1, 0},
    };
    for (const EnableCase& c : cases) {
        HostStation b(*c.build);
        b.buyer(c.buyer);
        b.s->flag_SN = c.flag_SN;
        b.s->Use_PQS_Count = c.use_pqs;
        EXPECT_EQ(station::Enable_PQS_MODEL(*b.s), c.enabled)
            << c.build->name << " buyer " << station::szModel(c.build->program, b.s->WhatModel) << " flag_SN "
            << c.flag_SN;
    }
    HostStation b;
    b.s->WhatModel = -1;
    EXPECT_EQ(station::Enable_PQS_MODEL(*b.s), 0);
}

// 1 is inside the range, -2 below PO_Start_No, -1 above PO_End_No, and both limits count as
// inside. A short serial is compared over its own length only: 9802 equals the beginning of both
// limits and passes, while 9901 is above 9802 and gives -1. The order is that of character codes,
// so A, which comes after 9, is over the range too.
TEST(CheckPOSerialNo, ComparesAsManyCharactersAsTheSerialHas) {
    HostStation b;
    std::strcpy(b.s->PO_Start_No, "9802000000");
    std::strcpy(b.s->PO_End_No, "9802999999");
    struct Case { const char* serial; int result; } const cases[] = {
        {"9802000000", 1}, {"9801999999", -2}, {"9803000000", -1}, {"9802999999", 1},
        {"9802", 1},       {"98020000001234", 1}, {"98", 1}, {"9901", -1}, {"A", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(station::Check_PO_SerialNo(*b.s, c.serial), c.result) << c.serial;
}

// at() takes column and row from 0 but row() counts from 1, so at(58, 18) is in row 19 and the
// counter in row(18) stands just above the box. Both boxes end in column 80: the wide one takes 22
// columns, the narrow one 18.
TEST(PQSDataDisplay, BoxWidthByTheFirstLineAndTheHighlight) {
    HostStation b;
    std::strcpy(b.s->Dis_Buff1, "12345678901234567");  // 17 characters: the wide box
    std::strcpy(b.s->Dis_Buff2, "NG");
    b.s->Token = 3;
    b.s->Buff_Token = 4;
    station::PQS_Data_Display(*b.s);
    EXPECT_EQ(b.row(18).substr(b.row(18).size() - 9), "[003/004]");
    const platform::TextScreen& scr = b.m.screen;
    EXPECT_EQ(scr.at(58, 18).ch, 0xC9) << "top left corner at column 59";
    EXPECT_EQ(scr.at(79, 18).ch, 0xBB);
    EXPECT_EQ(b.row(20).substr(b.row(20).find("║")), "║  PQS DATA DISPLAY  ║");
    EXPECT_EQ(scr.at(58, 20).ch, 0xCC);
    EXPECT_EQ(scr.at(58, 23).ch, 0xC8);
    EXPECT_EQ(scr.at(59, 21).ch, '1') << "first line from column 60";
    EXPECT_EQ(scr.at(59, 21).attr, 0x07);
    EXPECT_EQ(scr.at(59, 22).ch, 'N');

    std::strcpy(b.s->Dis_Buff1, "1234567890123456");  // 16: the narrow box
    // The highlight needs this flag as well as a second line that is not OK: the NG drawn above,
    // before it was set, left the first line at 0x07. OK PASS below passes too, so the verdict
    // need not be exactly OK.
    b.s->PQS_ResultOk = 1;
    station::PQS_Data_Display(*b.s);
    EXPECT_EQ(scr.at(62, 18).ch, 0xC9) << "top left corner at column 63";
    EXPECT_EQ(b.row(20).substr(b.row(20).rfind("║PQS")), "║PQS DATA DISPLAY║");
    EXPECT_EQ(scr.at(63, 21).ch, '1');
    EXPECT_EQ(scr.at(63, 21).attr, 0x2E) << "a verdict that is not OK stands out";
    EXPECT_EQ(scr.at(63, 22).attr, 0x2E);

    std::strcpy(b.s->Dis_Buff2, "OK PASS");
    station::PQS_Data_Display(*b.s);
    EXPECT_EQ(scr.at(63, 22).attr, 0x07);

    HostStation off;
    off.s->Use_PQS_Count = 0;
    station::PQS_Data_Display(*off.s);
    EXPECT_EQ(off.screen().find("PQS"), std::string::npos);
}

// The standby wait with PQS labels: a query is sent and the wait goes on; the start signal
// asks for the monitor's PQS label, and a refused one asks again.
TEST(StandbyWithPqsLabels, QueryInTheStandbyThenThePqsLabelAfterTheStart) {
    HostStation b;
    b.s->work_method = 0;
    b.keyboard.type("12345678\r");
    // These actions run while the standby call below is waiting, at times counted from now; the
    // start comes two seconds in, after the query has had time to go out.
    b.at(b.now_ms() + 2000, [&] { b.jig.press("start"); });
    b.at(b.now_ms() + 2200, [&] {
        EXPECT_NE(b.row(2).find("Wait to PQS label..."), std::string::npos) << b.row(2);
        b.keyboard.type("AB12H5CDEF6789\r");  // refused: asked again
    });
    b.at(b.now_ms() + 2600, [&] {
        EXPECT_NE(b.row(2).find("Wait to PQS label..."), std::string::npos) << b.row(2);
        b.keyboard.type("AB12C5CDEF6789\r");
    });
    EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0), 1);
    EXPECT_STREQ(b.s->PQS_Barcode, "AB12C5CDEF6789");
    // The monitor label taken after the start is only kept in PQS_Barcode; the host has received
    // nothing but the query.
    EXPECT_EQ(b.texts(), (std::vector<std::string>{"12345678"}));
    EXPECT_NE(b.screen().find("PQS DATA DISPLAY"), std::string::npos) << b.screen();
    EXPECT_NE(b.screen().find("9802999999"), std::string::npos) << "the PO range in the box";
}

TEST(StandbyWithPqsLabels, MenuCommandAndNotALabel) {
    {
        // Not a label: the keyboard is flushed and the standby goes on.
        HostStation b;
        // 77 has two characters and is no label; the keys typed behind it would be read as the
        // next one if the flush left them.
        b.keyboard.type("77\rkeys typed ahead");
        b.at(b.now_ms() + 100, [&] {
            EXPECT_TRUE(b.keyboard.queue.empty());
            b.keyboard.type("3\r");
        });
        EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0), 3);
        EXPECT_EQ(b.s->key, 0);
    }
    {
        // After the start a query is not a label: the wait ends with -1 for the main loop.
        HostStation b;
        // The press comes before the call, so the standby moves on to ask for the label, and there
        // the ten-digit query is not accepted.
        b.jig.press("start");
        b.at(b.now_ms() + 100, [&] { b.keyboard.type("1234567890\r"); });
        EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0), -1);
    }
    {
        // Without PQS labels for the model the start begins the cycle at once.
        HostStation b;
        // BASIC has PQS labels off, so no label is typed here: a wait for one would never be met.
        b.buyer(Buyer::BASIC);
        b.jig.press("start");
        EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0), 1);
    }
}

// --- the report of a good monitor ---

void muv_monitor(HostStation& b) {
    // The values let each part of the result be traced. Bytes 15 down to 12 read A, 12, 34, 56,
    // which gives the ID text A123456. The set serial number is SA, then 8 for the year, 07 for
    // the week and the last four digits 3456: SA8073456, inside the PO range set here.
    b.s->work_method = 3;
    b.buyer(Buyer::MUV);
    b.s->data[16] = 7;   // week 7
    b.s->data[17] = 8;   // 1998
    const int16_t serial[4] = {0x56, 0x34, 0x12, 'A'};  // bytes 12 to 15 as read back
    for (int i = 0; i < 4; ++i) b.s->tmp_data[12 + i] = serial[i];
    std::strcpy(b.s->PQS_Barcode, "AB12C5CDEF6789");
    std::strcpy(b.s->szSetSerialNo, "MUV-SET-1");
    std::strcpy(b.s->PO_Start_No, "SA8000000");
    std::strcpy(b.s->PO_End_No, "SA8999999");
}

TEST(PqsGoodReport, MuvCompositionInAutoVerify) {
    HostStation b;
    muv_monitor(b);
    char line[64];
    // The report sends the PQS label first and the set serial number second, and writes the ID
    // text with a blank after it into line. For this buyer MUV-SET-1 itself is not sent.
    station::PQS_Good_Report(*b.s, line, sizeof line);
    EXPECT_STREQ(line, "A123456 ");
    EXPECT_EQ(b.texts(), (std::vector<std::string>{"AB12C5CDEF6789", "SA8073456"}));
    for (const auto& f : b.frames()) EXPECT_TRUE(f.valid) << f.problem;
    EXPECT_STREQ(b.s->szSetSerialNo, "") << "emptied after the report";
}

TEST(PqsGoodReport, OutsideThePoRangeTheOperatorMustLookAndItIsStillReported) {
    HostStation b;
    muv_monitor(b);
    // SA8073456 is below SA9000000, which makes it PO Under. Its 8 comes from the year in the data
    // and not from the PO number, or it would be a 9 here.
    std::strcpy(b.s->PO_Start_No, "SA9000000");
    std::strcpy(b.s->PO_End_No, "SA9999999");
    bool warned = false;
    // warned makes this answer only once. n and x must be read and passed over before y goes on,
    // which the empty queue afterwards shows.
    b.keyboard.on_poll = [&] {
        if (!warned && b.screen().find("A check ? (press 'Y' key)") != std::string::npos) {
            warned = true;
            EXPECT_NE(b.screen().find("!!! Check SERIAL NO : PO Under.."), std::string::npos) << b.screen();
            EXPECT_NE(b.row(19).find("PO_START(SA9000000) END(SA9999999)"), std::string::npos) << b.row(19);
            EXPECT_EQ(b.m.screen.at(17, 18).attr, 0x74);
            EXPECT_NE(b.row(20).find("Compare 'Label Rating S/N' and SA8073456"), std::string::npos) << b.row(20);
            b.keyboard.type("nxy");  // only Y goes on
        }
    };
    char line[64];
    station::PQS_Good_Report(*b.s, line, sizeof line);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(b.keyboard.queue.empty());
    EXPECT_EQ(b.texts(), (std::vector<std::string>{"AB12C5CDEF6789", "SA8073456"}));

    // Over the range; and with the check switched off no warning at all.
    HostStation over;
    muv_monitor(over);
    // Start and end are now both SA8000000, so SA8073456 is over the range; the y is typed ahead
    // to answer the question.
    std::strcpy(over.s->PO_End_No, "SA8000000");
    over.keyboard.type("y");
    station::PQS_Good_Report(*over.s, line, sizeof line);
    EXPECT_NE(over.screen().find("!!! Check SERIAL NO : PO Over .."), std::string::npos) << over.screen();

    HostStation unchecked;
    muv_monitor(unchecked);
    // The serial number is over the range again but no key is given: with the check off the report
    // must not wait for one, and both texts are still sent.
    unchecked.s->PO_SerialNoCheck = 0;
    std::strcpy(unchecked.s->PO_End_No, "SA8000000");
    station::PQS_Good_Report(*unchecked.s, line, sizeof line);
    EXPECT_EQ(unchecked.screen().find("PO Over"), std::string::npos);
    EXPECT_EQ(unchecked.texts().size(), 2u);
}

TEST(PqsGoodReport, ReadOnlyReportsTheRatingLabelAsItIs) {
    HostStation b;
    b.s->work_method = 0;
    std::strcpy(b.s->PQS_Barcode, "AB12C5CDEF6789");
    std::strcpy(b.s->szSetSerialNo, "RATING123");
    char line[64];
    station::PQS_Good_Report(*b.s, line, sizeof line);
    EXPECT_STREQ(line, "RATING123 ");
    EXPECT_EQ(b.texts(), (std::vector<std::string>{"AB12C5CDEF6789", "RATING123"}));

    // Shorter than five characters: only the PQS label is reported.
    HostStation shorter;
    shorter.s->work_method = 0;
    std::strcpy(shorter.s->PQS_Barcode, "AB12C5CDEF6789");
    std::strcpy(shorter.s->szSetSerialNo, "1234");
    station::PQS_Good_Report(*shorter.s, line, sizeof line);
    EXPECT_STREQ(line, "1234 ");
    EXPECT_EQ(shorter.texts(), (std::vector<std::string>{"AB12C5CDEF6789"}));
}

// S goes into szSetSerialNo and po into PO_Start_No; composed is the text expected for the second
// frame, shown the text in line without its closing blank. The two differ for RUDEN, which shows S
// alone.
struct ComposeCase {
    const char* name;
    Buyer buyer;
    const char* S;
    const char* po;
    const char* composed;
    const char* shown;
};

class CompositionTest : public ::testing::TestWithParam<ComposeCase> {};

// Compositions by buyer (R, the ID serial number's text, is "WXYZ" for the buyers that show
// the four bytes as characters). Stored texts never run past their buffers.
TEST_P(CompositionTest, SetSerialNumberByBuyer) {
    const ComposeCase c = GetParam();
    HostStation b;
    b.s->work_method = 3;
    b.s->PO_SerialNoCheck = 0;
    b.buyer(c.buyer);
    b.s->data[16] = 7;
    b.s->data[17] = 8;
    // Stored last character first: read from byte 15 down to 12 they give WXYZ.
    const int16_t serial[4] = {'Z', 'Y', 'X', 'W'};
    for (int i = 0; i < 4; ++i) b.s->tmp_data[12 + i] = serial[i];
    std::strcpy(b.s->PQS_Barcode, "AB12C5CDEF6789");
    std::strcpy(b.s->szSetSerialNo, c.S);
    std::strcpy(b.s->PO_Start_No, c.po);
    b.host("silent on");  // what was composed stays in the ring to be looked at
    char line[64];
    station::PQS_Good_Report(*b.s, line, sizeof line);
    EXPECT_EQ(std::string(line), std::string(c.shown) + " ");
    // Slot 0 holds the PQS label, so the set serial number is in slot 1. A frame has 8 bytes
    // before the text and 18 after it, 26 in all: one of 31 bytes carries 5 characters. A length
    // of 26 or less gives an empty text and not a negative count.
    const station::ss& frame = b.s->S_Buff[1];
    const std::string sent(reinterpret_cast<const char*>(frame.data) + 8, frame.len > 26 ? frame.len - 26 : 0);
    if (std::strlen(c.composed) <= 21) EXPECT_EQ(sent, c.composed);
    else EXPECT_STREQ(b.s->Dis_Buff2, "Too long for PQS");
}

// BRON_K puts the ID text before S and cuts at 14 characters: WXYZ and ten of S. BRON_New takes 16
// characters of po and the ID text, without S. GALVORINE takes six of po and nine of S. RUDEN
// takes po up to the hyphen in eighth place, or nine characters in the cases without one, then S:
// 9 + 21 characters fill the 30. YAB puts the ID text after the sixth character of S and keeps 15
// in all, so the L is lost. BRON sends S alone.
INSTANTIATE_TEST_SUITE_P(
    Buyers, CompositionTest,
    ::testing::Values(
        ComposeCase{"BronKRThenS", Buyer::BRON_K, "SET1234567890", "PO", "WXYZSET1234567", "WXYZSET1234567"},
        ComposeCase{"BronNew", Buyer::BRON_New, "SET12", "12345678901234567890", "1234567890123456WXYZ",
                    "1234567890123456WXYZ"},
        ComposeCase{"Galvorine", Buyer::GALVORINE, "SET1234567890", "PO1234567", "PO1234SET123456", "PO1234SET123456"},
        ComposeCase{"RudenShowsS", Buyer::RUDEN, "SET12", "1234567-90", "1234567-SET12", "SET12"},
        ComposeCase{"RudenNinth", Buyer::RUDEN, "SET12", "123456789", "123456789SET12", "SET12"},
        // Not cut: a long S still ends at the buffer's 30 characters, and is too long to send.
        ComposeCase{"RudenLongS", Buyer::RUDEN, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "123456789",
                    "123456789ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
        ComposeCase{"YabSplitsS", Buyer::YAB, "ABCDEFGHIJKL", "PO", "ABCDEFWXYZGHIJK", "ABCDEFWXYZGHIJK"},
        ComposeCase{"OtherBuyerS", Buyer::BRON, "SET12", "PO", "SET12", "SET12"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
