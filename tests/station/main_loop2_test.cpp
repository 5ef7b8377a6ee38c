// The EDID 2.0 build's start-up and main loop on a headless machine.
#include <gtest/gtest.h>

#include <string>

#include "data/harness.h"
#include "station/ddc2.h"

namespace {

using station::Station;

// Runs the loop until the script has run out; false when the loop itself ended (F10).
bool loop(datatest::Harness& h) {
    // Both ways out leave the harness intact, so a test can look at the screen and the station
    // variables afterwards.
    try {
        station::Main_Loop_edid2(*h.s);
        return false;
    } catch (const platform::ScriptFinished&) {
        return true;
    }
}

TEST(Edid2MainLoop, StartsOnlyForAModelKeptInTheEeprom) {
    // Whatever the MCU flag says, 0xA0 in the EEPROM flag brings the prompt, and 0xAF there brings
    // none.
    struct Case {
        int eeprom, mcu;
        bool prompt;
    } cases[] = {{0xAF, 0xA0, false}, {0xA0, 0xAF, true}, {0xA0, 0xA0, true}};
    // The key and a left click on the menu must have the same effect, so all the flag pairs are
    // run with both.
    for (const char* start : {"key F3", "click 200 192 left"}) {
        for (const Case& c : cases) {
            datatest::Harness h({start, "wait 100"}, station::kStamper2Build);
            h.s->EepromSave_FG = c.eeprom;
            h.s->McuSave_FG = c.mcu;
            EXPECT_TRUE(loop(h));
            EXPECT_EQ(h.row(25).find("Press Right-Button") != std::string::npos, c.prompt) << start << " " << c.eeprom;
            // 33 is the standby command left pending; 0 means that nothing was started.
            EXPECT_EQ(h.s->key, c.prompt ? 33 : 0);
        }
    }
}

TEST(Edid2MainLoop, RightButtonAndUnknownKeysStartNothing) {
    datatest::Harness h({"click 300 100 right", "wait 100", "key F7", "key Home", "type abc", "wait 100"},
                        station::kStamper2Build);
    // These flags would let F3 start the standby, so a key value of 0 at the end is due to the
    // input and not to a missing model.
    h.s->EepromSave_FG = 0xA0;
    h.s->McuSave_FG = 0xAF;
    h.s->WhatModel = 0;
    h.s->work_method = 1;
    EXPECT_TRUE(loop(h)) << "the right button does not end the program here";
    EXPECT_EQ(h.s->key, 0);
}

TEST(Edid2StartUp, BuffersGetTheirPatternUpTo255AndTheScreenIsDrawn) {
    datatest::Harness h({"wait 100", "peek"}, station::kStamper2Build);
    Station& s = *h.s;
    // The checks run from inside the program, at the script's peek line, so the callback has to be
    // in place before run is called.
    h.on_peek = [&] {
        for (const int16_t* b : {s.data, s.data1, s.data2}) {
            // Indexes 37 and 38 are the two sides of the edge: zeros end at 37 and ones begin at
            // 38.
            EXPECT_EQ(b[37], 0);
            EXPECT_EQ(b[38], 1);
            EXPECT_EQ(b[254], 1);
        }
        EXPECT_EQ(s.data1[255], 1);
        EXPECT_EQ(s.data2[255], 1);
        // The first screen's checksum step has made the pattern's block sum to 0: 217 ones.
        EXPECT_EQ(s.data[255], 256 - 217);
        EXPECT_EQ(s.ModelCount, 'c');
        EXPECT_NE(h.row(1).find("<Ver 1.20.c>"), std::string::npos);
        EXPECT_NE(h.row(25).find("Load File[F5]"), std::string::npos);
    };
    // As in the option tests, the first word is the mode and not the program's name.
    const char* argv[] = {"w"};
    try {
        // The start-up leads into the main loop, which is left through the exception when the
        // script runs out.
        s.build.run(s, 1, argv);
    } catch (const platform::ScriptFinished&) {
    }
    EXPECT_EQ(s.work_method, 1);
}

}  // namespace
