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

TEST(Script, ClickOnTheMenuRowEndsTheProgram) {
    std::string path = write_script("t_click.scr", "click 600 192 left\nexpect never shown\n");
    std::string out;
    int rc = testing_support::run_command(testing_support::program_path("stamper") + " --sim --script " + path + " W 2>&1", out);
    EXPECT_EQ(rc, 1) << out;  // Exit[F10] clicked: the loop ends before the expectation runs
}

}  // namespace
