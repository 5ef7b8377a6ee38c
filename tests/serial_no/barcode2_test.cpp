// The EDID 2.0 build's label prompt, its buyers' rules into the 16-byte serial string, and the
// ZEL set/box label check, on a headless station of that build.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/harness.h"
#include "serial_no/barcode2.h"
#include "viewer/decoding2.h"

namespace {

using station::Station;

// The serial string of data, bytes 40 to 55, as characters (0x0A shown as '|').
std::string serial_bytes(const Station& s) {
    std::string t;
    for (int k = 40; k <= 55; ++k) t.push_back(s.data[k] == 0x0A ? '|' : static_cast<char>(s.data[k]));
    return t;
}

// Row row1 shows text (its trailing blanks are not kept on the screen's rows).
bool shows(const datatest::Harness& h, int row1, std::string text) {
    // For a text of blanks alone find_last_not_of gives npos, npos + 1 wraps to 0 and the text
    // becomes empty, which find reports in whatever row it is given. Such a text proves nothing
    // here; leading blanks do count in the match.
    text.erase(text.find_last_not_of(' ') + 1);
    return h.row(row1).find(text) != std::string::npos;
}

// Builds what serial_bytes returns for a stored label: A23BCDEF becomes those 8 characters, one
// '|' and seven blanks. A text of 16 or more is cut to 16 and has no '|', as the line feed finds
// no room in the field.
std::string padded(const std::string& text) {
    std::string t = text;
    if (t.size() < 16) t += '|';
    t.resize(16, ' ');
    return t;
}

struct RuleCase {
    int buyer;          // row of the EDID 2.0 buyer table
    const char* label;
    int result;
    const char* stored;   // the serial string's text (before the line feed)
    int buyer_after;
    const char* message;  // the refusal's message at (40, 22)
};

class Edid2Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Edid2Rules, AcceptOrRefuse) {
    const RuleCase& c = GetParam();
    datatest::Harness h({}, station::kStamper2Build);
    Station& s = *h.s;
    s.data[5] = 23;  // the production week
    // 0x77 is a small 'w', which none of the stored texts contains, so a byte that still holds it
    // was not written. The filler runs one byte past the field.
    for (int k = 40; k <= 56; ++k) s.data[k] = 0x77;
    // The buyer goes in both as WhatModel and as an argument, and the rule may move WhatModel: ten
    // digits read under row 1 end in row 2. That move is compared for accepted labels alone.
    s.WhatModel = c.buyer;
    std::snprintf(s.barbuff, sizeof s.barbuff, "%s", c.label);
    EXPECT_EQ(station::Analyse_Label_edid2(s, c.buyer, static_cast<int>(std::strlen(c.label))), c.result);
    if (c.result == 1) {
        EXPECT_EQ(serial_bytes(s), padded(c.stored));
        EXPECT_EQ(s.WhatModel, c.buyer_after);
    } else {
        EXPECT_EQ(s.data[40], 0x77) << "a refused label writes nothing";
        EXPECT_TRUE(shows(h, 22, c.message)) << h.screen();
    }
    EXPECT_EQ(s.data[56], 0x77) << "nothing past the serial string";
}

const char kForm[] = " Checking Barcode LABEL.......! ";

// Week 23 from data[5] decides several rows: A23BCDEF passes and A24BCDEF fails on characters 2
// and 3, JXA24XXXXX on 4 and 5. Some labels lose a prefix before they are stored: 5ABC1234567890
// drops four characters, 1SABCDEFG5512345 drops nine and keeps 5512345. The last row feeds 24
// characters and expects the first 16, with no line feed.
INSTANTIATE_TEST_SUITE_P(
    Buyers, Edid2Rules,
    ::testing::Values(RuleCase{1, "A23BCDEF", 1, "A23BCDEF", 1, ""},
                      RuleCase{1, "A24BCDEF", -1, "", 1, " WEEK  CHECK...            "},
                      RuleCase{1, "1234567890", 1, "1234567890", 2, ""},
                      RuleCase{1, "5ABC1234567890", 1, "1234567890", 2, ""},
                      RuleCase{2, "6ABC1234567890", -1, "", 2, kForm},
                      RuleCase{3, "BR1234567890", 1, "BR1234567890", 3, ""},
                      RuleCase{3, "BR123456789", -1, "", 3, kForm},
                      RuleCase{4, "JXA23XXXXX", 1, "JXA23XXXXX", 4, ""},
                      RuleCase{4, "6ABCJXA23XXXXX", 1, "JXA23XXXXX", 5, ""},
                      RuleCase{4, "JXA24XXXXX", -1, "", 4, " YEAR/WEEK  CHECK...            "},
                      RuleCase{4, "JXA23XXXX", -1, "", 4, kForm},
                      RuleCase{6, "55-12345", 1, "55-12345", 6, ""},
                      RuleCase{6, "1SABCDEFG5512345", 1, "5512345", 6, ""},
                      RuleCase{6, "1S1234567890", -1, "", 6, kForm},
                      RuleCase{6, "55-12", -1, "", 6, kForm},
                      RuleCase{6, "55X12345", -1, "", 6, " Checking ZEL-Model OR Barcode.!"},
                      RuleCase{6, "XSABCDEFG5512345", -1, "", 6, " Checking ZEL-Model OR Barcode.!"},
                      RuleCase{7, "SAB23XYZ", 1, "SAB23XYZ", 7, ""},
                      RuleCase{7, "SAB24XYZ", -1, "", 7, " WEEK  CHECK...            "},
                      RuleCase{8, "ORB1H234567890", 1, "ORB1H234567890", 8, ""},
                      RuleCase{8, "ORB1X234567890", -1, "", 8, kForm},
                      RuleCase{9, "KA123456", 1, "KA123456", 9, ""},
                      RuleCase{9, "KA1234567", -1, "", 9, kForm},
                      RuleCase{10, "VK123456789", 1, "VK123456789", 10, ""},
                      RuleCase{11, "PT1234567", 1, "PT1234567", 11, ""},
                      RuleCase{11, "PT12345678", -1, "", 11, kForm},
                      // ARVELO keeps a label of any other length whole: never past byte 55
                      RuleCase{1, "A23456789012345678901234", 1, "A234567890123456", 1, ""}));

TEST(InsertSerialNo, LineFeedAfterTheTextThenBlanksAndNothingPastByte55) {
    datatest::Harness h({}, station::kStamper2Build);
    Station& s = *h.s;
    s.data[56] = 0x55;
    std::strcpy(s.barbuff, "ABC");
    // Length 3 puts the text in bytes 40 to 42, the line feed in 43 and blanks in 44 to 55.
    station::InsertSerialNo(s, 3);
    EXPECT_EQ(serial_bytes(s), "ABC|            ");
    std::strcpy(s.barbuff, "0123456789ABCDEFGH");
    // Works on the bytes the first call left. Of the 18 characters 16 fit, so neither the earlier
    // line feed nor its blanks may remain.
    station::InsertSerialNo(s, 18);
    EXPECT_EQ(serial_bytes(s), "0123456789ABCDEF");
    EXPECT_EQ(s.data[56], 0x55);
}

// --- the label prompt ---

struct Prompt {
    // h must stay declared before s: members are initialised in declaration order, and s is bound
    // to the station that h holds.
    datatest::Harness h;
    Station& s;
    Prompt(std::vector<std::string> lines, int buyer, int mode, int eeprom = 0xA0)
        : h(std::move(lines), station::kStamper2Build), s(*h.s) {
        s.work_method = mode;
        s.WhatModel = buyer;
        s.EepromSave_FG = eeprom;
        s.McuSave_FG = 0xAF;
        s.data[5] = 23;
        // A mark that the prompt has to move to Old_Key before it puts its own command in key.
        s.key = 33;
    }
    // Runs the prompt; false when the script ran out while it was still asking.
    bool run() {
        // The harness throws when its script is used up, which is how a prompt that still wants
        // input is left. The false lets a test state that one reading or an ignored click was not
        // enough.
        try {
            station::Read_Barcode_edid2(s, s.WhatModel);
            return true;
        } catch (const platform::ScriptFinished&) {
            return false;
        }
    }
};

TEST(Edid2LabelPrompt, RightButtonStartsWhereTheModeOrTheBuyerHasNoLabel) {
    struct Case {
        // The command follows the mode: 0 and 3 give 26, 1 gives 27 and 2 gives 30. Row 6 ignores
        // the click in modes 0 and 1 and takes it in 2 and 3; row 0 ignores it in mode 1 once
        // eeprom is 0xAF.
        int buyer, mode, eeprom, key;  // key -1: the click is ignored
    } cases[] = {{0, 1, 0xA0, 27}, {0, 0, 0xA0, 26}, {6, 3, 0xA0, 26}, {6, 2, 0xA0, 30},
                 {6, 1, 0xA0, -1}, {6, 0, 0xA0, -1}, {0, 1, 0xAF, -1}};
    for (const Case& c : cases) {
        Prompt p({"wait 10", "click 100 100 right", "wait 200"}, c.buyer, c.mode, c.eeprom);
        const bool returned = p.run();
        EXPECT_EQ(returned, c.key >= 0) << c.buyer << " " << c.mode;
        if (c.key >= 0) {
            EXPECT_EQ(p.s.key, c.key) << c.buyer << " " << c.mode;
        }
        // This holds for ignored clicks too, where the exception ended the prompt, so Old_Key has
        // to be saved before the wait for input and not on the way out.
        EXPECT_EQ(p.s.Old_Key, 33);
        EXPECT_NE(p.h.row(25).find("Press Right-Button or Scan-Barcode to START or '31' Key and Enter to Show menu"),
                  std::string::npos);
    }
}

TEST(Edid2LabelPrompt, EachLabelIsScannedTwiceAndADifferentReadingStartsAgain) {
    // Three readings are enough because 55-12346, though it differs from 55-12345, counts as the
    // first of a new pair. If both were dropped, the last reading would stand alone and run would
    // return false.
    Prompt p({"type 55-12345", "enter", "type 55-12346", "enter", "type 55-12346", "enter"}, 6, 1);
    ASSERT_TRUE(p.run());
    EXPECT_EQ(p.s.key, 27);
    EXPECT_EQ(serial_bytes(p.s), padded("55-12346"));
    // The sum takes in the checksum byte itself, so a correct 256-byte block gives a multiple of
    // 256.
    int sum = 0;
    for (int k = 0; k < 256; ++k) sum += p.s.data[k];
    EXPECT_EQ(sum % 256, 0) << "the checksum follows the label";
}

TEST(Edid2LabelPrompt, OneReadingIsNotEnoughExceptForZelWhenOnlyReading) {
    Prompt once({"type 55-12345", "enter", "wait 100"}, 6, 1);
    EXPECT_FALSE(once.run());
    // Same buyer and label as above; mode 0 instead of 1 makes the single reading sufficient.
    Prompt zel_read({"type 55-12345", "enter"}, 6, 0);
    ASSERT_TRUE(zel_read.run());
    EXPECT_EQ(zel_read.s.key, 26);
    // Row 0 takes one line of free text even in mode 1, and the label arrives in capitals.
    Prompt basic({"type anything", "enter"}, 0, 1);
    ASSERT_TRUE(basic.run());
    EXPECT_EQ(basic.s.key, 27);
    EXPECT_EQ(basic.s.barbuff, std::string("ANYTHING"));
}

TEST(Edid2LabelPrompt, ThirtyOneShowsTheMainScreen) {
    // 31 acts as a command after one entry; it is not a label that has to be repeated.
    Prompt p({"type 31", "enter"}, 6, 1);
    ASSERT_TRUE(p.run());
    EXPECT_EQ(p.s.key, 0);
    EXPECT_TRUE(shows(p.h, 25, "Load File[F5]")) << p.h.screen();
}

TEST(Edid2LabelPrompt, RefusedAndOverlongLabelsAskAgainWithoutWritingPastTheBuffers) {
    // Typed twice like a proper label, so the two readings could agree; the prompt must still ask
    // again and then take 55-54321 whole.
    const std::string overlong(45, '7');
    Prompt p({"type 55X12345", "enter", "type 55X12345", "enter", "wait 10", "peek", "type " + overlong, "enter",
              "type " + overlong, "enter", "type 55-54321", "enter", "type 55-54321", "enter"},
             6, 1);
    // Without this flag the test would pass even if the peek step was never reached and the
    // expectation in the callback never ran.
    bool peeked = false;
    p.h.on_peek = [&] {
        peeked = true;
        EXPECT_TRUE(shows(p.h, 23, " Retry scaning.(or '31' Enter to Exit)  ")) << p.h.screen();
    };
    ASSERT_TRUE(p.run());
    EXPECT_TRUE(peeked);
    EXPECT_EQ(p.s.key, 27);
    EXPECT_EQ(serial_bytes(p.s), padded("55-54321"));
}

// --- the ZEL set/box label check ---

struct ZelCheck {
    datatest::Harness h;
    Station& s;
    // what_label 2 makes the check ask for the box label, 1 for the set label. read_back is the
    // serial text the monitor is taken to hold.
    ZelCheck(std::vector<std::string> lines, const char* read_back, int what_label)
        : h(std::move(lines), station::kStamper2Build), s(*h.s) {
        std::strcpy(s.barbuff, read_back);
        // The order matters: InsertSerialNo takes its text from barbuff and writes it into data,
        // and the copy to data1 has to follow or it would lack the serial text.
        station::InsertSerialNo(s, static_cast<int>(std::strlen(read_back)));
        std::memcpy(s.data1, s.data, sizeof s.data1);
        s.What_label = what_label;
    }
};

TEST(Edid2ZelCheck, TheOtherKindOfLabelWithTheSameCodeAndNumberPasses) {
    // The two forms agree on 5512345: the set label without its dash, the box label without its
    // first nine characters.
    ZelCheck after_set({"type 1SABCDEFG5512345", "enter"}, "55-12345", 2);
    EXPECT_EQ(station::ZEL_mismatch_check_edid2(after_set.s), 1);
    EXPECT_TRUE(shows(after_set.h, 10, "serial no. = 55-12345")) << after_set.h.screen();
    ZelCheck after_box({"wait 10", "peek", "type 55-12345", "enter"}, "5512345", 1);
    after_box.h.on_peek = [&] {
        EXPECT_TRUE(shows(after_box.h, 12, " Mismatch check : Read SET LABEL...! "));
    };
    EXPECT_EQ(station::ZEL_mismatch_check_edid2(after_box.s), 1);
}

TEST(Edid2ZelCheck, ThreeWrongReadingsAreRetriedTheFourthFails) {
    // Three different faults: a set label where the box label is due, another number (99 for 45 at
    // the end), and a box label of 12 characters instead of 16. The fourth reading is right.
    ZelCheck pass({"type 55-12345", "enter", "type 1SABCDEFG5512399", "enter", "type 1SABC5512345", "enter",
                   "type 1SABCDEFG5512345", "enter"},
                  "55-12345", 2);
    EXPECT_EQ(station::ZEL_mismatch_check_edid2(pass.s), 1);

    // The fourth reading is wrong in the code, 56 for 55. The last enter answers the failure
    // screen after the third peek has looked at it; the third reading has no peek.
    ZelCheck fail({"type 55-12345", "enter", "wait 10", "peek", "type 1SABCDEFG5512399", "enter", "wait 10", "peek",
                   "type 1SABC5512345", "enter", "type 1SABCDEFG5612345", "enter", "wait 10", "peek", "enter"},
                  "55-12345", 2);
    // Tells the callback which reading it follows; the final count shows that the three screens
    // were really inspected.
    int peeks = 0;
    fail.h.on_peek = [&] {
        switch (++peeks) {
        case 1:  // a set label where the box label was asked for
            EXPECT_TRUE(shows(fail.h, 9, "        !!!   E R R O R   !!!        ")) << fail.h.screen();
            EXPECT_TRUE(shows(fail.h, 11, "        Retry read BOX label...!     "));
            break;
        case 2:  // the right kind, another number
            EXPECT_TRUE(shows(fail.h, 10, " DDC data(serial no.) = 55-12345")) << fail.h.screen();
            EXPECT_TRUE(shows(fail.h, 12, "      Checking ZEL-Model OR Barcode! "));
            break;
        default:  // the fourth reading
            EXPECT_TRUE(shows(fail.h, 20, "       Mismatch checked...!!!        ")) << fail.h.screen();
            EXPECT_TRUE(shows(fail.h, 21, " BOX label check ..!"));
            break;
        }
    };
    EXPECT_EQ(station::ZEL_mismatch_check_edid2(fail.s), -1);
    EXPECT_EQ(peeks, 3);
}

// The same wrong reading over and over: the fourth reading is the last, and a right one there
// still passes.
TEST(Edid2ZelCheck, TheFourthReadingIsTheLast) {
    struct Case {
        int wrong;   // wrong readings before the right one
        int result;
    } const cases[] = {{0, 1}, {1, 1}, {3, 1}, {4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrong);
        std::vector<std::string> lines;
        for (int i = 0; i < c.wrong; ++i) lines.insert(lines.end(), {"type 1SABCDEFG5512399", "enter"});
        // After three wrong readings this label is the fourth and passes; after four it comes too
        // late and the result stays -1. The closing wait and enter are there for the failure
        // screen.
        lines.insert(lines.end(), {"type 1SABCDEFG5512345", "enter", "wait 10", "enter"});
        ZelCheck z(lines, "55-12345", 2);
        EXPECT_EQ(station::ZEL_mismatch_check_edid2(z.s), c.result);
        EXPECT_EQ(shows(z.h, 20, "       Mismatch checked...!!!        "), c.result == -1) << z.h.screen();
    }
}

}  // namespace
