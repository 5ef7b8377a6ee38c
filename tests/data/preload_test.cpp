// Starting the bench with data files loaded.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <unistd.h>

#include "bench/preload.h"
#include "data/loaddata.h"
#include "harness.h"
#include "support/test_machine.h"

namespace {

// take_preload edits the settings string in place: load= and date= go into the Preload and the
// other items stay behind in their order. For example "board=x,load=A,D,date=20040301,log=f"
// leaves "board=x,log=f". D carries no key of its own, so it counts as the second file of load=.
TEST(PreloadSettings, LoadItemsAreTakenOutOfTheBenchSettings) {
    const std::string a = (datatest::examples_dir() / "dual_a.hex").string();
    const std::string d = (datatest::examples_dir() / "dual_d.hex").string();
    struct Case { std::string settings; bool ok; std::string analog, digital, rest; int year, month, day; };
    const Case cases[] = {
        {"", true, "", "", "", 0, 0, 0},
        {"load=" + a, true, a, "", "", 0, 0, 0},
        {"load=" + a + "," + d, true, a, d, "", 0, 0, 0},
        {"board=x,load=" + a + "," + d + ",date=20040301,log=f", true, a, d, "board=x,log=f", 2004, 3, 1},
        {"load=" + a + ",date=2004031", false, "", "", "", 0, 0, 0},
        {"date=20040301", false, "", "", "", 0, 0, 0},
        {"load=/tmp/nowhere/none.hex", false, "", "", "", 0, 0, 0},
        {"load=" + datatest::examples_dir().string() + "/make_examples.py", false, "", "", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, because take_preload rewrites the string it is given.
        std::string settings = c.settings, error;
        bench::Preload p;
        EXPECT_EQ(bench::take_preload(settings, p, error), c.ok) << c.settings << ": " << error;
        // After a refusal only the reason is checked. What the settings and the Preload then hold
        // is left open, so callers must not rely on them.
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(p.analog, c.analog);
        EXPECT_EQ(p.digital, c.digital);
        EXPECT_EQ(settings, c.rest);
        // Without date= the three numbers stay 0.
        EXPECT_EQ(p.year, c.year);
        EXPECT_EQ(p.month, c.month);
        EXPECT_EQ(p.day, c.day);
    }
}

// Year 0 is also what an undated Preload holds, so the year cannot tell whether date= was given.
// The flag p.dated tells the two apart.
TEST(PreloadSettings, DateIsEightDigitsAndAYearZeroIsStillAGivenDate) {
    const std::string a = (datatest::examples_dir() / "basic.hex").string();
    struct Case { std::string date; bool ok; };
    // Every text here is eight characters long, so a length check alone would pass them all. A
    // sign, a blank or a NUL must each be refused as a non-digit. The NUL cases give their length,
    // since the string would otherwise end at the first NUL, and the literals are split because
    // "\0301" would be read as the octal escape \030 followed by '1'.
    const Case cases[] = {
        {"20040301", true},
        {"00000101", true},  // taken as given: the station's date check refuses it later
        {"-0000001", false},
        {"+2004030", false},
        {" 2004030", false},
        {std::string("\0\0" "000101", 8), false},
        {std::string("2004\0" "301", 8), false},
    };
    for (const Case& c : cases) {
        std::string settings = "load=" + a + ",date=" + c.date, error;
        bench::Preload p;
        EXPECT_EQ(bench::take_preload(settings, p, error), c.ok) << c.date;
        if (c.ok) {
            EXPECT_TRUE(p.dated) << c.date;
        }
    }
}

TEST(PreloadKeyboard, RunsItsActionOnceAtTheFirstPoll) {
    datatest::Harness h({"type a"});
    int runs = 0;
    bench::FirstPollKeyboard kb(*h.m.keyboard, [&] { ++runs; });
    // Building the wrapper must not run the action; only a poll may.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(kb.read_key() & 0xFF, 'a');
    // This second poll finds the one scripted key already used up, and it must not run the action
    // again.
    EXPECT_FALSE(kb.key_waiting());
    EXPECT_EQ(runs, 1);

    // The preload's F5 comes first, then the real keyboard's keys.
    datatest::Harness g({"type a"});
    bench::FirstPollKeyboard first(*g.m.keyboard, [] {}, platform::keys::F5);
    // The poll comes before any read here: the extra key has to be visible to code that asks
    // key_waiting first and reads only when told there is something.
    EXPECT_TRUE(first.key_waiting());
    EXPECT_EQ(first.read_key(), platform::keys::F5);
    EXPECT_EQ(first.read_key() & 0xFF, 'a');
}

TEST(PreloadLoad, DualPairWithTheStationsOwnLoader) {
    datatest::Harness h;
    station::Station& s = *h.s;
    const std::string a = (datatest::examples_dir() / "dual_a.hex").string();
    const std::string d = (datatest::examples_dir() / "dual_d.hex").string();
    // Each file is passed as a path to open and a separate name to show. The station keeps the
    // name, as the next two checks prove with paths that are much longer. The load has to succeed
    // for the rest to mean anything, hence ASSERT.
    ASSERT_EQ(station::Load_Files_Direct(s, a.c_str(), "dual_a.hex", d.c_str(), "dual_d.hex", 2004, 3, 1), 1);
    EXPECT_STREQ(s.szDataFileName, "dual_a.hex");
    EXPECT_STREQ(s.szDataFileName2, "dual_d.hex");
    EXPECT_EQ(s.nUseJigPortNo, 3);
    EXPECT_EQ(s.WhatModel, 22);
    for (const station::EdidBuffer* b : {&s.data, &s.data2}) {
        // Bytes 16 and 17 of an EDID are the week and the year less 1990, so 2004 gives 14. 1
        // March is day 61; counting plain sevens from 1 January would give week 9, so the 10 also
        // pins how weeks are counted.
        EXPECT_EQ((*b)[16], 10);
        EXPECT_EQ((*b)[17], 14);
        int sum = 0;
        // All 128 bytes of an EDID block, checksum included, must add up to a multiple of 256. The
        // checksum therefore has to fit the stamped week and year, in both buffers.
        for (int k = 0; k < 128; ++k) sum += (*b)[k];
        EXPECT_EQ(sum % 256, 0);
    }
    // In an EDID the top bit of byte 20 marks a digital input, so this shows that the second
    // buffer holds the digital file and not a copy of the analog one.
    EXPECT_EQ(s.data2[20], 0x80);
}

TEST(PreloadLoad, RefusalsLeaveNoFileLoaded) {
    const std::string a = (datatest::examples_dir() / "dual_a.hex").string();
    const std::string mcu = (datatest::examples_dir() / "mcu.hex").string();
    struct Case { const char* what; std::string analog, digital; int year; };
    // Month and day are fixed in the call below, so the second case differs from the 1 March 2004
    // of the others by its year alone.
    const Case cases[] = {{"missing file", "/tmp/nowhere/x.hex", "", 2004},
                          {"a date that does not exist", a, "", 1980},
                          {"second file for a model without the port choice", mcu, a, 2004},
                          {"the digital file of the analog file's name", a, a, 2004}};
    for (const Case& c : cases) {
        datatest::Harness h;
        // Equal paths also get equal shown names, "x.hex" twice; otherwise the second name is
        // "y.hex".
        const bool same = c.digital == c.analog;
        // An empty digital path is passed as a null pointer, which stands for no second file;
        // c_str() would give a pointer to an empty name instead.
        EXPECT_EQ(station::Load_Files_Direct(*h.s, c.analog.c_str(), "x.hex", c.digital.empty() ? nullptr : c.digital.c_str(),
                                             same ? "x.hex" : "y.hex", c.year, 3, 1),
                  -1)
            << c.what;
        // Neither name may be set, even where the analog file is fine by itself and the refusal is
        // due to the second one.
        EXPECT_STREQ(h.s->szDataFileName, "") << c.what;
        EXPECT_STREQ(h.s->szDataFileName2, "") << c.what;
    }
}

// The preload is the load command F5 runs, follow-up included: in write mode with the
// mismatch function off (option M), a load of a model with the mismatch check leaves F9 one
// press from switching it, whichever way the file came.
TEST(PreloadLoad, GoesThroughTheLoadCommandWithItsFollowUp) {
    struct Case {
        const char* what;
        const char* sim;
        const char* script;
    } cases[] = {
        {"preload", "--sim=load=arvelo.hex,date=20040301", "wait 100\nkey F9\nwait 100\ndump\n"},
        {"F5", "--sim",
         "key F5\nwait 10\ntype arvelo.hex\nenter\ntype y\nwait 10\ntype 20040301\ntype y\ntype 1\nwait 100\n"
         "key F9\nwait 100\ndump\n"},
    };
    for (const Case& c : cases) {
        const std::string script = testing::TempDir() + "preload_f9.scr";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before the program opens it.
        std::ofstream(script) << c.script;
        std::string out;
        const int rc = testing_support::run_command("cd " + datatest::examples_dir().string() + " && " +
                                                        testing_support::program_path("stamper") + " --record off " + c.sim +
                                                        " --script " + script + " W M",
                                                    out);
        EXPECT_EQ(rc, 0) << c.what;  // every line ran
        // Row 2 starts after the first newline. If the output has none, npos + 1 wraps to 0 and
        // the whole output is compared, so the check fails with a readable text instead of
        // throwing.
        const size_t row2 = out.find('\n') + 1;
        EXPECT_EQ(out.substr(row2, out.find('\n', row2) - row2), "Buyer: ARVELO    [DATA FILE: arvelo.hex]") << c.what << "\n" << out;
    }
}

// A script with a preload: run in examples/ with stdout and stderr together.
int preload_run(const char* prog, const std::string& sim, const std::string& script, std::string& out,
                const char* mode = "W") {
    // A file of the test's own: ctest runs the tests side by side in one scratch folder.
    static int n = 0;
    // The process id keeps parallel test processes apart, and the counter separates several runs
    // within one test.
    const std::string path = testing::TempDir() + "preload_run_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             std::to_string(getpid()) + "_" + std::to_string(++n) + ".scr";
    std::ofstream(path) << script;
    // The run keeps no record in examples/ (the operator's file) unless the test names one.
    const std::string own_record = sim.find("--record") == std::string::npos ? " --record off " : " ";
    // The timeout ends a run that waits for a key nobody will press. sim enters the shell line
    // unquoted, which lets callers append a second option such as --record to it, so its paths
    // must be free of blanks and shell characters.
    const int rc = testing_support::run_command("cd " + datatest::examples_dir().string() + " && timeout 120 " +
                                            testing_support::program_path(prog) + own_record + sim + " --script " + path +
                                            " " + mode + " 2>&1",
                                        out);
    std::remove(path.c_str());
    return rc;
}

// The load has run to its end before the script's first line: the line sees the loaded
// screen, and the read-back wait question of release 4.40 (EEPROM-only models) is answered
// by readback= (1 when not given), so the preload never waits for a key.
TEST(PreloadLoad, TheFirstLineRunsAfterTheWholeLoad) {
    // readback= may stand before or after load=; the qcstamp cases try both orders.
    struct Case { const char* prog; const char* sim; const char* row2; } const cases[] = {
        {"stamper", "--sim=load=basic.hex", "Buyer: BASIC    (No Serial) [DATA FILE: basic.hex]"},
        {"stamper", "--sim=load=dual_a.hex,dual_d.hex", "[DATA FILE: dual_a.hex]"},
        {"stamp440", "--sim=load=basic.hex", "Buyer: BASIC    (No Serial) [DATA FILE: basic.hex]"},
        {"stamp440", "--sim=load=basic.hex,readback=2", "[DATA FILE: basic.hex (MV)]"},
        {"qcstamp", "--sim=load=basic.hex,readback=1", "Buyer: BASIC    (No Serial) [DATA FILE: basic.hex]"},
        {"qcstamp", "--sim=readback=2,load=basic.hex", "[DATA FILE: basic.hex (MV: 3.0sec)]"},
        {"stamper2", "--sim=load=edid2_basic.hex", "edid2_basic.hex"},
    };
    for (const Case& c : cases) {
        std::string out;
        // The script's single line is the check itself: the run returns 0 only if row 2 already
        // shows the loaded file when that line runs.
        EXPECT_EQ(preload_run(c.prog, c.sim, std::string("expect-row 2 ") + c.row2 + "\n", out), 0)
            << c.prog << " " << c.sim << "\n" << out;
    }
    // The 3.0 s answer is the one the cycle waits by: the read-back waits 3.0 s after the write.
    std::string out;
    EXPECT_EQ(preload_run("stamp440", "--sim=load=basic.hex,readback=2",
                          "click 320 96 right\nseen Wait for Read EEPROM(3.0sec)\n", out), 0) << out;
}

TEST(PreloadSettings, TheChecksOfTheLoadDialogue) {
    // The second case reaches the same file by another path. Names are compared without their
    // directories, so the message gives plain 'dual_a.hex'.
    struct Case { const char* sim; const char* why; } const cases[] = {
        {"--sim=load=basic.hex,basic.hex", "load: the analog and the digital file have the same name 'basic.hex'"},
        {"--sim=load=dual_a.hex,../examples/dual_a.hex", "load: the analog and the digital file have the same name 'dual_a.hex'"},
        {"--sim=load=basic.hex,readback=3", "readback: give 1 (1.5 s) or 2 (3.0 s)"},
        {"--sim=readback=1", "readback: only with load=FILE"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(preload_run("stamper", c.sim, "dump\n", out), 1) << c.sim << "\n" << out;
        EXPECT_NE(out.find(std::string("stamper: --sim: ") + c.why), std::string::npos) << c.sim << "\n" << out;
        // The script only dumps the screen, and "----" is taken as the mark of that dump. Its
        // absence shows that the script never started.
        EXPECT_EQ(out.find("----"), std::string::npos) << c.sim << ": the program ran\n" << out;
    }
}

// Without date= the preload stamps today, as an interactive run does; clock= fixes the day.
TEST(PreloadLoad, AScriptRunStampsTheRealDateUnlessTheClockIsFixed) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char today[16];
    std::strftime(today, sizeof today, "%Y%m%d", &t);
    // Cuts the text from " Week " to the end of its line. When there is none, the whole output
    // comes back, so a failed comparison shows what the program said.
    auto week_row = [](const std::string& sim) {
        std::string out;
        preload_run("stamper", sim, "dump\n", out);
        const size_t at = out.find(" Week ");
        return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
    };
    const std::string dated = week_row(std::string("--sim=load=basic.hex,date=") + today);
    // Without this guard, two runs failing with the same message would compare equal below and the
    // test would pass.
    ASSERT_NE(dated.find(" OF "), std::string::npos) << dated;
    EXPECT_EQ(week_row("--sim=load=basic.hex"), dated) << "today is " << today;
    // The first eight digits of clock= are the date, 3 March 1998, so the stamp must match that of
    // date=19980303; the remaining six are the time.
    EXPECT_EQ(week_row("--sim=load=basic.hex,clock=19980303100509"), week_row("--sim=load=basic.hex,date=19980303"));
    // Proves that the row really changes with the date; a constant row would satisfy the
    // equalities above.
    EXPECT_NE(week_row("--sim=load=basic.hex,clock=19980303100509"), dated);
}

}  // namespace

namespace {

// A file the load would refuse stops the start-up with the load's reason: nothing runs and
// no record is created, as for every other wrong preload setting.
TEST(PreloadSettings, AFileTheLoadWouldRefuseStopsTheStart) {
    datatest::ScratchDir dir;
    // 'A' is a valid hex digit and 256 is a full block, so only the missing header can get this
    // file refused.
    dir.write("letters.hex", std::string(256, 'A'));
    dir.write("short.hex", "00FFFFFF");
    // A complete block comes first, so the length alone is at fault: 256 + 70000 = 70256 bytes.
    dir.write("long.hex", datatest::digits(256) + std::string(70000, '0'));
    const std::string d = dir.path().string() + "/";
    // stamper2 needs 512 digits, so it turns down basic.hex, which the other programs load. For
    // letters.hex it reports the length, not the contents, as the count is checked first. The
    // dual_a.hex pair shows that the second file is checked too.
    struct Case { const char* prog; std::string sim, why; } const cases[] = {
        {"stamper", "--sim=load=" + d + "letters.hex",
         "load: " + d + "letters.hex: Not an EDID (no header 00 FF FF FF FF FF FF 00)"},
        {"stamper", "--sim=load=" + d + "short.hex", "load: " + d + "short.hex: Too short: 8 of 256 digits"},
        {"stamp440", "--sim=load=" + d + "long.hex", "load: " + d + "long.hex: Too long for a data file (70256 bytes)"},
        {"stamper", "--sim=load=dual_a.hex," + d + "letters.hex",
         "load: " + d + "letters.hex: Not an EDID (no header 00 FF FF FF FF FF FF 00)"},
        {"stamper2", "--sim=load=basic.hex", "load: basic.hex: Too short: 256 of 512 digits"},
        {"stamper2", "--sim=load=" + d + "letters.hex", "load: " + d + "letters.hex: Too short: 256 of 512 digits"},
    };
    for (const Case& c : cases) {
        const std::string db = d + "never.db";
        std::string out;
        // Naming a record here keeps preload_run from adding its own "--record off"; otherwise the
        // missing database would prove nothing.
        EXPECT_EQ(preload_run(c.prog, c.sim + " --record " + db, "dump\n", out), 1) << c.sim << "\n" << out;
        EXPECT_NE(out.find(std::string(c.prog) + ": --sim: " + c.why + "\n"), std::string::npos) << c.sim << "\n" << out;
        EXPECT_EQ(out.find("----"), std::string::npos) << c.sim << ": the program ran\n" << out;
        EXPECT_FALSE(std::filesystem::exists(db)) << c.sim;
    }
}

// A load refused once the station runs it (the bench's I2C adapter serves EEPROM-only models
// on port 1) ends the run with its reason and 1, before the script's first line.
TEST(PreloadLoad, ALoadRefusedAtTheStationEndsTheRunWithItsReason) {
    struct Case { const char* prog; const char* sim; const char* mode; const char* why; } const cases[] = {
        {"stamper", "--sim=bus=i2c,load=mcu.hex", "R",
         "an MCU model needs the interface board (the I2C adapter writes EEPROM-only models)"},
        {"stamper", "--sim=bus=i2c,load=mcu.hex", "W",
         "an MCU model needs the interface board (the I2C adapter writes EEPROM-only models)"},
        {"stamper", "--sim=bus=i2c,load=dual_a.hex,dual_d.hex", "W",
         "a dual-input pair needs the interface board (the I2C adapter reaches port 1 only)"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(preload_run(c.prog, std::string(c.sim) + " --record off", "dump\n", out, c.mode), 1)
            << c.sim << "\n" << out;
        // The wording "load=: the load was refused" differs from that of the start-up checks
        // ("load: FILE: reason"). It shows that the files passed those checks and that the station
        // itself said no.
        EXPECT_NE(out.find(std::string(c.prog) + ": --sim: load=: the load was refused: " + c.why + "\n"),
                  std::string::npos) << c.sim << "\n" << out;
        EXPECT_EQ(out.find("----"), std::string::npos) << c.sim << ": the script went on\n" << out;
    }
}

}  // namespace
