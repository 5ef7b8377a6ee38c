// The main loop's commands, driven through scripts on the virtual clock.
#include <gtest/gtest.h>

#include "data/param.h"
#include "station/ddc.h"
#include "station/video.h"
#include "support/test_machine.h"

using namespace station;
using testing_support::ScriptedMachine;

namespace {

// Runs the loop until it ends (F10, or the right button with a command pending) or the script
// runs out; true when the loop itself ended.
bool run_loop(Station& s) {
    // The meaning is the reverse of the helper in the EDID 2.0 tests: true here says that the loop
    // ended by itself.
    try {
        Main_Loop(s);
        return true;
    } catch (const platform::ScriptFinished&) {
        return false;
    }
}

// Stands in for loading a model file by setting just the two save flags. A station on which this
// was not called counts as having no model, and several tests depend on that.
void as_loaded(Station& s, int eeprom, int mcu) {
    s.EepromSave_FG = eeprom;
    s.McuSave_FG = mcu;
}

TEST(MainLoop, F3AndF1DoNothingBeforeAModelIsLoaded) {
    ScriptedMachine sm({"key F3", "key F1", "wait 50"});
    Station s(sm.m, kStamperBuild);
    s.work_method = 1;
    // Drawn once before the snapshot, so that any difference afterwards would come from the keys.
    Display_data(s, 0);
    auto before = sm.m.screen.dump_utf8();
    EXPECT_FALSE(run_loop(s));
    EXPECT_EQ(s.key, 0);
    EXPECT_EQ(sm.m.screen.dump_utf8(), before);
}

TEST(MainLoop, F9SwitchesTheMismatchCheckOnTheSecondPressInWriteMode) {
    for (int presses : {1, 2, 3, 4}) {
        // The script is the same key repeated, one line for each press.
        std::vector<std::string> lines(static_cast<size_t>(presses), "key F9");
        ScriptedMachine sm(lines);
        Station s(sm.m, kStamperBuild);
        s.work_method = 1;
        s.MISMATCH_CHECK = 1;
        run_loop(s);
        // The first press changes nothing and the second switches. Starting from 1, the values
        // after one to four presses are 1, 0, 0, 1.
        EXPECT_EQ(s.MISMATCH_CHECK, presses >= 2 && presses < 4 ? 0 : 1) << presses;
    }
    ScriptedMachine sm({"key F9", "key F9"});
    Station s(sm.m, kStamperBuild);
    s.work_method = 0;  // other modes: nothing
    s.MISMATCH_CHECK = 1;
    run_loop(s);
    EXPECT_EQ(s.MISMATCH_CHECK, 1);
}

TEST(MainLoop, F8SwitchesOnlyWhenTwoEdidsAreLoaded) {
    {
        ScriptedMachine sm({"key F8"});
        Station s(sm.m, kStamperBuild);
        s.analog_digital = 1;
        s.nUseJigPortNo = 0;
        // Written straight to the screen as a probe: a redraw of row 10 would wipe it out.
        WriteString(s, 0, 10, "marker", 0x07);
        run_loop(s);
        EXPECT_EQ(s.analog_digital, 0);
        EXPECT_EQ(sm.m.screen.row_utf8(10), "marker");  // not redrawn
    }
    {
        ScriptedMachine sm({"key F8"});
        Station s(sm.m, kStamperBuild);
        s.nUseJigPortNo = 3;
        run_loop(s);
        // A new station starts with analog_digital at 1, and with port number 3 the key leaves it
        // there.
        EXPECT_EQ(s.analog_digital, 1);
    }
}

// Remembers every screen the program showed while it waited.
class RecordingFrontEnd final : public platform::FrontEnd {
public:
    // The screens are collected because a message may be gone again by the time the loop returns,
    // and the final screen would not show it.
    void idle(const platform::TextScreen& screen) override { seen += screen.dump_utf8(); }
    void console_write(std::string_view) override {}
    std::string seen;
};

TEST(MainLoop, F7SwitchesTheProductCodeCheckWithItsMessage) {
    ScriptedMachine sm({"key F7", "wait 2000"});
    RecordingFrontEnd rec;
    // The recorder is declared before the station and replaces the machine's front end before the
    // loop starts.
    sm.m.front = &rec;
    Station s(sm.m, kStamperBuild);
    run_loop(s);
    EXPECT_EQ(s.Chk_Pcode, 0);
    EXPECT_NE(rec.seen.find("Now Disable Product code Check!!"), std::string::npos);
    // Without this the second search could find text that was left from the first run.
    rec.seen.clear();
    ScriptedMachine again({"key F7"});
    again.m.front = &rec;
    Station t(again.m, kStamperBuild);
    t.Chk_Pcode = 0;
    run_loop(t);
    EXPECT_EQ(t.Chk_Pcode, 1);
    EXPECT_NE(rec.seen.find("Now Enable Product code Check!!"), std::string::npos);
}

TEST(MainLoop, RightButtonWithACommandPendingEndsTheProgram) {
    ScriptedMachine sm({"click 300 100 right"});
    Station s(sm.m, kStamperBuild);
    s.nUseMouse = 1;
    as_loaded(s, 0xA0, 0xAF);
    s.work_method = 0;
    // A pending command is needed for the right button to end the loop.
    s.key = 33;  // the standby
    EXPECT_TRUE(run_loop(s));
}

TEST(MainLoop, RightButtonEndsTheProgramFromAWaitingCommandButNotMidCycle) {
    // The waiting commands (the standby, the label prompt) are left by the right button; a
    // cycle step (read-back, write, video-card read) is finished and the click is dropped.
    struct Case {
        const char* what;
        int key, work_method;
        bool ends;
    } cases[] = {
        {"standby", 33, 0, true},         {"label prompt", 33, 1, true}, {"read-back", 26, 1, false},
        {"write", 27, 1, false},          {"video-card read", 30, 2, false},
    };
    for (const Case& c : cases) {
        ScriptedMachine sm({"click 300 100 right"});
        Station s(sm.m, kStamperBuild);
        s.nUseMouse = 1;
        as_loaded(s, 0xA0, 0xAF);
        s.work_method = c.work_method;
        // The pending command is put in directly, so the click meets the loop at exactly that step
        // without a cycle having to be run up to it.
        s.key = c.key;
        EXPECT_EQ(run_loop(s), c.ends) << c.what;
    }
}

// The same set-up as the test that ends the program, but without as_loaded: the click is dropped
// and the script runs out.
TEST(MainLoop, RightButtonIsIgnoredWithoutAModel) {
    ScriptedMachine sm({"click 300 100 right"});
    Station s(sm.m, kStamperBuild);
    s.nUseMouse = 1;
    s.key = 33;
    s.work_method = 0;
    EXPECT_FALSE(run_loop(s));
}

TEST(MainLoop, PgUpAndPgDnStepTheDescriptorAndTheScreenWrapsIt) {
    // The loop only counts; the screen's refresh wraps 0 to 4 and 5 to 1 when it draws.
    struct Case {
        // PgDn counts down and PgUp counts up. In the first row, with a redraw after each key, 1
        // goes to 0 and is wrapped to 4, then to 3, then back to 4. In the second row 4 goes to 5
        // and is wrapped to 1.
        int from;
        std::vector<std::string> keys;
        int tno;
    } const cases[] = {
        {1, {"key PgDn", "key PgDn", "key PgUp"}, 4},
        {4, {"key PgUp"}, 1},
        {2, {"key PgDn"}, 1},
        {2, {"key PgUp", "key PgUp"}, 4},
    };
    for (const Case& c : cases) {
        ScriptedMachine sm(c.keys);
        Station s(sm.m, kStamperBuild);
        s.tno = c.from;
        run_loop(s);
        EXPECT_EQ(s.tno, c.tno) << "from " << c.from << ", " << c.keys.size() << " keys";
        // The number must also be on the screen, which shows that the refresh ran after the last
        // key.
        EXPECT_NE(sm.m.screen.row_utf8(17).find("#" + std::to_string(c.tno)), std::string::npos)
            << sm.m.screen.dump_utf8();
    }
}

TEST(MainLoop, F10AndTheExitItemEndTheLoop) {
    for (const char* line : {"key F10", "click 600 192 left"}) {
        ScriptedMachine sm({line});
        Station s(sm.m, kStamperBuild);
        s.nUseMouse = 1;
        EXPECT_TRUE(run_loop(s)) << line;
        // The key and the menu click end in the same command code, 34.
        EXPECT_EQ(s.key, 34);
    }
}

TEST(MainLoop, DataIsReducedToEightBitsOnEveryPass) {
    ScriptedMachine sm({"wait 10"});
    Station s(sm.m, kStamperBuild);
    // 0x1FF loses its ninth bit and -1 has all its low bits set, so both must come out as 0xFF
    // after a pass of the loop.
    s.data[5] = 0x1FF;
    s.data[6] = -1;
    run_loop(s);
    EXPECT_EQ(s.data[5], 0xFF);
    EXPECT_EQ(s.data[6], 0xFF);
}

}  // namespace
