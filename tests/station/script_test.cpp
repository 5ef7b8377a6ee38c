// The headless front end: a script drives a program and checks its screen.
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_machine.h"

namespace {

std::string write_script(const std::string& name, const std::string& text) {
    std::string path = std::string(STATION_BINARY_DIR) + "/" + name;
    std::ofstream(path) << text;
    return path;
}

TEST(Script, DumpsTheScreenAndEndsOnF10) {
    std::string path = write_script("t_dump.scr", "dump\nkey F10\n");
    std::string out;
    int rc = testing_support::run_command(testing_support::program_path("stamper") + " --sim --script " + path + " W", out);
    EXPECT_EQ(rc, 0) << "every line ran";
    // 25 rows and the separator.
    size_t sep = out.find("----\n");
    ASSERT_NE(sep, std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.begin() + static_cast<long>(sep), '\n'), 25);
}

TEST(Script, FailedExpectationEndsAtOnceWithStatusTwo) {
    std::string path = write_script("t_fail.scr", "# a comment\n\nexpect no such text\nkey F10\n");
    std::string out;
    int rc = testing_support::run_command(
        testing_support::program_path("stamper") + " --sim --script " + path + " W 2>&1 >/dev/null", out);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(out.find("script line 3"), std::string::npos) << out;
}

TEST(Script, ExpectRowAndTypedText) {
    // Typed letters are ordinary characters to the main loop: it empties the buffer.
    std::string path = write_script("t_row.scr", "type hello\nenter\nwait 100\nexpect-row 25 Exit\nexpect-row 1 DDC\n");
    std::string out;
    int rc = testing_support::run_command(testing_support::program_path("stamper") + " --sim --script " + path + " W", out);
    EXPECT_EQ(rc, 0) << out;  // the script ran out, every check held: normal shut-down
    std::string bad = write_script("t_row2.scr", "expect-row 2 DDC\n");
    rc = testing_support::run_command(testing_support::program_path("stamper") + " --sim --script " + bad + " W 2>/dev/null", out);
    EXPECT_EQ(rc, 2);
}

TEST(Script, WrongVerbsAreReported) {
    for (const char* line : {"key F13", "click 1 2 middle", "wait soon", "frobnicate"}) {
        std::string path = write_script("t_verb.scr", std::string(line) + "\n");
        std::string out;
        int rc = testing_support::run_command(
            testing_support::program_path("stamper") + " --sim --script " + path + " W 2>&1 >/dev/null", out);
        EXPECT_EQ(rc, 2) << line;
        EXPECT_NE(out.find("script line 1"), std::string::npos) << line;
    }
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Script, EveryWayOutRunsTheShutDownOnce) {
    struct Case {
        const char* what;
        const char* script;
        int status;
    } cases[] = {
        {"F10", "key F10\n", 0},
        {"the script's end", "wait 100\n", 0},
        {"a failed expectation", "expect no such text\n", 2},
    };
    for (const Case& c : cases) {
        const std::string path = write_script("t_out.scr", c.script);
        const std::string log = std::string(STATION_BINARY_DIR) + "/t_out.log";
        std::string out;
        int rc = testing_support::run_command(
            testing_support::program_path("stamper") + " --sim=log=" + log + " --script " + path + " W 2>/dev/null", out);
        EXPECT_EQ(rc, c.status) << c.what;
        std::ifstream in(log);
        const std::string bench((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(count_of(bench, "board: printer port re-initialised"), 1u) << c.what << "\n" << bench;
        EXPECT_EQ(count_of(bench, "pqs-line: DTR off, RTS off"), 1u) << c.what << "\n" << bench;
    }
}

TEST(Script, ClickOnTheMenuRowEndsTheProgram) {
    std::string path = write_script("t_click.scr", "click 600 192 left\nexpect never shown\n# the end\n");
    std::string out;
    int rc = testing_support::run_command(testing_support::program_path("stamper") + " --sim --script " + path + " W 2>&1", out);
    // Exit[F10] clicked: the loop ends before the expectation runs, which is no check held.
    EXPECT_EQ(rc, 2) << out;
    EXPECT_NE(out.find("stamper: script line 2: the program ended before this line ran"), std::string::npos) << out;
    EXPECT_EQ(out.find("never shown"), std::string::npos) << out;
    // The same click as the last line: every line ran.
    path = write_script("t_click.scr", "click 600 192 left\n# the end\n\n");
    rc = testing_support::run_command(testing_support::program_path("stamper") + " --sim --script " + path + " W 2>&1", out);
    EXPECT_EQ(rc, 0) << out;
}

}  // namespace

namespace {

using testing_support::program_path;
using testing_support::run_command;

// Runs stamper on the bench with a script; a run that hangs is cut off after 20 s (status 124).
int run_script(const std::string& name, const std::string& text, std::string& out, const std::string& sim = "--sim",
               const char* redirect = "2>&1") {
    std::string path = write_script(name, text);
    return run_command("cd '" + std::string(STATION_SOURCE_DIR) + "/examples' && timeout 20 " + program_path("stamper") +
                           " --record off " + sim + " --script " + path + " W " + redirect,
                       out);
}

TEST(Script, AClickThatTheProgramDoesNotReadIsLetGoAndTheScriptGoesOn) {
    // The load dialogue reads keys only: the click is let go after 2 s of script time.
    std::string out;
    int rc = run_script("t_click_keys.scr", "key F5\nwait 10\nclick 300 100 left\ntype basic.hex\nexpect-row 11 basic.hex\n"
                        "expect not on the screen\n", out);
    EXPECT_EQ(rc, 2) << out;
    EXPECT_NE(out.find("script line 6"), std::string::npos) << out;
}

TEST(Script, InputTheProgramNeverTakesEndsTheScript) {
    // A program that only looks at the mouse while a key waits: the script does not wait for ever.
    testing_support::ScriptedMachine sm({"key F3"});
    int status = 0;
    try {
        for (int i = 0; i < 1000000; ++i) sm.m.mouse->buttons();
    } catch (const platform::ScriptFailed& f) {
        status = f.status;
    }
    EXPECT_EQ(status, 2);
    EXPECT_GE(sm.clock.now_ns(), 60000000000ull) << "the key had a minute of script time";
}

TEST(Script, EveryLineIsCheckedBeforeTheRun) {
    struct Case { const char* line; const char* why; } const cases[] = {
        {"frobnicate", "unknown verb 'frobnicate'"},
        {"jig expect ok l", "jig expect takes ok|ng|cue COUNT"},
        {"jig expect ok", "jig expect takes ok|ng|cue COUNT"},
        {"jig expect ok 1 2", "jig expect takes ok|ng|cue COUNT"},
        {"jig press", "jig takes"},
        {"wait", "wait takes milliseconds"},
        {"wait 10ms", "wait takes milliseconds"},
        {"click 1 2", "click takes X Y left|right"},
        {"click 1 2 left 3", "click takes X Y left|right"},
        {"key F13", "unknown key"},
        {"keyword 1G", "keyword takes"},
        {"expect", "expect takes the text"},
        {"seen", "seen takes the text"},
        {"expect-row 3", "expect-row takes a row and the text"},
        {"expect-row x text", "expect-row takes a row from 1 to 25"},
        {"dump now", "dump takes nothing"},
        {"monitor fault explode", "unknown fault 'explode'"},
        {"monitor load", "monitor: new | load FILE"},
        {"board purple", "board: 2bi"},
        {"type", "type takes the text to type"},
        {"monitor load no-such.bin", "cannot read no-such.bin: no such file"},
        {"monitor load . 2", "cannot read .: a directory, not a file"},
        {"monitor mcu load no-such.bin", "cannot read no-such.bin: no such file"},
    };
    for (const Case& c : cases) {
        std::string out;
        // The dump before the wrong line never runs: the program does not start.
        int rc = run_script("t_check.scr", std::string("dump\n# a comment\n") + c.line + "\n", out);
        EXPECT_EQ(rc, 2) << c.line << "\n" << out;
        EXPECT_NE(out.find(std::string("stamper: script line 3: ") + c.why), std::string::npos) << c.line << "\n" << out;
        EXPECT_EQ(out.find("----"), std::string::npos) << c.line << ": the program ran\n" << out;
    }
}

// A seen line right after an input line looks at what the program showed for that input,
// however the program waits on the way (a keyboard poll while it clears the buffer mid-cycle).
TEST(Script, SeenRightAfterAnInputLineLooksAtWhatTheProgramShowedForIt) {
    struct Case { const char* script; int status; } const cases[] = {
        {"click 320 96 right\nseen Write EDID to EEPROM...  Good\nseen The time was\n", 0},
        {"key F3\nenter\nseen Write EDID to EEPROM...  Good\nseen The time was\njig expect ok 1\n", 0},
        {"click 320 96 right\nseen Never shown\n", 2},
        {"click 320 96 right\nseen The time was\nseen Never shown\n", 2},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(run_script("t_seen_input.scr", c.script, out, "--sim=load=basic.hex"), c.status) << c.script << "\n" << out;
        if (c.status == 2) {
            EXPECT_NE(out.find("\"Never shown\" was not on the screen since the line before"), std::string::npos) << out;
        }
    }
}

// F3 (and F1) before a data file is loaded go nowhere: the message place says what is missing.
TEST(Script, F3BeforeAnyFileSaysToLoadOneFirst) {
    for (const char* prog : {"stamper", "stamp440", "qcstamp", "stamper2"}) {
        for (const char* mode : {"R", "W"}) {
            std::string out;
            const int rc = run_command(program_path(prog) + " --sim --script - " + mode +
                                           " 2>&1 <<'EOF'\nkey F3\nseen Load a data file first [F5]\nwait 2000\n"
                                           "expect-row 25 Exit\nkey F1\nseen Load a data file first [F5]\nEOF",
                                       out);
            EXPECT_EQ(rc, 0) << prog << " " << mode << "\n" << out;
        }
    }
}

// The window of a seen line after an input line opens when the program takes that input: a
// text that stood on the screen only before the program took the key does not count.
TEST(Script, SeenAfterAKeyCountsWhatStoodOnceTheKeyWasTaken) {
    struct Case { const char* seen; int status; } const cases[] = {
        {"seen BEFORE THE KEY", 2},
        {"seen AFTER THE KEY", 0},
    };
    for (const Case& c : cases) {
        testing_support::ScriptedMachine sm({"key F3", c.seen});
        sm.m.screen.write_string(0, 0, "BEFORE THE KEY", 0x07);
        int status = -1;
        try {
            for (int i = 0; i < 1000000; ++i) {
                if (!sm.m.keyboard->key_waiting()) continue;
                sm.m.keyboard->read_key();
                sm.m.screen.write_string(0, 0, "AFTER THE KEY ", 0x07);
            }
        } catch (const platform::ScriptFailed& f) {
            status = f.status;
        } catch (const platform::ScriptFinished&) {
            status = 0;
        }
        EXPECT_EQ(status, c.status) << c.seen;
    }
}

TEST(Script, ErrorLinesShowTheScriptsControlBytesEscaped) {
    // A script's raw bytes go to standard error as escapes: an escape sequence in a line must
    // not clear the engineer's terminal, retitle it or ring its bell.
    struct Case { std::string line, shown; } const cases[] = {
        {"frob\x1b[2Jnicate", "unknown verb 'frob\\e[2Jnicate'"},
        {"key F1\x07\x1b]0;owned\x07", "unknown key 'F1\\x07\\e]0;owned\\x07'"},
        {"wait 1\x9b" "2J", "wait takes milliseconds"},
        {"expect \x1b[31mred\x08", "expected \"\\e[31mred\\x08\" on the screen"},
        {"expect caf\xc3\xa9 \xff\xc2\x9b back\\slash", "expected \"caf\xc3\xa9 \\xFF\\xC2\\x9B back\\\\slash\" on the screen"},
    };
    for (const Case& c : cases) {
        std::string out;
        int rc = run_script("t_escape.scr", c.line + "\n", out, "--sim", "2>&1 >/dev/null");
        EXPECT_EQ(rc, 2) << c.shown;
        EXPECT_NE(out.find(c.shown), std::string::npos) << c.shown << "\n" << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << c.shown << "\n" << out;
        EXPECT_EQ(out.find('\x07'), std::string::npos) << c.shown;
        EXPECT_EQ(out.find('\x08'), std::string::npos) << c.shown;
        EXPECT_EQ(out.find("\x9b"), std::string::npos) << c.shown;
    }
}

TEST(Script, WrongPreloadDatesStopTheStartWithStatusOne) {
    // A year 0 (00000101) is a date given too, not the date of the day.
    for (const char* date : {"20041399", "19890101", "20040230", "00000101", "00001231"}) {
        std::string out;
        int rc = run_script("t_date.scr", "dump\n", out, std::string("--sim=load=basic.hex,date=") + date);
        EXPECT_EQ(rc, 1) << date << "\n" << out;
        EXPECT_NE(out.find(std::string("stamper: --sim: date=") + date), std::string::npos) << out;
        EXPECT_EQ(out.find("----"), std::string::npos) << date << ": the program ran\n" << out;
    }
    std::string out;
    EXPECT_EQ(run_script("t_date.scr", "wait 100\nexpect [DATA FILE: basic.hex]\n", out, "--sim=load=basic.hex,date=20040229"), 0)
        << out;
}

TEST(Script, SeenLooksAtEveryScreenSinceTheLineBefore) {
    // "Can not find!" stands for 1.5 s while the loader waits, and is gone when it next reads a key.
    const std::string load = "key F5\nwait 10\ntype none.hex\nenter\ntype y\n";
    std::string out;
    EXPECT_EQ(run_script("t_seen1.scr", load + "seen Can not find!\nseen Load file for analog\n", out), 0) << out;
    EXPECT_EQ(run_script("t_seen2.scr", load + "expect Can not find!\n", out), 2) << "expect sees the screen of now";
    EXPECT_EQ(run_script("t_seen3.scr", load + "# blank lines and comments do not count\n\nseen Can not find!\n", out), 0)
        << out;
    // A line in between opens a new window.
    EXPECT_EQ(run_script("t_seen4.scr", load + "wait 3000\nexpect-row 25 Exit\nseen Can not find!\n", out), 2) << out;
    EXPECT_NE(out.find("script line 8: \"Can not find!\" was not on the screen"), std::string::npos) << out;
    EXPECT_EQ(run_script("t_seen5.scr", load + "seen Never shown\n", out), 2) << out;
}

}  // namespace
