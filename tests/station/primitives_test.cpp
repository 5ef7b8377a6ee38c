// Screen, keyboard and mouse primitives.
#include <gtest/gtest.h>

#include "platform/terminal/terminal.h"
#include "station/ddc.h"
#include "station/video.h"
#include "support/test_machine.h"

using namespace station;
using testing_support::TestMachine;

namespace {

// Exercises the station's keyboard, menu, video, text output, mouse and buffer primitives one at a
// time. A station test builds a TestMachine and then a Station on its m for one build, since the
// build decides which keys, menu ranges and failures apply. Input goes in through the machine's
// keyboard queue, video mode or mouse fields; the outcome comes back as a return value, a Station
// field or cells of the text screen. Two tests use no Station and drive the terminal back end's
// mouse and key translation directly.
TEST(GetFunctionKey, MapsTheStationKeysAndDropsTheRest) {
    // Result 1 comes with a key number in s.key. A word such as 'a' (0x1E61) gives 2 and an
    // unmapped key such as F2 gives 0, and both leave s.key alone.
    struct { uint16_t word; int result; int key; } const cases[] = {
        {platform::keys::F1, 1, 29},   {platform::keys::F3, 1, 33},   {platform::keys::F5, 1, 24},
        {platform::keys::F6, 1, 4},    {platform::keys::F7, 1, 80},   {platform::keys::F8, 1, 88},
        {platform::keys::F9, 1, 99},   {platform::keys::F10, 1, 34},  {platform::keys::Home, 1, 32},
        {platform::keys::PgUp, 1, 22}, {platform::keys::PgDn, 1, 23}, {platform::keys::F2, 0, -5},
        {platform::keys::F4, 0, -5},   {platform::keys::Up, 0, -5},   {0x1E61 /* a */, 2, -5},
        {platform::keys::Enter, 2, -5}};
    for (const auto& c : cases) {
        TestMachine tm;
        Station s(tm.m, kStamperBuild);
        // No row of the table maps to -5, so finding it afterwards proves that s.key was not
        // written.
        s.key = -5;
        tm.keyboard.q.push_back(c.word);
        EXPECT_EQ(GetFunctionKey(s), c.result) << std::hex << c.word;
        EXPECT_EQ(s.key, c.key) << std::hex << c.word;
        // A dropped key must leave the queue too, or the next call would meet it again.
        EXPECT_TRUE(tm.keyboard.q.empty());
    }
    TestMachine tm;
    Station s(tm.m, kStamperBuild);
    // An empty queue gives the same 0 as a dropped key, so a caller cannot tell the two apart by
    // the result.
    EXPECT_EQ(GetFunctionKey(s), 0);  // nothing waiting
}

TEST(GetFunctionKey, EdidTwoBuildKnowsFewerKeys) {
    for (uint16_t w : {platform::keys::F7, platform::keys::F8, platform::keys::F9, platform::keys::Home}) {
        TestMachine tm;
        Station s(tm.m, kStamper2Build);
        tm.keyboard.q.push_back(w);
        EXPECT_EQ(GetFunctionKey(s), 0);
        EXPECT_EQ(s.key, 0);
    }
    TestMachine tm;
    Station s(tm.m, kStamper2Build);
    tm.keyboard.q.push_back(platform::keys::PgDn);
    EXPECT_EQ(GetFunctionKey(s), 1);
    EXPECT_EQ(s.key, 23);
}

TEST(SelKey, MenuRanges) {
    // Positions are mouse units, eight to a character cell, so y 192 is row 25 and y 184 the row
    // above, which selects nothing. The ranges depend on the jig port as well as the build: x 500
    // is key 29 without a jig port, but falls in a gap with port 3, where 504 starts key 88.
    struct { const Build* b; int jig; int x, y; int key; } const cases[] = {
        {&kStamperBuild, 0, 8, 192, 24},   {&kStamperBuild, 3, 8, 192, 24},  {&kStamperBuild, 3, 1, 192, 24},
        {&kStamperBuild, 0, 7, 192, -1},   {&kStamperBuild, 0, 500, 192, 29}, {&kStamperBuild, 3, 500, 192, -1},
        {&kStamperBuild, 3, 504, 192, 88}, {&kStamperBuild, 3, 552, 192, 88}, {&kStamperBuild, 0, 552, 192, -1},
        {&kStamperBuild, 0, 616, 192, 34}, {&kStamperBuild, 0, 617, 192, -1}, {&kStamperBuild, 3, 632, 192, 34},
        {&kStamperBuild, 0, 152, 192, 33}, {&kStamperBuild, 0, 232, 192, 33}, {&kStamperBuild, 3, 296, 192, 23},
        {&kStamperBuild, 0, 8, 184, -1},   {&kStamperBuild, 0, 500, 184, -1}, {&kStamper2Build, 0, 8, 192, 24},
        {&kStamper2Build, 0, 100, 192, -1}, {&kStamper2Build, 0, 464, 192, 23}, {&kStamper2Build, 3, 560, 192, 34},
        {&kStamper2Build, 0, 500, 192, 29}};
    for (const auto& c : cases) {
        TestMachine tm;
        Station s(tm.m, *c.b);
        s.nUseJigPortNo = c.jig;
        s.key = -1;
        Sel_key(s, c.x, c.y);
        EXPECT_EQ(s.key, c.key) << c.b->name << " jig " << c.jig << " at " << c.x << "," << c.y;
    }
}

TEST(SetSegment, AcceptsTheTextModesOnly) {
    for (int mode : {2, 3, 7}) {
        TestMachine tm;
        tm.video.set_mode(mode);
        Station s(tm.m, kStamperBuild);
        SetSegment(s);
        EXPECT_EQ(s.video_seg, mode == 7 ? 0xB000u : 0xB800u);
    }
    // Modes 0 and 1 are text as well, but 40 columns wide, so they are refused like the graphics
    // modes.
    for (int mode : {0, 1, 0x12, 0x13}) {
        TestMachine tm;
        tm.video.set_mode(mode);
        Station s(tm.m, kStamperBuild);
        EXPECT_THROW(SetSegment(s), platform::ProgramExit);
    }
}

TEST(WriteString, NeverWritesOutsideTheScreen) {
    TestMachine tm;
    Station s(tm.m, kStamperBuild);
    // Columns and rows count from 0 here: cells 75 to 79 take "01234" and the other five
    // characters are dropped, not wrapped.
    WriteString(s, 75, 24, "0123456789", 0x74);  // runs off the right edge of the last row
    // The three characters left of the screen are skipped, so 'd' lands in column 0.
    WriteString(s, -3, 0, "abcdef", 0x1E);
    WriteString(s, 0, 25, "never", 0x07);
    WriteString(s, 0, -1, "never", 0x07);
    EXPECT_EQ(tm.m.screen.row_utf8(24), std::string(75, ' ') + "01234");
    EXPECT_EQ(tm.m.screen.at(79, 24).attr, 0x74);
    // The exact match also shows that the text for row -1 was not moved to row 0.
    EXPECT_EQ(tm.m.screen.row_utf8(0), "def");
    EXPECT_EQ(tm.m.screen.at(0, 0).attr, 0x1E);
}

TEST(Cprintf, TabsGoToTheNextStopAndFromTheLastStopToTheNextRow) {
    TestMachine tm;
    Station s(tm.m, kStamperBuild);
    // gotoxy counts from 1, column first, while screen.at and row_utf8 count from 0.
    gotoxy(s, 1, 1);
    cprintf(s, "ab\tc");
    EXPECT_EQ(tm.m.screen.row_utf8(0), "ab      c");
    // From the last stop (column 72 on) a tab ends the row; the text goes on below.
    for (int col : {73, 76, 80}) {
        // Column 73 is cell 72, the last multiple of 8 in the row; the next would be 80, past the
        // edge. Row 3 is index 2, so X appears at index 3.
        gotoxy(s, col, 3);
        cprintf(s, "\tX");
        EXPECT_EQ(tm.m.screen.cursor_row(), 3) << col;
        EXPECT_EQ(tm.m.screen.cursor_col(), 1) << col;
        EXPECT_EQ(tm.m.screen.at(0, 3).ch, 'X') << col;
    }
    // At the bottom row the screen scrolls once.
    gotoxy(s, 78, 25);
    cprintf(s, "\tY");
    EXPECT_EQ(tm.m.screen.cursor_row(), 24);
    EXPECT_EQ(tm.m.screen.row_utf8(24), "Y");
}

TEST(Mouse, ResetShowAndButtons) {
    TestMachine tm;
    Station s(tm.m, kStamperBuild);
    MouseReset(s);
    EXPECT_EQ(s.nUseMouse, 1);
    CursorOn(s);
    EXPECT_EQ(tm.mouse.shown, 1);
    // Buttons are bits, 1 for left and 2 for right.
    tm.mouse.held = 2;
    tm.mouse.x = 504;
    tm.mouse.y = 192;
    EXPECT_EQ(LeftbPressed(s), 0);
    EXPECT_NE(RightbPressed(s), 0);
    int x = 0, y = 0;
    MousePosition(s, &x, &y);
    EXPECT_EQ(x, 504);
    EXPECT_EQ(y, 192);

    TestMachine none;
    none.mouse.present = false;
    Station t(none.m, kStamperBuild);
    MouseReset(t);
    EXPECT_EQ(t.nUseMouse, 0);
    // The same missing mouse that the other build merely records in nUseMouse ends the program in
    // this one.
    Station t2(none.m, kStamper2Build);
    EXPECT_THROW(MouseReset(t2), platform::ProgramExit);
}

TEST(TerminalMouse, PressHoldAndReleaseFollowTheEvents) {
    // The terminal back end keeps the driver's state from press and release events, so a
    // "wait until the button is released" loop sees the button held in between.
    platform::EventMouse mouse;
    mouse.set_present(true);
    EXPECT_TRUE(mouse.reset());
    // Events carry cells counted from 0, and position() gives them times 8: 63 becomes 504 and 24
    // becomes 192.
    mouse.on_event(63, 24, 1, true);  // press at column 64, row 25
    int x = 0, y = 0;
    mouse.position(x, y);
    EXPECT_EQ(x, 504);
    EXPECT_EQ(y, 192);
    EXPECT_EQ(mouse.buttons(), 1);
    EXPECT_EQ(mouse.buttons(), 1);  // still held: no click synthesised
    mouse.on_event(63, 24, 2, true);
    EXPECT_EQ(mouse.buttons(), 3);
    // A release clears only its own bit, so 3 becomes 2.
    mouse.on_event(63, 24, 1, false);
    EXPECT_EQ(mouse.buttons(), 2);
    // A release moves the pointer too, here to 80, 24.
    mouse.on_event(10, 3, 2, false);
    EXPECT_EQ(mouse.buttons(), 0);
    mouse.position(x, y);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 24);
}

TEST(TerminalKeys, CursesCodesBecomeBiosKeyWords) {
    // The high byte is the scan code and the low byte the character; carriage return and line feed
    // both become Enter.
    EXPECT_EQ(platform::curses_key_to_word('\r'), 0x1C0D);
    EXPECT_EQ(platform::curses_key_to_word('\n'), 0x1C0D);
    EXPECT_EQ(platform::curses_key_to_word(27), 0x011B);
    EXPECT_EQ(platform::curses_key_to_word(127), 0x0E08);
    EXPECT_EQ(platform::curses_key_to_word('a'), 0x1E61);
    EXPECT_EQ(platform::curses_key_to_word('A'), 0x1E41);
    EXPECT_EQ(platform::curses_key_to_word('3'), 0x0433);
    EXPECT_EQ(platform::curses_key_to_word('-'), 0x0C2D);
    // The keypad's 3 carries the same character as the top row's but scan code 0x51 instead of
    // 0x04.
    EXPECT_EQ(platform::keypad_key_word('3'), 0x5133);
    EXPECT_EQ(platform::keypad_key_word('0'), 0x5230);
}

TEST(StartPattern, BuffersBeforeAnyFileIsLoaded) {
    TestMachine tm;
    Station s(tm.m, kStamperBuild);
    // The second argument is the last index filled, inclusive: 1 starts at index 38 and still
    // stands at 253, while 254 stays 0.
    Init_Buffers(s, 253);
    EXPECT_EQ(s.data[37], 0);
    EXPECT_EQ(s.data[38], 1);
    EXPECT_EQ(s.data[253], 1);
    EXPECT_EQ(s.data[254], 0);
    EXPECT_EQ(s.data1[38], 1);
    Init_Buffers(s, 255);
    EXPECT_EQ(s.data[255], 1);
}

TEST(FirstValues, AsTheStationStarts) {
    TestMachine tm;
    Station s(tm.m, kStamperBuild);
    EXPECT_EQ(s.WhatModel, -1);
    EXPECT_EQ(s.Chk_Pcode, 1);
    EXPECT_EQ(s.MY_ID, 24);
    EXPECT_EQ(s.T, 1);
    EXPECT_EQ(s.key, 0);
    EXPECT_EQ(s.EepromSave_FG, 0);
    EXPECT_EQ(s.nFirstCheck, 0);
}

}  // namespace
