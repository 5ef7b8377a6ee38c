// Label entry: the key rules of the prompt, the character check, the error pause, the
// duplicate and sequence prompts, the checksum and the decimal serial conversion.
#include <gtest/gtest.h>

#include <cstring>

#include "../pqs/jig_station.h"
#include "data/loaddata.h"
#include "platform/keyboard.h"
#include "serial_no/barcode.h"

namespace {

using station_test::JigStation;
namespace keys = platform::keys;

// The unsigned loop variable keeps a character above 0x7F from turning negative before the
// conversion. Pass enter as false when another key, such as F5 or the keypad's Enter, has to end
// the entry.
std::vector<uint16_t> words(const std::string& text, bool enter = true) {
    std::vector<uint16_t> w;
    for (unsigned char ch : text) w.push_back(platform::key_word_for_char(ch));
    if (enter) w.push_back(keys::Enter);
    return w;
}
// a is taken by value, so the append leaves the caller's vector alone.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A station in the given mode with a model that carries serial numbers, of a buyer without an
// analyser (BASIC), so that the label entry alone decides.
struct LabelStation : JigStation {
    // In the default build, mode 1 with flag_SN 1 sends the label through the character check;
    // tests that want another path change these fields before read().
    explicit LabelStation(int work_method = 1, const station::Build& b = station::kStamperBuild) : JigStation(b) {
        s->work_method = work_method;
        s->flag_SN = 1;
        s->WhatModel = 0;
        // A mark the tests expect back in Old_Key once the prompt has left its own command in key.
        s->key = 33;
    }
    // Typed at the next blocking key read (the prompt first empties the keyboard).
    void keys(const std::vector<uint16_t>& w) { keyboard.replies.push_back(w); }
    // Blocks until the queued replies complete a label or a command, so they have to be queued
    // first.
    void read() { station::Read_Barcode(*s, s->WhatModel); }
};

struct EntryCase {
    const char* name;
    std::vector<uint16_t> keys;
    int key;              // command left for the loop (write mode)
    const char* barbuff;  // the label taken, when one was
};

class LabelEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(LabelEntryTest, KeysGiveCommandAndLabel) {
    const EntryCase& c = GetParam();
    LabelStation b;
    b.keys(c.keys);
    b.read();
    EXPECT_EQ(b.s->key, c.key);
    EXPECT_EQ(b.s->Old_Key, 33);
    // Commands are expected to leave barbuff empty even when characters came first, as with AB and
    // then F5.
    EXPECT_STREQ(b.s->barbuff, c.barbuff);
}

// Ten digits, ten letters and ten digits: exactly the longest label the entry takes.
const std::string k30 = "0123456789ABCDEFGHIJ0123456789";

// A 3 alone or with one more character is the menu command, so 3, 31 and 3x give 0 while 312 is a
// label. What counts is the text left at Enter: 3, backspace and A give the label A. Thirty
// characters do not end the entry by themselves, since F6 after them still gives 4; the X that
// follows as the 31st does.
INSTANTIATE_TEST_SUITE_P(
    Keys, LabelEntryTest,
    ::testing::Values(
        EntryCase{"F5", words("AB", false) + std::vector<uint16_t>{keys::F5}, 24, ""},
        EntryCase{"F6", {keys::F6}, 4, ""},
        EntryCase{"F6AfterThirtyCharacters", words(k30, false) + std::vector<uint16_t>{keys::F6}, 4, ""},
        EntryCase{"Three", words("3"), 0, ""},
        EntryCase{"ThirtyOne", words("31"), 0, ""},
        EntryCase{"ThreeAndLetter", words("3x"), 0, ""},
        EntryCase{"ThreeDigitsIsALabel", words("312"), 27, "312"},
        EntryCase{"ThreeRubbedOut", words("3\bA"), 27, "A"},
        EntryCase{"LowerCaseTakenAsUpper", words("ab-12z"), 27, "AB-12Z"},
        EntryCase{"BlankSlashPlusDropped", words("A B/C+D"), 27, "ABCD"},
        EntryCase{"Backspace", words("AB\bC"), 27, "AC"},
        EntryCase{"BackspaceOnEmptyLabel", words("\b\bQ"), 27, "Q"},
        EntryCase{"KeypadEnter", words("K1", false) + std::vector<uint16_t>{0xE00D}, 27, "K1"},
        // The 31st key ends a full label and is dropped; the rest is flushed at the finish.
        EntryCase{"ThirtyCharactersAtMost", words(k30 + "XYZ"), 27, "0123456789ABCDEFGHIJ0123456789"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadBarcode, PromptAndFinish) {
    LabelStation b(0);
    std::string prompt_row, wait_row;
    uint8_t prompt_attr = 0;
    // The prompt is gone from the screen when read returns, so it is captured here, at the first
    // poll that finds row 2 filled.
    b.keyboard.on_poll = [&] {
        if (prompt_row.empty() && !b.row(2).empty()) {
            prompt_row = b.row(25);
            wait_row = b.row(2);
            // at counts from 0 with the column first, while row counts from 1: (79, 24) is the
            // last column of row 25.
            prompt_attr = b.m.screen.at(79, 24).attr;
        }
    };
    b.keyboard.type("stale");  // emptied before the prompt
    b.keys(words("A1"));
    b.read();
    EXPECT_EQ(prompt_row, " '3' Key press and Enter to Show menu / [F5] to File Load, [F6] to change Weeks");
    EXPECT_EQ(prompt_attr, 0x74) << "padded to 80 columns";
    EXPECT_EQ(wait_row.substr(59), "Wait Rating label...");
    // Mode 0 leaves 26 where mode 1 leaves 27.
    EXPECT_EQ(b.s->key, 26);
    EXPECT_STREQ(b.s->barbuff, "A1");
    EXPECT_EQ(b.screen().find_first_not_of(" \n"), std::string::npos) << "the screen is cleared";
}

TEST(ReadBarcode, ReadOnlyWithPqsReportsTheSetSerialNumber) {
    // A model without serial numbers skips the label's check, but its label is still the set
    // serial number the host gets.
    for (int flag_sn : {1, 0}) {
        for (int pqs : {0, 1}) {
            SCOPED_TRACE("flag_SN " + std::to_string(flag_sn) + ", PQS " + std::to_string(pqs));
            LabelStation b(0);
            b.s->flag_SN = flag_sn;
            b.s->Use_PQS_Count = pqs;
            // Small letters on purpose: the number for the host is the converted label, SN77.
            b.keys(words("sn77"));
            b.read();
            EXPECT_EQ(b.s->key, 26);
            // Without PQS the field stays empty whatever flag_SN is.
            EXPECT_STREQ(b.s->szSetSerialNo, pqs ? "SN77" : "");
        }
    }
}

// The EDID is left as the lot has it: nothing of the line, nor of an earlier monitor's label.
TEST(ReadBarcode, WithoutSerialNumbersAnyLineIsTakenAndTheEdidLeftAlone) {
    for (const char* typed : {"", "::", "HELLO"}) {
        LabelStation b(1);
        b.s->flag_SN = 0;
        for (int k = 0; k < 127; ++k) b.s->data[k] = b.s->data2[k] = static_cast<int16_t>(k);
        b.s->data[127] = b.s->data2[127] = 0xBF;  // the block sums to 0
        station::Keep_Lot_Buffers(*b.s);
        b.s->data[12] = b.s->data2[12] = 0x99;  // written for the monitor before
        b.keys(words(typed));
        b.read();
        EXPECT_EQ(b.s->key, 27) << typed;
        for (int k = 0; k < 128; ++k) EXPECT_EQ(b.s->data[k], b.s->lot_data[k]) << typed << ", byte " << k;
        EXPECT_EQ(b.s->data[12], 12);
        EXPECT_EQ(b.jig.count(bench::BenchJig::Pulse::NG), 0u);
    }
}

// A refused character shows the error with the label as read, waits for the reset, and asks again.
TEST(ReadBarcode, RefusedCharacterAsksAgain) {
    // Three of the refused characters are direct neighbours of the permitted ranges in ASCII: ':'
    // follows '9', '@' precedes 'A' and '[' follows 'Z'. A limit that is off by one would let them
    // through.
    struct Case { const char* label; const char* shown; } const cases[] = {
        {"a:b", " BARCODE DATA : A:b"},  // converted up to the refused character,
        {"12@", " BARCODE DATA : 12@"},
        {"X[Y", " BARCODE DATA : X[Y"},
        {"z~", " BARCODE DATA : Z~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LabelStation b;
        b.keys(words(c.label));
        // This reply is for the prompt that comes back after the error; without it read would have
        // no label to finish with.
        b.keys(words("GOOD1"));
        std::string error_screen;
        uint8_t label_attr = 0;
        b.keyboard.on_poll = [&] {
            // The test for an empty error_screen keeps this to one capture and one press of the
            // reset, which goes with the single loopback expected below.
            if (error_screen.empty() && b.row(25).find(" Enter key to continue.") == 56) {
                error_screen = b.screen();
                label_attr = b.m.screen.at(30, 19).attr;
                b.jig.press("reset");
            }
        };
        b.read();
        EXPECT_NE(error_screen.find("CHECK : BARCODE DATA"), std::string::npos) << error_screen;
        EXPECT_NE(error_screen.find(c.shown), std::string::npos) << error_screen;
        EXPECT_EQ(label_attr, 0x70);
        EXPECT_EQ(b.jig.loopbacks(), 1u);
        EXPECT_STREQ(b.s->barbuff, "GOOD1");
        EXPECT_EQ(b.s->key, 27);
    }
}

TEST(ReadBarcode, Release440ChecksEveryLabelButVeks) {
    struct Case { int buyer; bool checked; } const cases[] = {{30, true}, {24, false}, {0, true}};
    // Buyer 24 takes "A:" at the first reading and has no use for "B"; the other two are refused
    // once and finish with "B". key ends as 27 both ways, so the refused flag is what tells them
    // apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buyer);
        LabelStation b(1, station::kStamp440Build);
        // With kStamperBuild this switches the character check off; in this build the check must
        // run all the same.
        b.s->flag_SN = 0;
        b.s->WhatModel = c.buyer;
        b.keys(words("A:"));
        b.keys(words("B"));
        bool refused = false;
        b.keyboard.on_poll = [&] {
            if (!refused && b.screen().find("CHECK : BARCODE DATA") != std::string::npos) {
                refused = true;
                b.jig.press("reset");
            }
        };
        b.read();
        EXPECT_EQ(refused, c.checked);
        EXPECT_EQ(b.s->key, 27);
    }
}

// --- after the analyser took the label ---

TEST(LabelAccepted, ChecksumsOfBothBlocks) {
    JigStation b;
    // data sums to a multiple of 256: the checksum is 0, never 256.
    b.s->data[0] = 0x80;
    b.s->data[126] = 0x80;
    // The old checksum must stay out of the sum: counted in, it would turn the result from 0 into
    // 0xEF.
    b.s->data[127] = 0x11;
    b.s->data2[10] = 0x01;
    b.s->data2[20] = 0xFE;
    // 0x01 + 0xFE + 0x03 = 0x102; the low byte is 2, and 0x100 - 2 gives the expected 0xFE.
    b.s->data2[30] = 0x03;
    std::strcpy(b.s->barbuff, "NEW");
    station::Label_Accepted(*b.s);
    EXPECT_EQ(b.s->data[127], 0);
    EXPECT_EQ(b.s->data2[127], 0xFE);
    EXPECT_EQ(b.keyboard.taken, 0u) << "no prompt for a new label";
}

TEST(LabelAccepted, DuplicateNeedsY) {
    JigStation b;
    std::strcpy(b.s->OldBarcode, "SAME9");
    std::strcpy(b.s->barbuff, "SAME9");
    // Gives a checksum of 256 - 1 = 0xFF, a value that shows byte 127 was really computed.
    b.s->data[0] = 1;
    // n and x are read and passed over and Y ends the wait, hence three keys taken.
    b.keyboard.type("nxY");
    station::Label_Accepted(*b.s);
    const std::string warning = b.screen();
    EXPECT_NE(warning.find("!!! Check : Duplication Serial No. !!!"), std::string::npos) << warning;
    EXPECT_EQ(b.row(20).substr(17), "A check ? (press 'Y' key) SAME9");
    EXPECT_EQ(b.keyboard.taken, 3u);
    EXPECT_EQ(b.s->data[127], 0xFF) << "checksums were recomputed before the warning";
}

// --- the sequence prompt ---

TEST(CheckSerialNo, SequenceDecisions) {
    struct Case {
        // A105 prompts because it is neither the estimate A101 nor the last label A100. At the
        // prompt x and q are passed over, y continues like Y, and N gives 0.
        const char* old_label, *estimate, *label, *typed;
        int result;
        bool prompted;
    } const cases[] = {
        {"A100", "A101", "A101", "", 1, false},
        {"A100", "A101", "A100", "", 1, false},  // a repeat is the duplicate check's business
        {"A100", "A101", "A105", "xy", 1, true},
        {"A100", "A101", "A105", "qN", 0, true},
        {"A100", "A101", "A105", "Y", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + std::string(" ") + c.typed);
        JigStation b;
        std::strcpy(b.s->OldBarcode, c.old_label);
        std::strcpy(b.s->szCompare, c.estimate);
        std::strcpy(b.s->barbuff, c.label);
        b.keyboard.type(c.typed);
        EXPECT_EQ(station::Check_SerialNo(*b.s), c.result);
        // An empty queue shows that the deciding key was the last one typed, not the x or q before
        // it.
        EXPECT_TRUE(b.keyboard.queue.empty());
        EXPECT_EQ(b.screen().find("!! Check : Serial no. out of sequence !!") != std::string::npos, c.prompted);
        if (c.prompted) {
            EXPECT_EQ(b.row(20).substr(47), std::string("Estimate: ") + c.estimate);
            EXPECT_EQ(b.row(21).substr(47), std::string("Current : ") + c.label);
            EXPECT_EQ(b.row(22).substr(17), "Press 'Y' key to continue");
            EXPECT_EQ(b.row(23).substr(17), "   or 'N' key to Error");
        }
    }
}

TEST(ErrorReturn, WaitsForTheResetAndRedraws) {
    JigStation b;
    b.keyboard.type("junk");
    // The typed junk must not end the pause: the reset comes at 2500 ms, and the time check below
    // would fail if a key had ended it sooner.
    b.at(2500, [&] { b.jig.press("reset"); });
    EXPECT_EQ(station::Error_Return(*b.s), 0);
    EXPECT_GE(b.now_ms(), 2500u);
    EXPECT_EQ(b.jig.loopbacks(), 1u);
    EXPECT_TRUE(b.keyboard.queue.empty());
}

// --- decimal serial digits into the EDID ---

TEST(DtH, DecimalIntoFourBytesLowFirst) {
    // 12345678 is 0x00BC614E and is stored as 4E 61 BC 00. 999999999 is 0x3B9AC9FF and fills all
    // four bytes, while 255 and 65536 lie at the byte limits.
    struct Case { uint32_t value; uint8_t bytes[4]; } const cases[] = {
        {12345678, {0x4E, 0x61, 0xBC, 0x00}},
        {99999999, {0xFF, 0xE0, 0xF5, 0x05}},
        {999999999, {0xFF, 0xC9, 0x9A, 0x3B}},
        {0, {0, 0, 0, 0}},
        {255, {0xFF, 0, 0, 0}},
        {65536, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        JigStation b;
        // Units come first, the order DtH expects: 65536 gives 6, 3, 5, 5, 6 and then five zeros.
        int digits[10] = {};
        uint32_t v = c.value;
        for (int& d : digits) d = static_cast<int>(v % 10), v /= 10;
        station::DtH(*b.s, digits);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(b.s->data[12 + k], c.bytes[k]) << k;
            EXPECT_EQ(b.s->data2[12 + k], c.bytes[k]) << k;
        }
        // The number takes bytes 12 to 15; the neighbours on both sides must keep their 0.
        EXPECT_EQ(b.s->data[11], 0);
        EXPECT_EQ(b.s->data[16], 0);
    }
}

}  // namespace
