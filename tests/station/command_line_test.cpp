// Command lines of the four programs: the usage texts and the options they set.
#include <gtest/gtest.h>

#include <vector>

#include "support/test_machine.h"

using namespace station;
using testing_support::TestMachine;

namespace {

// Checks the command line from two sides: the parser is called directly for the station's own
// options, and the built programs are started through a shell for everything else. The table test
// hands a list of words to a build's parse_options and compares seven station variables. The other
// tests look at the exit status and the captured output of real runs, covering usage, help,
// version, refused platform options and the result of a script. Runs that are meant to be refused
// get /dev/null as input, and several name a port that does not exist, so that a missing port
// message proves the refusal came first.
struct OptionCase {
    const Build* build;
    std::vector<const char*> args;
    // The order has to match the columns above the table, since the rows fill these members by
    // position.
    int work_method, Use_PQS_Count, nUseMismatch, nAllMismatchCheck, SerialNoCheck, PO_SerialNoCheck, Read_Count;
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, SetTheStationVariables) {
    const OptionCase& c = GetParam();
    TestMachine tm;
    // The station is built on the machine, so the machine is declared first and destroyed last.
    Station s(tm.m, *c.build);
    // The list holds the options alone, without a program name in front, so args[0] is the mode.
    // The rows show that case does not matter and that "Write" counts as "w". An unknown mode such
    // as X gives work_method 0, and P then leaves Use_PQS_Count at 0. In the production station P
    // counts with R, V and Q but not with W: {"R", "P"} gives 1 and {"W", "P"} gives 0.
    c.build->parse_options(s, static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(s.work_method, c.work_method);
    EXPECT_EQ(s.Use_PQS_Count, c.Use_PQS_Count);
    EXPECT_EQ(s.nUseMismatch, c.nUseMismatch);
    EXPECT_EQ(s.nAllMismatchCheck, c.nAllMismatchCheck);
    EXPECT_EQ(s.SerialNoCheck, c.SerialNoCheck);
    EXPECT_EQ(s.PO_SerialNoCheck, c.PO_SerialNoCheck);
    EXPECT_EQ(s.Read_Count, c.Read_Count);
}

//                                         mode PQS  Mis  All  SN   PO   Read
INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    ::testing::Values(
        OptionCase{&kStamperBuild, {"w", "s"}, 1, 0, 1, 0, 0, 1, 0},
        OptionCase{&kStamperBuild, {"Write", "Serial"}, 1, 0, 1, 0, 0, 1, 0},
        OptionCase{&kStamperBuild, {"W", "P"}, 1, 0, 1, 0, 1, 1, 0},
        OptionCase{&kStamperBuild, {"R", "P"}, 0, 1, 1, 0, 1, 1, 0},
        OptionCase{&kStamperBuild, {"V", "p"}, 2, 1, 1, 0, 1, 1, 0},
        OptionCase{&kStamperBuild, {"X"}, 0, 0, 1, 0, 1, 1, 0},
        OptionCase{&kStamperBuild, {"X", "P"}, 0, 0, 1, 0, 1, 1, 0},
        OptionCase{&kStamperBuild, {"Q", "P", "N"}, 3, 1, 1, 0, 1, 0, 0},
        OptionCase{&kStamperBuild, {"r", "m"}, 0, 0, 0, 0, 1, 1, 0},
        OptionCase{&kStamperBuild, {"r", "a", "n"}, 0, 0, 1, 1, 1, 0, 0},
        OptionCase{&kStamp440Build, {"q", "s", "x"}, 3, 0, 1, 0, 0, 1, 0},
        OptionCase{&kQcStampBuild, {"q", "1"}, 3, 0, 0, 0, 1, 1, 1},
        OptionCase{&kQcStampBuild, {"r", "x", "p"}, 0, 1, 0, 0, 1, 1, 0},
        OptionCase{&kQcStampBuild, {"w", "x", "p"}, 1, 0, 0, 0, 1, 1, 0},
        OptionCase{&kStamper2Build, {"q", "p"}, 3, 0, 1, 0, 1, 1, 0},
        OptionCase{&kStamper2Build, {"w"}, 1, 0, 1, 0, 1, 1, 0},
        OptionCase{&kStamper2Build, {"x"}, 0, 0, 1, 0, 1, 1, 0}),
    [](const ::testing::TestParamInfo<OptionCase>& i) {
        // GoogleTest accepts letters, digits and underscores in these names. For the words w and s
        // in row 0 the name ends in "_w_s_0"; the index keeps two rows apart even if they have the
        // same build and words.
        std::string n = std::string(i.param.build->name) + "_";
        for (const char* a : i.param.args) n += std::string(a) + "_";
        // The cast matters because isalnum is undefined for a negative char.
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n + std::to_string(i.index);
    });

TEST(Usage, EachProgramPrintsItsTextAndExitsWithOne) {
    struct { const char* prog; const Build* build; } const cases[] = {
        {"stamper", &kStamperBuild}, {"stamp440", &kStamp440Build},
        {"qcstamp", &kQcStampBuild}, {"stamper2", &kStamper2Build}};
    for (const auto& c : cases) {
        std::string out;
        int rc = testing_support::run_command(testing_support::program_path(c.prog) + " </dev/null", out);
        EXPECT_EQ(rc, 1) << c.prog;
        EXPECT_EQ(out, c.build->usage) << c.prog;
    }
    // Standard error points to --help, which lists the platform options.
    for (const auto& c : cases) {
        std::string err;
        testing_support::run_command(testing_support::program_path(c.prog) + " 2>&1 >/dev/null </dev/null", err);
        EXPECT_EQ(err, std::string(c.prog) + " --help lists the platform options too (--sim runs against the built-in bench)\n")
            << c.prog;
    }
    // The production station's text: 14 lines, no line break after the last.
    std::string u = kStamperBuild.usage;
    EXPECT_EQ(u.rfind("This program is DDC for input or verify EDID\nUsage : DDC [option1] [option2]\n\n", 0), 0u);
    EXPECT_EQ(u.substr(u.size() - 32), "  : (ex. : STAMPER Q P N<enter>)");
    EXPECT_NE(u.back(), '\n');
}

TEST(PlatformOptions, UnknownOptionIsRefusedWithoutTouchingTheTerminal) {
    std::string out;
    // The error output is joined to the standard output so that the message and any stray control
    // sequence both land in out.
    int rc = testing_support::run_command(testing_support::program_path("stamper") + " --frobnicate W 2>&1 </dev/null", out);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("unknown option --frobnicate"), std::string::npos);
    EXPECT_EQ(out.find("\x1b"), std::string::npos);  // no terminal control sequence at all
}

TEST(PlatformOptions, StandAnywhereOnTheLine) {
    // "--sim" after the mode letter is the bench all the same: without it the program would
    // open the port named by --lpt and stop there.
    struct Case { const char* args; } const cases[] = {
        {"--lpt /dev/no-such-port W --sim --script -"},
        {"W --script - --lpt /dev/no-such-port --sim"},
        {"--lpt /dev/no-such-port --script - --sim W"},
    };
    for (const Case& c : cases) {
        std::string out;
        // The script comes in through the pipe because "--script -" reads standard input. The
        // doubled backslashes leave \n for printf, which turns it into line breaks.
        int rc = testing_support::run_command(
            "printf 'expect WRITE\\nkey F10\\n' | " + testing_support::program_path("stamper") + " " + c.args + " 2>&1", out);
        // Status 0 also says that the script's expectation held: W was taken as the write mode
        // wherever it stood.
        EXPECT_EQ(rc, 0) << c.args << "\n" << out;
        EXPECT_EQ(out.find("interface board port"), std::string::npos) << c.args << "\n" << out;
    }
    // After "--" every word is the station's, even one that begins with '-'.
    std::string out;
    // Here -W reaches the station as a word of its own. It does not select the write mode as W
    // does, and the script therefore expects VERIFY DDC.
    int rc = testing_support::run_command(
        "printf 'expect VERIFY DDC\\nkey F10\\n' | " + testing_support::program_path("stamper") + " --sim --script - -- -W 2>&1", out);
    EXPECT_EQ(rc, 0) << out;
}

TEST(PlatformOptions, AWordWithADashThatIsNoOptionIsRefusedBeforeAnyDevice) {
    // No station argument begins with '-': each of these would have started read-only mode on
    // the port. The refusal comes before the port is opened and before the terminal is touched.
    for (const char* args : {"-sim W", "W -s", "-", "W S -N", "-help", "--simulate W", "W --sim --frob"}) {
        // A fresh process is started for each pairing of program and argument line, and the usage
        // line must carry that program's own name.
        for (const char* prog : {"stamper", "qcstamp", "stamper2"}) {
            std::string out;
            int rc = testing_support::run_command(
                testing_support::program_path(prog) + " --lpt /dev/no-such-port " + args + " 2>&1 </dev/null", out);
            EXPECT_EQ(rc, 1) << prog << " " << args;
            EXPECT_NE(out.find(std::string("Usage: ") + prog + " [platform options] [station options]"),
                      std::string::npos) << prog << " " << args << "\n" << out;
            // The named port does not exist, so an attempt to open it would show up as this
            // message.
            EXPECT_EQ(out.find("interface board port"), std::string::npos) << prog << " " << args << "\n" << out;
            // Terminal control sequences start with the escape character, so its absence shows
            // that the screen was left alone.
            EXPECT_EQ(out.find("\x1b"), std::string::npos) << prog << " " << args;
        }
    }
}

// The form "--lpt a" and the form "--lpt=b" count as the same option, and station words in between
// make no difference. Repeating the same value, as in "--com1 none --com1 none", is refused as
// well.
TEST(PlatformOptions, AnOptionThatTakesAValueIsGivenOnce) {
    for (const char* args : {"--script a --script b W", "--sim --sim=board=none W", "--sim=log=x W --sim=log=y",
                             "--lpt a --lpt=b W", "--com1 none --com1 none W", "--trace a --sim --trace b W",
                             "--ddc a --ddc b V", "--com2 none W --com2=none", "--bus a W --bus=b",
                             "--record off --record=off W", "--junit a --junit b W"}) {
        std::string out;
        int rc = testing_support::run_command(testing_support::program_path("stamper") + " " + args + " 2>&1 </dev/null", out);
        EXPECT_EQ(rc, 1) << args;
        EXPECT_NE(out.find("given twice"), std::string::npos) << args << "\n" << out;
        EXPECT_EQ(out.find("\x1b"), std::string::npos) << args;
    }
}

TEST(PlatformOptions, VersionOnEveryProgramAndTool) {
    struct Case { const char* prog; const char* release; } const cases[] = {
        {"stamper", "4.45.11"}, {"stamp440", "4.40.11"}, {"qcstamp", "4.40.11"}, {"stamper2", "1.20"},
        {"edidview", "4.45.11"}, {"pqs-host", "4.45.11"}, {"station-report", "4.45.11"}};
    for (const Case& c : cases) {
        std::string out;
        // Error output is thrown away, so the version line has to arrive on standard output.
        int rc = testing_support::run_command(testing_support::program_path(c.prog) + " --version 2>/dev/null </dev/null", out);
        EXPECT_EQ(rc, 0) << c.prog << "\n" << out;
        const std::string head = std::string(c.prog) + " " + c.release + " (build ";
        EXPECT_EQ(out.rfind(head, 0), 0u) << c.prog << "\n" << out;
        // Behind the head come the build's name and then ")" and a line break. An empty name would
        // give exactly head.size() + 2, so the size must be greater.
        EXPECT_GT(out.size(), head.size() + 2) << "a build named: " << out;
        EXPECT_EQ(out.substr(out.size() - 2), ")\n") << out;
    }
}

TEST(PlatformOptions, HelpListsTheModesTheOptionsAndEverySimSetting) {
    // The search below puts a space in front of these words, so that "fault=" is not satisfied by
    // "mcufault=" and "eeprom=" has to begin a word.
    const char* const settings[] = {"board=", "eeprom=", "eeprom2=", "fault=", "fault2=", "mcu=", "mcufault=",
                                    "mcucodes=", "ddc=", "bus=", "log=", "clock=", "host=", "load=", "date=", "readback="};
    struct Case { const char* prog; const char* options; } const cases[] = {
        {"stamper", "RWVQSAMPN"}, {"stamp440", "RWVQSAMPN"}, {"qcstamp", "RWQV1P"}, {"stamper2", "RWQV"}};
    for (const Case& c : cases) {
        // The third form shows that help is given even when a mode letter stands before it.
        for (const char* flag : {"--help", "-h", "W --help"}) {
            std::string out;
            int rc = testing_support::run_command(testing_support::program_path(c.prog) + std::string(" ") + flag +
                                                      " 2>&1 </dev/null", out);
            // Help that was asked for ends with 0, unlike the usage text printed for an empty
            // command line, which ends with 1.
            EXPECT_EQ(rc, 0) << c.prog << " " << flag;
            // Walks the string letter by letter. Two spaces on both sides are required so that a
            // letter inside a word does not count as a listed option.
            for (const char* o = c.options; *o; ++o)
                EXPECT_NE(out.find(std::string("  ") + *o + "  "), std::string::npos) << c.prog << ": option " << *o << "\n" << out;
            for (const char* st : settings) EXPECT_NE(out.find(std::string(" ") + st), std::string::npos) << c.prog << ": " << st;
            for (const char* po : {"--sim", "--lpt", "--com1", "--com2", "--ddc", "--script", "--trace", "--bus", "--record", "--junit", "--version"})
                EXPECT_NE(out.find(po), std::string::npos) << c.prog << ": " << po;
            EXPECT_NE(out.find("Exit status"), std::string::npos) << c.prog;
        }
    }
}

TEST(ScriptStatus, ZeroWhenEveryLineRanAndEveryCheckHeldTwoOtherwise) {
    // Blank lines and comments after F10 do not count as lines left over, so the second row gives
    // 0. In the fifth row a real command is left when F10 ends the program, and that gives 2.
    struct Case { const char* what; const char* script; int status; } const cases[] = {
        {"the script runs out", "wait 100\nexpect WRITE\n", 0},
        {"F10 as the last line", "expect WRITE\nkey F10\n\n# done\n", 0},
        {"a failed expectation", "expect READ ONLY\nkey F10\n", 2},
        {"a failed jig check", "jig expect ok 1\n", 2},
        {"the program ends before the last line", "key F10\nexpect WRITE\n", 2},
        {"a wrong line", "wait soon\n", 2},
    };
    for (const Case& c : cases) {
        std::string out;
        // The script text already holds real line breaks, which the shell passes on inside the
        // single quotes.
        int rc = testing_support::run_command(
            "printf '" + std::string(c.script) + "' | " + testing_support::program_path("stamper") + " --sim --script - W 2>&1",
            out);
        EXPECT_EQ(rc, c.status) << c.what << "\n" << out;
    }
    std::string out;
    // A script file that cannot be opened gives 2 as well, the same status as a failed check.
    EXPECT_EQ(testing_support::run_command(testing_support::program_path("stamper") + " --sim --script /no/such W 2>&1", out), 2);
}

}  // namespace

namespace {

// A value is never an option: each of these would have taken the next option for its value
// (a database called --script, a run without its script).
TEST(PlatformOptions, AValueThatBeginsWithTwoDashesIsRefusedAndNothingIsCreated) {
    testing_support::ScratchDir dir("dashvalue");
    const std::string script = dir.file("s.txt", "key F10\n");
    struct Case { std::string args, message; } const cases[] = {
        {"--sim --record --script " + script + " W", "option --record needs a value, not --script"},
        {"--sim --script --record x.db W", "option --script needs a value, not --record"},
        {"--sim --record=--script W", "option --record needs a value, not --script"},
        {"--com2 --sim W", "option --com2 needs a value, not --sim"},
        {"--sim=--record W", "option --sim needs a value, not --record"},
    };
    for (const Case& c : cases) {
        std::string out;
        const int rc = testing_support::run_command("cd " + dir.dir.string() + " && " +
                                                        testing_support::program_path("stamper") + " " + c.args +
                                                        " 2>&1 </dev/null", out);
        EXPECT_EQ(rc, 1) << c.args << "\n" << out;
        EXPECT_NE(out.find("stamper: " + c.message + " (a value may not begin with --)\n"), std::string::npos)
            << c.args << "\n" << out;
        EXPECT_FALSE(std::filesystem::exists(dir.dir / "--script")) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.dir / "x.db")) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.dir / "station.db")) << c.args;
    }
}

// A start the station refuses (no terminal to show it on) creates no database; a script run
// that starts creates it.
TEST(PlatformOptions, ARefusedStartCreatesNoRecord) {
    testing_support::ScratchDir dir("refusedstart");
    std::string out;
    EXPECT_EQ(testing_support::run_command("cd " + dir.dir.string() + " && " + testing_support::program_path("stamper") +
                                               " --sim --record x.db W 2>&1 </dev/null",
                                           out),
              1)
        << out;
    EXPECT_FALSE(std::filesystem::exists(dir.dir / "x.db")) << out;
    EXPECT_EQ(testing_support::run_command("cd " + dir.dir.string() + " && printf 'key F10\\n' | " +
                                               testing_support::program_path("stamper") +
                                               " --sim --record x.db --script - W 2>&1",
                                           out),
              0)
        << out;
    EXPECT_TRUE(std::filesystem::exists(dir.dir / "x.db")) << out;
}

}  // namespace
