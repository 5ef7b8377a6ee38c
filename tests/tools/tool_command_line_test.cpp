// The three tools' one command-line convention, run as programs: usage errors on standard error
// with status 2, --help on standard output with 0, --opt=V as --opt V, an option given twice
// refused, a number's range named.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_machine.h"

namespace {

// One finished run. The two streams are kept apart so that a test can require one to be empty
// while the other holds the text.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs one tool to its end. The arguments go into a shell command unquoted, so the shell splits
// them: "--tno 5 basic.hex" arrives as three words and "" as no argument. An argument holding a
// space or a shell character would need its own quoting.
ToolRun run_tool(const testing_support::ScratchDir& dir, const std::string& tool, const std::string& args) {
    // Every run in the same directory reuses these two files, and the redirections truncate them,
    // so runs must follow one another and each result is read before the next run.
    const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
    std::string ignored;
    ToolRun r{};
    // The cd lets a case name an example file without its path. Input from /dev/null ends at once,
    // so a tool that reads it cannot hang the test.
    r.status = testing_support::run_command("cd " + std::string(STATION_SOURCE_DIR) + "/examples && " +
                                                testing_support::program_path(tool.c_str()) + " " + args + " >" + out +
                                                " 2>" + err + " </dev/null",
                                            ignored);
    // An empty file gives "": inserting no characters sets the stream's fail bit, but str() still
    // returns the empty text.
    auto slurp = [](const std::string& path) {
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    };
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

TEST(ToolCommandLine, UsageErrorsGoToStandardErrorWithStatusTwo) {
    testing_support::ScratchDir dir("toolcli");
    // The message is what stands between "tool: " and the line end. A joined value is expected
    // back in the spaced form: "--tno=x" is reported as "--tno x".
    struct Case { const char* tool; const char* args; const char* message; } const cases[] = {
        {"edidview", "--bogus basic.hex", "unknown option --bogus"},
        {"pqs-host", "--bogus --line x", "unknown option --bogus"},
        {"station-report", "--bogus x.db", "unknown option --bogus"},
        // --help answers only a line that is otherwise well formed.
        {"edidview", "--help --bogus", "unknown option --bogus"},
        {"pqs-host", "--help --bogus", "unknown option --bogus"},
        {"station-report", "--help --bogus", "unknown option --bogus"},
        {"edidview", "--tno 1 --tno=2 basic.hex", "option --tno given twice (give it once)"},
        {"pqs-host", "--id 1 --id=2 --line x", "option --id given twice (give it once)"},
        {"station-report", "--model a --model=b x.db", "option --model given twice (give it once)"},
        {"station-report", "--serial=A1 --serial A2 x.db", "option --serial given twice (give it once)"},
        {"edidview", "--std --std basic.hex", "option --std given twice (give it once)"},
        {"edidview", "--tno 5 basic.hex", "--tno 5: give a number from 1 to 4"},
        {"edidview", "--tno=x basic.hex", "--tno x: give a number from 1 to 4"},
        {"pqs-host", "--id 999 --line x", "--id 999: give a number from 0 to 255"},
        {"pqs-host", "--id=-1 --line x", "--id -1: give a number from 0 to 255"},
        {"station-report", "--per=week x.db", "--per week: hour or day"},
        {"edidview", "--tno --std basic.hex", "option --tno needs a value, not --std (a value may not begin with --)"},
        {"pqs-host", "--line --polls", "option --line needs a value, not --polls (a value may not begin with --)"},
        {"station-report", "--svg --csv x.db", "option --svg needs a value, not --csv (a value may not begin with --)"},
        {"edidview", "--all=1 basic.hex", "option --all takes no value"},
        {"edidview", "--tno", "option --tno needs a value"},
        {"edidview", "", "no file given"},
        {"pqs-host", "", "no line given (--line DEV: the station's serial line or pty)"},
        {"station-report", "", "no database given"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run_tool(dir, c.tool, c.args);
        EXPECT_EQ(r.status, 2) << c.tool << " " << c.args;
        EXPECT_EQ(r.out, "") << c.tool << " " << c.args;
        // Compares the whole text, so an additional line fails too. For edidview with "--tno" it
        // is "edidview: option --tno needs a value", then the Try line.
        EXPECT_EQ(r.err, std::string(c.tool) + ": " + c.message + "\nTry '" + c.tool + " --help' for the options.\n")
            << c.tool << " " << c.args;
    }
}

TEST(ToolCommandLine, HelpGoesToStandardOutputWithStatusZero) {
    testing_support::ScratchDir dir("toolhelp");
    for (const char* tool : {"edidview", "pqs-host", "station-report"}) {
        for (const char* args : {"--help", "-h", "--tno=1 --help"}) {
            // The argument list with --tno is run for edidview only, which leaves seven runs of
            // the nine combinations.
            if (std::string(args).find("--tno") != std::string::npos && std::string(tool) != "edidview") continue;
            const ToolRun r = run_tool(dir, tool, args);
            EXPECT_EQ(r.status, 0) << tool << " " << args;
            // rfind from position 0 can match only at the very start, which makes this a prefix
            // test.
            EXPECT_EQ(r.out.rfind(std::string("Usage: ") + tool, 0), 0u) << tool << " " << args << "\n" << r.out;
            EXPECT_NE(r.out.find("--help"), std::string::npos) << tool;
            EXPECT_EQ(r.err, "") << tool << " " << args;
        }
    }
}

// --opt=V is --opt V: the same screen, the same answer.
TEST(ToolCommandLine, AnOptionsValueJoinedByAnEqualsSignIsTheSame) {
    testing_support::ScratchDir dir("toolequals");
    const ToolRun spaced = run_tool(dir, "edidview", "--tno 2 basic.hex");
    const ToolRun joined = run_tool(dir, "edidview", "--tno=2 basic.hex");
    // The control run: without it, a tool that ignored --tno altogether would still pass the
    // equality check.
    const ToolRun first = run_tool(dir, "edidview", "basic.hex");
    EXPECT_EQ(spaced.status, 0) << spaced.err;
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out, spaced.out);
    EXPECT_NE(joined.out, first.out) << "descriptor 2 is another screen than descriptor 1";
    // After -- every word is a file, even one that begins with a dash.
    const ToolRun dashed = run_tool(dir, "edidview", "-- --tno");
    // Status 1, not 2: the command line was well formed and the failure came from reading the
    // file. Without the leading "--", the same word is a usage error in the first test.
    EXPECT_EQ(dashed.status, 1);
    EXPECT_EQ(dashed.err.rfind("edidview: --tno: cannot read", 0), 0u) << dashed.err;
}

}  // namespace
