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
    EXPECT_EQ(rc, 1);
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
    EXPECT_EQ(rc, 1) << out;  // the script ran out: normal shut-down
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
        {"F10", "key F10\n", 1},
        {"the script's end", "wait 100\n", 1},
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
    std::string path = write_script("t_click.scr", "click 600 192 left\nexpect never shown\n");
    std::string out;
    int rc = testing_support::run_command(testing_support::program_path("stamper") + " --sim --script " + path + " W 2>&1", out);
    EXPECT_EQ(rc, 1) << out;  // Exit[F10] clicked: the loop ends before the expectation runs
}

}  // namespace
