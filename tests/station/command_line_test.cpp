// Command lines of the four programs: the usage texts and the options they set.
#include <gtest/gtest.h>

#include <vector>

#include "support/test_machine.h"

using namespace station;
using testing_support::TestMachine;

namespace {

struct OptionCase {
    const Build* build;
    std::vector<const char*> args;
    int work_method, Use_PQS_Count, nUseMismatch, nAllMismatchCheck, SerialNoCheck, PO_SerialNoCheck, Read_Count;
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, SetTheStationVariables) {
    const OptionCase& c = GetParam();
    TestMachine tm;
    Station s(tm.m, *c.build);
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
        std::string n = std::string(i.param.build->name) + "_";
        for (const char* a : i.param.args) n += std::string(a) + "_";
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
    // The production station's text: 14 lines, no line break after the last.
    std::string u = kStamperBuild.usage;
    EXPECT_EQ(u.rfind("This program is DDC for input or verify EDID\nUsage : DDC [option1] [option2]\n\n", 0), 0u);
    EXPECT_EQ(u.substr(u.size() - 32), "  : (ex. : STAMPER Q P N<enter>)");
    EXPECT_NE(u.back(), '\n');
}

TEST(PlatformOptions, UnknownOptionIsRefusedWithoutTouchingTheTerminal) {
    std::string out;
    int rc = testing_support::run_command(testing_support::program_path("stamper") + " --frobnicate W 2>&1 </dev/null", out);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("unknown option --frobnicate"), std::string::npos);
    EXPECT_EQ(out.find("\x1b"), std::string::npos);  // no terminal control sequence at all
}

TEST(PlatformOptions, StationOptionsAfterThePlatformOnesAreNeverTakenForThem) {
    // "--sim" after the mode letter is the station's second option, not the bench.
    std::string out;
    int rc = testing_support::run_command(
        "printf 'expect DDC\\nkey F10\\n' | " + testing_support::program_path("stamper") + " --script - W --sim", out);
    EXPECT_EQ(rc, 1) << out;
}

}  // namespace
