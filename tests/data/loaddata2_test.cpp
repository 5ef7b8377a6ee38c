// The EDID 2.0 build's data file, date, model lookup, title rows and information screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/harness.h"
#include "data/loaddata2.h"
#include "data/modelinf2.h"
#include "data/param2.h"
#include "viewer/decoding2.h"

namespace {

using station::Station;

// Load_File_edid2 asks twice and the script answers in that order: the file name, ended by Enter
// and confirmed with y, then the eight-digit date, confirmed with y. The date gets no Enter of its
// own.
std::vector<std::string> dialogue(const std::string& name, const std::string& date) {
    return {"wait 10", "type " + name, "enter", "type y", "wait 10", "type " + date, "type y"};
}

// The loaded buffer has to equal the file except at byte 5 (week), bytes 6 and 7 (year) and byte
// 255 (checksum). The store flags, addresses and title rows are checked after the same call,
// because the load also looks up the model and draws the screen.
TEST(Edid2Load, OnlyTheWeekAndTheYearChangeAndTheChecksumComesFromTheRefresh) {
    const auto file = datatest::read_hex_file(datatest::examples_dir() / "edid2_both.hex");
    ASSERT_EQ(file.size(), 256u);
    // March 22, 2005 is day 81 of its year and lies in week 12. December 31, 1999 is day 365:
    // counting started groups of seven days from January 1 would give 53, yet 52 is expected, so
    // this case pins down the end of the year.
    struct Case {
        const char* date;
        int week, year;
    } cases[] = {{"20050322", 12, 2005}, {"19991231", 52, 1999}};
    for (const Case& c : cases) {
        datatest::ScratchDir dir;
        std::filesystem::copy(datatest::examples_dir() / "edid2_both.hex", dir.path() / "edid2_both.hex");
        datatest::Harness h(dialogue("edid2_both.hex", c.date), station::kStamper2Build);
        Station& s = *h.s;
        station::Count_ModelInfo_edid2(s);
        // Both buffers start as 0x99. A byte the loader skips would keep that value and differ
        // from the file wherever the file holds another one, and data2 must still hold it after
        // the load.
        for (int k = 0; k < 256; ++k) s.data[k] = s.data2[k] = 0x99;
        ASSERT_EQ(station::Load_File_edid2(s), 1) << h.screen();
        // The loop stops at byte 254, since a new week or year also changes the checksum in byte
        // 255.
        for (int k = 0; k < 255; ++k) {
            if (k >= 5 && k <= 7) continue;
            ASSERT_EQ(s.data[k], file[k]) << c.date << " byte " << k;
        }
        EXPECT_EQ(s.data[5], c.week);
        // The year is stored low byte first: 2005 is 0x07D5, so byte 6 is 0xD5 and byte 7 is 0x07.
        EXPECT_EQ(s.data[6], c.year & 0xFF);
        EXPECT_EQ(s.data[7], c.year >> 8);
        int sum = 0;
        for (int k = 0; k < 256; ++k) sum += s.data[k];
        EXPECT_EQ(sum % 256, 0) << "byte 255 as the screen's Cal_Checksum leaves it";
        EXPECT_EQ(s.data2[16], 0x99) << "no second buffer is stamped";
        EXPECT_EQ(s.max_byte1, 256);
        EXPECT_EQ(s.EepromSave_FG, 0xA0);
        EXPECT_EQ(s.McuSave_FG, 0xA0);
        // 0x78 is 15 * 8, so the sixteen addresses run from 0x00 in steps of 8.
        EXPECT_EQ(s.Startaddr[15], 0x78);
        EXPECT_EQ(s.WhatModel, 0);
        EXPECT_EQ(h.row(1), " VERIFY EEPROM & MCU FOR DDC PROGRAM   BY ORBANEX ELEC.Co.,LTD <Ver 1.20.c>");
        EXPECT_EQ(h.row(2), " MODEL : BASIC(NO SERIAL) [ DATA FILE : edid2_both.hex ]");
        EXPECT_EQ(h.row(25), " Load File[F5] Week[F6] START[F3] Detail Data[PageUP/PageDN] Info[F1] Exit[F10]");
    }
}

TEST(Edid2Load, EscAfterTheYearStoresNothing) {
    datatest::Harness h({"wait 10", "type 2001", "key Esc"}, station::kStamper2Build);
    Station& s = *h.s;
    // The name must be set first, because with an empty one Week_Input_edid2 refuses before it
    // reads a date.
    std::strcpy(s.szDataFileName, "a.hex");
    s.data[5] = 30;
    s.data[6] = 0xD4;
    s.data[7] = 0x07;
    // The year is already typed when Esc arrives, so the old week 30 and year 0x07D4 (2004)
    // survive only if nothing is written before the date is complete. Byte 17, where an EDID 1
    // block keeps its year, must stay untouched too.
    EXPECT_EQ(station::Week_Input_edid2(s), -1);
    EXPECT_EQ(s.data[5], 30);
    EXPECT_EQ(s.data[6] | s.data[7] << 8, 2004);
    EXPECT_EQ(s.data[17], 0);
}

TEST(Edid2Load, WithoutAFileTheDateIsRefused) {
    datatest::Harness h({"wait 10", "peek", "enter"}, station::kStamper2Build);
    // The checks run at the script's peek step, while the message is on the screen waiting for
    // Enter.
    h.on_peek = [&] {
        EXPECT_EQ(h.row(11).substr(10), "ERROR :");
        EXPECT_EQ(h.row(12).substr(15), " Not loded DDC data file... any key to continue...");
    };
    EXPECT_EQ(station::Week_Input_edid2(*h.s), -1);
}

TEST(Edid2Load, MissingFileAndUnknownModelFailTheLoad) {
    datatest::ScratchDir dir;
    // These ten digits become bytes 0 to 4 of the file. Taking the filler from digit 10 on keeps
    // the length at 512 digits, which is 256 bytes, so the load fails on the lookup and not on the
    // size.
    std::string other = "20" "4454" "0517";  // a manufacturer ID no record has
    other += datatest::digits(512).substr(10);
    dir.write("other.hex", other);
    {
        // No date is scripted in either half of this test: the load has to end at the error
        // message, before the week is asked for.
        datatest::Harness h({"wait 10", "type none.hex", "enter", "type y", "wait 10", "peek", "enter"},
                            station::kStamper2Build);
        h.on_peek = [&] { EXPECT_NE(h.row(13).find("ERROR : Can not find !!!   any key to continue..."), std::string::npos); };
        EXPECT_EQ(station::Load_File_edid2(*h.s), -1);
        EXPECT_STREQ(h.s->szDataFileName, "");
    }
    datatest::Harness h({"wait 10", "type other.hex", "enter", "type y", "wait 10", "peek", "enter"},
                        station::kStamper2Build);
    Station& s = *h.s;
    station::Count_ModelInfo_edid2(s);
    h.on_peek = [&] {
        EXPECT_EQ(h.row(21).substr(40), " The Mode is not save on EEPROM/MICOM");
        EXPECT_EQ(h.row(22).substr(40), " Any key Hit to continue.....!");
    };
    // The page and one data byte get values of their own, so that a load which overwrites them
    // before the lookup fails is noticed.
    s.tno = 3;
    s.data[100] = 0x5A;
    EXPECT_EQ(station::Load_File_edid2(s), -1);
    // The station is as it was before: no file, no model, the buffer and the page as they were.
    EXPECT_STREQ(s.szDataFileName, "");
    EXPECT_EQ(s.tno, 3);
    EXPECT_EQ(s.data[100], 0x5A);
    EXPECT_NE(s.EepromSave_FG, 0xA0);
    EXPECT_NE(s.McuSave_FG, 0xA0);
}

TEST(Edid2Load, VideoCardModeRefusesAModelKeptInTheMcu) {
    datatest::ScratchDir dir;
    std::filesystem::copy(datatest::examples_dir() / "edid2_both.hex", dir.path() / "both2.hex");
    datatest::Harness h({"wait 10", "type both2.hex", "enter", "type y", "wait 10", "peek", "enter"},
                        station::kStamper2Build);
    Station& s = *h.s;
    // The same example loads in the first test with both store flags at 0xA0. Mode 2 handles the
    // EEPROM alone, so the MCU flag is what makes this load fail.
    s.work_method = 2;
    station::Count_ModelInfo_edid2(s);
    h.on_peek = [&] {
        EXPECT_EQ(h.row(2).substr(12), " This Program verify only EEPROM by using Video Card.");
        EXPECT_EQ(h.row(4).substr(12), " But This Model verify EEPROM and MICOM...!!");
        EXPECT_EQ(h.row(21).substr(20), " Any key Hit to continue.....!");
    };
    EXPECT_EQ(station::Load_File_edid2(s), -1);
    // Refused: the station has no model to run a cycle for.
    EXPECT_NE(s.EepromSave_FG, 0xA0);
    EXPECT_NE(s.McuSave_FG, 0xA0);
    EXPECT_STREQ(s.szDataFileName, "");
}

TEST(Edid2Title, ModeTextsAndTheReleaseLetterFollowTheRecords) {
    datatest::Harness h({}, station::kStamper2Build);
    Station& s = *h.s;
    EXPECT_EQ(station::Count_ModelInfo_edid2(s), 'c');  // three records
    s.WhatModel = 6;
    std::strcpy(s.szDataFileName, "Z.HEX");
    // A flag of 0xA0 names its store in the text and 0xAF leaves it out. With both flags at 0 the
    // mode 3 text names no store.
    struct Case {
        int mode, eeprom, mcu;
        const char* text;
    } cases[] = {{0, 0xA0, 0xAF, " VERIFY EEPROM FOR DDC PROGRAM   BY"},
                 {1, 0xAF, 0xA0, "  WRITE MCU FOR DDC PROGRAM  BY"},
                 {2, 0xA0, 0xAF, " DDC1/2B VERIFY EEPROM FOR DDC PROGRAM BY"},
                 {3, 0xA0, 0xA0, " [Q] VERIFY EEPROM & MCU FOR DDC PROGRAM  BY"},
                 {3, 0, 0, " [Q] VERIFY DDC PROGRAM  BY"}};
    for (const Case& c : cases) {
        s.work_method = c.mode;
        s.EepromSave_FG = c.eeprom;
        s.McuSave_FG = c.mcu;
        station::Display_title_edid2(s);
        // Finding the text at position 0 proves that nothing stands before it. The maker and
        // release are searched for separately because the padding between them varies.
        EXPECT_EQ(h.row(1).find(c.text), 0u) << h.row(1);
        EXPECT_NE(h.row(1).find("ORBANEX ELEC.Co.,LTD <Ver 1.20.c>"), std::string::npos);
    }
    EXPECT_EQ(h.row(2), " MODEL :   ZEL           [ DATA FILE : Z.HEX ]");
}

TEST(Edid2Pages, PageStepsWrapAndRedrawOnlyThePage) {
    datatest::Harness h({}, station::kStamper2Build);
    Station& s = *h.s;
    s.tno = 4;
    // Pages run from 1 to 4 and the caller passes the unchecked target: 5 becomes 1 and 0 becomes
    // 4, and the wrapped number is stored in tno.
    station::Display_Tno(s, 5);
    EXPECT_EQ(s.tno, 1);
    EXPECT_NE(h.row(5).find(" Detail Data #1 "), std::string::npos);
    station::Display_Tno(s, 0);
    EXPECT_EQ(s.tno, 4);
    EXPECT_NE(h.row(5).find(" Detail Data #4 "), std::string::npos);
}

TEST(Edid2InfoView, TheGridMarksAndListsTheBytesThatWereReadDifferently) {
    datatest::Harness h({"wait 10", "peek", "enter"}, station::kStamper2Build);
    Station& s = *h.s;
    // data is the original and data1 the bytes read back. Both start equal, so the two bytes
    // changed below are the only differences the view may report.
    for (int k = 0; k < 256; ++k) s.data[k] = s.data1[k] = static_cast<int16_t>(k);
    s.data1[0x28] = 0x41;
    s.data1[0xFF] = 0x00;
    s.McuSave_FG = 0xA0;
    for (int k = 0; k < 16; ++k) s.Startaddr[k] = 8 * k;
    h.on_peek = [&] {
        EXPECT_EQ(h.row(1).substr(10), " EDID DATA(ORIGN.) HEX VIEW");
        EXPECT_EQ(h.row(3).substr(1, 2), "00");
        // The cell of byte k starts at column 4 + 3 * (k % 16), counted from 0. Byte 0x28 is in
        // column 8 of the same grid row, hence 4 + 3 * 8. row() counts screen rows from 1 and at()
        // from 0, so row(5) and at(x, 4) are the same line.
        EXPECT_EQ(h.row(5).substr(4, 2), "20");       // byte 0x20 at row 2 of the grid, column 0
        EXPECT_EQ(s.m.screen.at(4, 4).attr, 0x2E);    // same as read back
        EXPECT_EQ(s.m.screen.at(4 + 3 * 8, 4).attr, 0x47);  // byte 0x28 differs
        // The list gives the address and the value read back, not the original, in rising address
        // order.
        EXPECT_EQ(h.row(20).substr(1), "28=41 FF=00");
        EXPECT_EQ(h.row(3).substr(54), "* 2Bi Support : Yes");
        EXPECT_EQ(h.row(4).substr(54), "Address ==>   0  8 10 18");
        EXPECT_EQ(h.row(6).substr(54), " 60 68 70 78");
        EXPECT_EQ(h.row(7).substr(54), "Any key hit to continue.!");
        EXPECT_EQ(h.row(5).substr(0, 5), " 02 2") << "the addresses stay out of the grid";
    };
    station::InfoView_edid2(s);
}

}  // namespace
