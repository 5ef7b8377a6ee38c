// The loading dialogue and the date entry, answered by a script as an operator would.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "data/loaddata.h"
#include "harness.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the whole dialogue from the examples folder.
class InExamples : public ::testing::Test {
protected:
    // The scripts type bare file names, so the examples folder has to be the current directory
    // before Load_File runs. The old directory is kept for TearDown, because the current directory
    // belongs to the whole process and would carry over into later tests.
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(datatest::examples_dir());
    }
    void TearDown() override { std::filesystem::current_path(old_); }
    std::filesystem::path old_;
};

// Compares a loaded buffer with its example file, allowing for what the date entry changes. Byte
// 127 is left out of the byte comparison because a new week and year need a new checksum; the sums
// below cover it instead. A failed ASSERT leaves just this helper, and the calling test goes on.
void expect_file_with_date(const station::EdidBuffer& b, const char* file, int week, int year) {
    const std::vector<uint8_t> f = datatest::read_hex_file(datatest::examples_dir() / file);
    ASSERT_EQ(f.size(), 128u);
    for (int k = 0; k < 127; ++k) {
        // Byte 16 holds the week and byte 17 the year counted from 1990, so 2004 is expected as
        // 14.
        const int want = k == 16 ? week : k == 17 ? year : f[k];
        ASSERT_EQ(b[k], want) << file << " byte " << k;
    }
    int sum = 0;
    for (int k = 0; k < 128; ++k) sum += b[k];
    EXPECT_EQ(sum % 256, 0) << file << " base block checksum";
    // The file ends at byte 127, yet the upper half of the buffer has to sum to zero as well.
    sum = 0;
    for (int k = 128; k < 256; ++k) sum += b[k];
    EXPECT_EQ(sum % 256, 0) << file << " extension block checksum";
}

// Follows one complete load: analog name, date, port choice 3, digital name. Choice 3 is what
// brings up the second name prompt, and both buffers must then carry the same date.
TEST_F(InExamples, DualInputPairThroughTheWholeDialogue) {
    datatest::Harness h({"wait 10", "type dual_a.hex", "enter", "type y",
                         "wait 10", "type 20040301", "type y",
                         "type 3", "type dual_d.hex", "enter", "type y",
                         // then F6's date screen shows both names
                         "wait 10", "expect-row 11 Loaded file for analog: dual_a.hex",
                         "expect-row 12 Loaded file for digital: dual_d.hex", "key Esc"});
    station::Station& s = *h.s;
    ASSERT_EQ(station::Load_File(s), 1);
    expect_file_with_date(s.data, "dual_a.hex", 10, 14);
    expect_file_with_date(s.data2, "dual_d.hex", 10, 14);
    EXPECT_EQ(s.max_byte1, 128);
    EXPECT_EQ(s.max_byte2, 128);
    EXPECT_EQ(s.nUseJigPortNo, 3);
    EXPECT_EQ(s.analog_digital, 0);
    EXPECT_STREQ(s.szDataFileName, "dual_a.hex");
    EXPECT_STREQ(s.szDataFileName2, "dual_d.hex");
    EXPECT_EQ(s.WhatModel, 22);  // ORBANEX
    EXPECT_EQ(s.EepromSave_FG, 0xA0);
    EXPECT_EQ(s.McuSave_FG, 0xAF);
    EXPECT_EQ(s.flag_SN, 1);
    EXPECT_EQ(s.di_year, 14);
    EXPECT_EQ(s.Dmonth, 3);
    EXPECT_EQ(s.di_day, 1);
    EXPECT_EQ(s.tno, 4);  // the serial-number descriptor
    // Uses up the rest of the script: the date screen shows both names, then Esc ends it with 0.
    // The rows are checked by the script itself, so they have to be reached in this order.
    EXPECT_EQ(station::Week_Input(s), 0);
}

TEST_F(InExamples, OverlongNamesAreRefusedAndNeverOverrunTheField) {
    // The 13-letter name and the 100 letters are both refused after Y, and the dialogue starts
    // over each time. The third name is cut to its first word. At the question k is ignored and a
    // capital Y accepted; at the port choice 5 is ignored and 2 is stored as port number 1.
    datatest::Harness h({"wait 10", "type ABCDEFGHIJKLM", "enter", "type y",
                         "wait 10", "peek", "type " + std::string(100, 'x'), "enter", "type y",
                         "wait 10", "type  eeprom.hex  trailing words", "enter", "type k", "type Y",
                         "wait 10", "type 20010101", "type y", "type 5", "type 2"});
    station::Station& s = *h.s;
    // A leftover digital name from an earlier load, so that the test can tell a field that was
    // cleared from one that was empty all along.
    std::strcpy(s.szDataFileName2, "old.hex");
    bool peeked = false;
    // Runs inside Load_File, between the first refusal and the second name. The flag is needed
    // because checks in a callback that is not called would pass unnoticed.
    h.on_peek = [&] {
        peeked = true;
        EXPECT_STREQ(s.szDataFileName, "ABCDEFGHIJKLM");  // refused, though the field holds it
        EXPECT_STREQ(s.szDataFileName2, "old.hex");
        EXPECT_NE(h.screen().find("Load file for analog :"), std::string::npos) << "the dialogue starts again";
    };
    ASSERT_EQ(station::Load_File(s), 1);
    EXPECT_TRUE(peeked);
    EXPECT_STREQ(s.szDataFileName, "eeprom.hex");
    EXPECT_STREQ(s.szDataFileName2, "") << "port 2 forgets the digital file";
    EXPECT_EQ(s.nUseJigPortNo, 1);
    EXPECT_EQ(s.data[16], 1);
    EXPECT_EQ(s.data[17], 11);
}

TEST(LoadFileNames, TwelveCharactersAreTakenThirteenRefused) {
    datatest::ScratchDir dir;
    auto copy = [&](const char* example, const char* as) {
        std::ifstream in(datatest::examples_dir() / example, std::ios::binary);
        dir.write(as, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    };
    // A 13-character name would be opened cut to the field's 12 characters: no such file.
    copy("dual_a.hex", "analog12.hex");
    copy("dual_d.hex", "digital1.hex");
    // Both limits are tried at the 12/13 boundary: analog123.hex and digital12.hex have 13
    // characters, analog12.hex and digital1.hex have 12. A refused analog name is followed by Y in
    // the script, a refused digital name is not. The waits of 2000 let the refusal pass before the
    // next name is typed.
    datatest::Harness h({"wait 10", "type analog123.hex", "enter", "type y",
                         "wait 2000", "type analog12.hex", "enter", "type y",
                         "wait 10", "type 20040301", "type y", "type 3",
                         "type digital12.hex", "enter",
                         "wait 2000", "type digital1.hex", "enter", "type y"});
    station::Station& s = *h.s;
    ASSERT_EQ(station::Load_File(s), 1);
    EXPECT_STREQ(s.szDataFileName, "analog12.hex");
    EXPECT_STREQ(s.szDataFileName2, "digital1.hex");
    EXPECT_EQ(s.nUseJigPortNo, 3);
    // Bit 7 of EDID byte 20 marks a digital input, so 0x80 shows that the second file went into
    // data2.
    EXPECT_EQ(s.data2[20], 0x80);  // the digital EDID
}

TEST_F(InExamples, DigitalNameSameAsAnalogRejectedThenRetyped) {
    // Takes the digital prompt through each way of asking again before a name is accepted: the
    // analog name repeated, N at the question (after an ignored q), and a 16-letter name. The
    // analog file and the date are not asked for a second time.
    datatest::Harness h({"wait 10", "type dual_a.hex", "enter", "type y",
                         "wait 10", "type 20040301", "type y", "type 3",
                         "type dual_a.hex", "enter",
                         "expect-row 15                     Warning : Analog and Digital file names are the same...",
                         "expect-row 16                               Any key press to re-load for digital file...",
                         "key Space",
                         "type dual_d.hex", "enter", "type q", "type n",
                         "wait 10", "type ABCDEFGHIJKLMNOP", "enter",
                         "wait 10", "type dual_d.hex", "enter", "type y"});
    station::Station& s = *h.s;
    ASSERT_EQ(station::Load_File(s), 1);
    EXPECT_STREQ(s.szDataFileName2, "dual_d.hex");
    EXPECT_EQ(s.nUseJigPortNo, 3);
    EXPECT_EQ(s.data2[20], 0x80);  // the digital EDID
}

TEST_F(InExamples, NoPortChoiceForMcuAndColourModels) {
    for (const char* file : {"mcu.hex", "both.hex", "colour.hex"}) {
        // The script stops after the date on purpose. If the dialogue asked for a port, it would
        // run out of keys and throw ScriptFinished, so a return value of 1 also proves that the
        // question was not put.
        datatest::Harness h({"wait 10", std::string("type ") + file, "enter", "type y",
                             "wait 10", "type 20040301", "type y"});
        ASSERT_EQ(station::Load_File(*h.s), 1) << file;
        EXPECT_EQ(h.s->nUseJigPortNo, 0) << file;
    }
}

// Each script fails at a later stage than a simple refusal would show: at opening the file, at the
// date, and after the analog file and date were already accepted. The last case needs the most
// undone, since a whole file has been taken by then.
TEST_F(InExamples, FailuresLeaveTheNamesAndTheLotAsTheyWere) {
    struct Case { const char* what; Lines script; };
    const Case cases[] = {
        {"missing file", {"wait 10", "type nothere.hex", "enter", "type y"}},
        {"Esc at the date", {"wait 10", "type dual_a.hex", "enter", "type y", "wait 10", "type 20", "key Esc"}},
        {"missing digital file", {"wait 10", "type dual_a.hex", "enter", "type y", "wait 10", "type 20040301",
                                  "type y", "type 3", "type nothere.hex", "enter", "type y"}},
    };
    for (const Case& c : cases) {
        datatest::Harness h(c.script);
        std::strcpy(h.s->szDataFileName, "old.hex");
        std::strcpy(h.s->szDataFileName2, "old2.hex");
        // A successful load of dual_a.hex sets EepromSave_FG to 0xA0, so 0xAF still being there
        // afterwards shows that no model lookup was kept. The byte values below serve the same
        // purpose for the buffer.
        h.s->EepromSave_FG = h.s->McuSave_FG = 0xAF;
        h.s->data[8] = 0x12;
        h.s->data[16] = 7;
        EXPECT_EQ(station::Load_File(*h.s), -1) << c.what;
        EXPECT_STREQ(h.s->szDataFileName, "old.hex") << c.what;
        EXPECT_STREQ(h.s->szDataFileName2, "old2.hex") << c.what;
        // Nothing of the new file stays behind: no model, none of its bytes, no date.
        EXPECT_EQ(h.s->EepromSave_FG, 0xAF) << c.what;
        EXPECT_EQ(h.s->McuSave_FG, 0xAF) << c.what;
        EXPECT_EQ(h.s->data[8], 0x12) << c.what;
        EXPECT_EQ(h.s->data[16], 7) << c.what;
    }
}

// The name prompt (F5) has no key of its own to leave it: Esc and an empty Enter are not
// taken, N asks again. It is left through a name and Y: a name that cannot be opened, or Esc
// at the date that follows, goes back with the lot as it was (above).
TEST_F(InExamples, TheNamePromptIsLeftOnlyThroughANameAndYes) {
    struct Case { Lines script; const char* name_row; const char* question_row; } const cases[] = {
        // Esc and an empty Enter are not taken; n is the first letter of a name.
        {{"wait 10", "key Esc", "enter", "type n", "wait 10", "peek"}, "Load file for analog : n", ""},
        // N at the question asks for the name again.
        {{"wait 10", "type basic.hex", "enter", "type n", "wait 10", "peek"}, "Load file for analog :", ""},
        // The question takes Y or N only.
        {{"wait 10", "type basic.hex", "enter", "key Esc", "enter", "wait 10", "peek"},
         "Load file for analog : basic.hex", "A correct DDC file ? (Y/N)"},
    };
    for (const Case& c : cases) {
        datatest::Harness h(c.script);
        h.s->data[8] = 0x12;
        // The starting text matches no expected row, so a script that ends before its peek fails
        // the comparison.
        std::string name_row = "(not looked at)", question_row;
        h.on_peek = [&] {
            name_row = h.row(11);
            question_row = h.row(15);
        };
        // Running out of script while the dialogue still waits for a key is the expected end here.
        // A normal return would mean that one of the keys had left the prompt.
        EXPECT_THROW(station::Load_File(*h.s), platform::ScriptFinished) << c.name_row;
        EXPECT_EQ(name_row, std::string(20, ' ') + c.name_row);
        // A blank row reads back as an empty string, without the 20 leading blanks, so the indent
        // is added just when a question is expected.
        EXPECT_EQ(question_row, *c.question_row ? std::string(20, ' ') + c.question_row : "");
        EXPECT_EQ(h.s->data[8], 0x12) << "nothing was read";
    }
}

TEST(LoadFile, TheNameRowShowsTheFileThatIsOpened) {
    // Only the first word of a typed name counts: the row shows that word and nothing else.
    datatest::ScratchDir dir;
    std::ifstream basic(datatest::examples_dir() / "basic.hex"), other(datatest::examples_dir() / "eeprom.hex");
    dir.write("myfile.hex", std::string((std::istreambuf_iterator<char>(basic)), std::istreambuf_iterator<char>()));
    dir.write("my", std::string((std::istreambuf_iterator<char>(other)), std::istreambuf_iterator<char>()));
    // The two source files differ in byte 8, which tells which of them was opened even if the name
    // on the screen were right by accident.
    struct Case {
        std::vector<std::string> typing;
        const char* opened;
        int16_t mfr_high;  // byte 8 of the file that was read: 0x44 basic.hex (QBS), 0x46 eeprom.hex (QTB)
    } cases[] = {
        {{"type my file.hex"}, "my", 0x46},
        {{"type    myfile.hex "}, "myfile.hex", 0x44},
        {{"type my file", "key Backspace", "type yfile.hex"}, "myfile.hex", 0x44},
    };
    // In the third case the blank ends the word, so " file" is not kept and the field holds "my".
    // Backspace then takes the y, and "yfile.hex" completes "myfile.hex". The peek comes before
    // Enter, so the row is checked while the name is still being edited.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        std::vector<std::string> lines = {"wait 10"};
        lines.insert(lines.end(), c.typing.begin(), c.typing.end());
        for (const char* l : {"peek", "enter", "type y", "wait 10", "type 20040301", "type y", "type 1"})
            lines.push_back(l);
        datatest::Harness h(lines);
        std::string row;
        h.on_peek = [&] { row = h.row(11); };
        ASSERT_EQ(station::Load_File(*h.s), 1);
        EXPECT_EQ(row, std::string("                    Load file for analog : ") + c.opened);
        EXPECT_STREQ(h.s->szDataFileName, c.opened);
        EXPECT_EQ(h.s->data[8], c.mfr_high);
    }
}

TEST(LoadFile, ACutShortFileIsRefusedAndNothingIsLoaded) {
    // The first 100 characters of an example file: loaded, it would reach the monitor with
    // zeros for its descriptors and a checksum made to fit.
    datatest::ScratchDir dir;
    std::ifstream in(datatest::examples_dir() / "basic.hex");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dir.write("trunc.hex", text.substr(0, 100));
    datatest::Harness h({"wait 10", "type trunc.hex", "enter", "type y"});
    // The message is gone from the screen by the time Load_File returns, so the rows have to be
    // collected while the program waits.
    datatest::RowRecorder row23(23);
    h.m.front = &row23;
    station::Station& s = *h.s;
    // A copy of all 256 entries, since a partly read file could have changed any of them and not
    // just the header.
    const std::vector<int16_t> before(std::begin(s.data), std::end(s.data));
    EXPECT_EQ(station::Load_File(s), -1);
    EXPECT_STREQ(s.szDataFileName, "");
    EXPECT_NE(s.EepromSave_FG, 0xA0) << "no model looked up";
    EXPECT_NE(s.McuSave_FG, 0xA0);
    EXPECT_EQ(std::vector<int16_t>(std::begin(s.data), std::end(s.data)), before);
    ASSERT_FALSE(row23.shown.empty());
    EXPECT_NE(row23.shown[0].find("Too short: 100 of 256 digits"), std::string::npos) << row23.shown[0];
}

// With the first build, a file with the hyphen gives label 1 and one without it gives 2. The other
// two builds leave the label at 0 even for the hyphen file.
TEST_F(InExamples, ZelLabelFormFollowsTheHyphenInRelease445Only) {
    struct Case { const char* file; const station::Build* build; int label; };
    const Case cases[] = {{"zel_hy.hex", &station::kStamperBuild, 1},
                          {"zel.hex", &station::kStamperBuild, 2},
                          {"zel_hy.hex", &station::kStamp440Build, 0},
                          {"zel_hy.hex", &station::kQcStampBuild, 0}};
    for (const Case& c : cases) {
        // Release 4.40 asks for the MORVAT read-back wait of an EEPROM-only model.
        std::vector<std::string> lines = {"wait 10", std::string("type ") + c.file, "enter", "type y"};
        // Label 0 stands in for the build here: the two rows that expect it are the ones whose
        // build puts the extra question, which has to be answered before the date.
        if (c.label == 0) lines.push_back("type 1");
        for (const char* l : {"wait 10", "type 20040301", "type y", "type 1"}) lines.push_back(l);
        datatest::Harness h(lines, *c.build);
        ASSERT_EQ(station::Load_File(*h.s), 1) << c.file;
        EXPECT_EQ(h.s->ZEL_label, c.label) << c.file << " " << c.build->name;
    }
}

// --- the date entry ---

class Dated : public ::testing::Test {
protected:
    // The date entry will not start while szDataFileName is empty. Any name will do, as the file
    // itself is not opened again.
    static void loaded(station::Station& s) { std::strcpy(s.szDataFileName, "a.hex"); }
};

TEST_F(Dated, WeekNumbers) {
    struct Case { int year, month, day, week; };
    // Weeks start on Sunday, and days before the first Sunday form week 0 when the year starts on
    // a Friday or Saturday. 2000/1/1 is a Saturday and gives 0, the next day 1. For 2004/3/1, day
    // 61 of a year that starts on Thursday (4), 61 + 4 = 65 lies in the tenth group of seven, so
    // week 10.
    const Case cases[] = {{2001, 1, 1, 1},  {2000, 1, 1, 0},  {2000, 1, 2, 1}, {2000, 12, 31, 53},
                          {1999, 12, 31, 52}, {2004, 3, 1, 10}, {2004, 3, 8, 11}, {1993, 1, 1, 0},
                          // Leap years count the leap day from March on. The last day of a
                          // February week (1992 by the rule's first weekday, which is a day
                          // late before 1993) moves into the next week if it is counted from
                          // February; the first Sunday of March starts a week only with it.
                          // Worked out by hand from the rule.
                          {1992, 2, 7, 6}, {1996, 2, 3, 5}, {2000, 2, 26, 8}, {2004, 2, 28, 9}, {2076, 2, 29, 9},
                          {2004, 2, 29, 10}, {2004, 3, 7, 11}, {2008, 3, 2, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(station::Week_Of(c.year - 1990, c.month, c.day), c.week) << c.year << "/" << c.month << "/" << c.day;
}

TEST_F(Dated, WeekRuleCountsInSixteenBits) {
    // Y * 365 no longer fits in 16 bits from Y = 90: the week is what 16-bit counting gives.
    const int16_t d = static_cast<int16_t>(static_cast<int16_t>(static_cast<int16_t>(100 * 365) + 24) + 2) % 7;
    // The negative weekday wraps again: 1 - 2 is 65535 as an unsigned value, and 65535 / 7 + 1
    // makes the expected week 9363.
    const uint16_t t = static_cast<uint16_t>(1 + d);
    int week = t / 7 + 1 - (t % 7 == 0) - (d == 5 || d == 6);
    EXPECT_EQ(station::Week_Of(100, 1, 1), week);
    EXPECT_NE(d, 2) << "the case must show the wrap (2090-01-01 is a Sunday)";
}

TEST_F(Dated, EchoSlashesAndOrdinalForms) {
    struct Case { const char* typed; const char* shown; int week; };
    // The list covers the ordinal endings: 11, 12 and 13 take "th" although they end in 1, 2 and
    // 3, while 21, 22 and 53 follow their last digit. Week 0 is shown as "0th".
    const Case cases[] = {
        {"20000101", "YEAR/MONTH/DAY : 2000/01/01 (0th OF 2000)", 0},
        {"20010101", "YEAR/MONTH/DAY : 2001/01/01 (1st OF 2001)", 1},
        {"20040108", "YEAR/MONTH/DAY : 2004/01/08 (2nd OF 2004)", 2},
        {"20040115", "YEAR/MONTH/DAY : 2004/01/15 (3rd OF 2004)", 3},
        {"20040308", "YEAR/MONTH/DAY : 2004/03/08 (11th OF 2004)", 11},
        {"20040315", "YEAR/MONTH/DAY : 2004/03/15 (12th OF 2004)", 12},
        {"20040322", "YEAR/MONTH/DAY : 2004/03/22 (13th OF 2004)", 13},
        {"20040520", "YEAR/MONTH/DAY : 2004/05/20 (21st OF 2004)", 21},
        {"20040527", "YEAR/MONTH/DAY : 2004/05/27 (22nd OF 2004)", 22},
        {"20030228", "YEAR/MONTH/DAY : 2003/02/28 (9th OF 2003)", 9},  // the last day of a common February
        {"20001231", "YEAR/MONTH/DAY : 2000/12/31 (53rd OF 2000)", 53},
    };
    for (const Case& c : cases) {
        // The x before the digits and the hyphen after them must be ignored, and the slashes come
        // from the program. Both rows are checked before Y is typed, while the question is still
        // open.
        datatest::Harness h({"wait 10", "type x" + std::string(c.typed) + "-", "expect-row 13 " + std::string(c.shown),
                             "expect-row 15                     A correct week ? (Y/N)", "type y"});
        loaded(*h.s);
        ASSERT_EQ(station::Week_Input(*h.s), 1) << c.typed;
        EXPECT_EQ(h.s->data[16], c.week) << c.typed;
        EXPECT_EQ(h.s->data2[16], c.week) << c.typed;
    }
}

TEST_F(Dated, BackspaceTakesThePreviousDigitAgain) {
    // The first Backspace has nothing to delete and must do no harm. After 20021 the next two
    // remove the 1 and then the 2 across the displayed slash, leaving 200, so the 1 and 0101 that
    // follow give 2001/01/01.
    datatest::Harness h({"wait 10", "key Backspace", "type 20021", "key Backspace", "key Backspace", "type 1",
                         "type 0101", "expect-row 13 YEAR/MONTH/DAY : 2001/01/01 (1st OF 2001)", "type y"});
    loaded(*h.s);
    ASSERT_EQ(station::Week_Input(*h.s), 1);
    EXPECT_EQ(h.s->data[17], 11);
    EXPECT_EQ(h.s->di_year, 11);
    EXPECT_EQ(h.s->di_month, 1);
    EXPECT_EQ(h.s->Dmonth, 1);
    EXPECT_EQ(h.s->di_day, 1);
}

TEST_F(Dated, EscAfterTheYearOrADeclinedWeekStoresNothing) {
    // Esc abandons the whole entry: neither the year typed before it nor a date declined with
    // N is kept.
    for (const Lines& typed : {Lines{"wait 10", "type 2001", "key Esc"},
                               Lines{"wait 10", "type 20010101", "type n", "wait 10", "key Esc"}}) {
        datatest::Harness h(typed);
        loaded(*h.s);
        // The preset values differ from what 2001/01/01 would store (week 1, year 11), so any
        // early write shows up. Both buffers are set because the date goes into both.
        h.s->data[16] = h.s->data2[16] = 33;
        h.s->data[17] = h.s->data2[17] = 14;
        h.s->di_year = 14;
        EXPECT_EQ(station::Week_Input(*h.s), 0);
        EXPECT_EQ(h.s->data[17], 14);
        EXPECT_EQ(h.s->data2[17], 14);
        EXPECT_EQ(h.s->data[16], 33);
        EXPECT_EQ(h.s->data2[16], 33);
        EXPECT_EQ(h.s->di_year, 14);
    }
}

TEST_F(Dated, EscWithOtherDigitCountsStoresNothing) {
    // Esc is tried with nothing typed, inside the year, and one digit into the month, beside the
    // complete year of the test above.
    for (const char* typed : {"", "200", "20011"}) {
        // A bare "type" line is refused by the script check: no digits, no type line.
        datatest::Harness h(*typed ? std::vector<std::string>{"wait 10", std::string("type ") + typed, "key Esc"}
                                   : std::vector<std::string>{"wait 10", "key Esc"});
        loaded(*h.s);
        h.s->data[16] = 33;
        h.s->data[17] = 44;
        EXPECT_EQ(station::Week_Input(*h.s), 0);
        EXPECT_EQ(h.s->data[16], 33) << typed;
        EXPECT_EQ(h.s->data[17], 44) << typed;
    }
}

TEST_F(Dated, DatesThatDoNotExistAreRefusedAndStoreNothing) {
    // In order: month 13, month 0, day 0, 30 February, 29 February of a common year, the day
    // before the first year allowed, and a year past the last one. The script then enters 29
    // February 2004, which must be accepted.
    for (const char* bad : {"20011301", "20010001", "20010100", "20010230", "20030229", "19891231", "20800101"}) {
        datatest::Harness h({"wait 10", std::string("type ") + bad, "wait 10", "peek", "type 20040229", "type y"});
        station::Station& s = *h.s;
        loaded(s);
        s.data[16] = 33;
        s.data[17] = 44;
        s.di_month = 7;
        bool peeked = false;
        // Looks at the station after the refusal and before the valid date, the one moment at
        // which a wrongly stored date would still be visible.
        h.on_peek = [&] {
            peeked = true;
            EXPECT_EQ(s.data[16], 33) << bad;
            EXPECT_EQ(s.data[17], 44) << bad;
            EXPECT_EQ(s.di_month, 7) << bad;
            EXPECT_EQ(h.row(13), "                    YEAR/MONTH/DAY :") << bad << ": asked again";
        };
        ASSERT_EQ(station::Week_Input(s), 1) << bad;
        EXPECT_TRUE(peeked) << bad;
        EXPECT_EQ(s.data[17], 14);
        EXPECT_EQ(s.di_day, 29);
    }
}

TEST_F(Dated, NoAsksAgain) {
    // The declined date has week 0 and the accepted one week 1, so the final value tells which of
    // them was stored. At the peek both the old digits and the question must be gone from the
    // screen.
    datatest::Harness h({"wait 10", "type 20000101", "type n", "wait 10", "peek", "type 20010101", "type y"});
    loaded(*h.s);
    h.on_peek = [&] {
        EXPECT_EQ(h.row(13), "                    YEAR/MONTH/DAY :");
        EXPECT_EQ(h.row(15), "");
    };
    ASSERT_EQ(station::Week_Input(*h.s), 1);
    EXPECT_EQ(h.s->data[16], 1);
}

TEST_F(Dated, WithoutAFileNothingChanges) {
    datatest::Harness h({"expect-row 12                  Not loded DDC data file... any key to continue...", "key Enter"});
    // No name is set here, which is the condition under test. The return value is the same 0 as
    // after Esc.
    h.s->data[16] = 5;
    EXPECT_EQ(station::Week_Input(*h.s), 0);
    EXPECT_EQ(h.row(11), "          ERROR:");
    EXPECT_EQ(h.s->data[16], 5);
}

TEST_F(Dated, AcceptedDateOpensTheScreenOnTheColourOrSerialDescriptor) {
    struct Case { int tags[4]; int tno; };
    // The tags go to byte 3 of the descriptors at 54, 72, 90 and 108, and tno counts these from 1.
    // In the first row 0x0F in slot 2 is chosen although slot 3 has 0xFF; 0xFF in slot 4 gives 4;
    // with neither tag present tno ends as the 3 it was set to.
    const Case cases[] = {{{0xFD, 0x0F, 0xFF, 0x0D}, 2}, {{0xFD, 0xFC, 0x10, 0xFF}, 4}, {{0xFD, 0xFC, 0x10, 0x0E}, 3}};
    for (const Case& c : cases) {
        datatest::Harness h({"wait 10", "type 20040301", "type y"});
        loaded(*h.s);
        h.s->tno = 3;
        for (int i = 0; i < 4; ++i) h.s->data[54 + 18 * i + 3] = static_cast<int16_t>(c.tags[i]);
        ASSERT_EQ(station::Week_Input(*h.s), 1);
        EXPECT_EQ(h.s->tno, c.tno);
    }
}

TEST(DateBlock, DigitalByte131DecidesTheProductionDateBlock) {
    struct Case { int digital131; int analog131; bool date; };
    // The date is written just for 0xC5, which has bits 7 and 6 both set; 0x85 and 0x45 have one
    // each. The analog byte follows the digital one without its low digit, 0xC5 giving 0xC0,
    // whether or not a date is written.
    for (const Case& c : {Case{0xC5, 0xC0, true}, Case{0x85, 0x80, false}, Case{0x45, 0x40, false}}) {
        datatest::Harness h;
        station::Station& s = *h.s;
        s.data2[131] = static_cast<int16_t>(c.digital131);
        s.data[131] = 0x3F;
        // 0x99 is none of the expected date values, so an untouched byte can be told from a
        // written one.
        for (int k = 132; k <= 134; ++k) s.data[k] = s.data2[k] = 0x99;
        s.di_year = 14;
        s.di_month = 3;
        s.di_day = 1;
        station::Production_Date_Block(s);
        EXPECT_EQ(s.data[131], c.analog131);
        EXPECT_EQ(s.data2[131], c.digital131);
        const int want[3] = {c.date ? 14 : 0x99, c.date ? 3 : 0x99, c.date ? 1 : 0x99};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s.data[132 + k], want[k]) << std::hex << c.digital131;
            EXPECT_EQ(s.data2[132 + k], want[k]) << std::hex << c.digital131;
        }
    }
}

TEST(Checksums, BothBlocksOfBothBuffers) {
    datatest::Harness h;
    station::Station& s = *h.s;
    // The patterns also fill the checksum positions with unsuitable values, so they have to be
    // replaced. In data, bytes 0 to 126 sum to 77 modulo 256, so byte 127 must change from 115 to
    // 179.
    for (int k = 0; k < 256; ++k) {
        s.data[k] = static_cast<int16_t>((k * 13) & 0xFF);
        s.data2[k] = static_cast<int16_t>((k * 29 + 1) & 0xFF);
    }
    station::Calc_Checksums(s);
    for (const station::EdidBuffer* b : {&s.data, &s.data2}) {
        for (int block = 0; block < 256; block += 128) {
            int sum = 0;
            for (int k = block; k < block + 128; ++k) sum += (*b)[k];
            EXPECT_EQ(sum % 256, 0);
            // The entries are 16 bits wide, so a negative value or one above 255 could still
            // satisfy the sum. The range check makes sure that the checksum fits the single byte
            // it stands for.
            EXPECT_GE((*b)[block + 127], 0);
            EXPECT_LE((*b)[block + 127], 255);
        }
    }
}

}  // namespace
