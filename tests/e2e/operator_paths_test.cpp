// Operator paths off the main line, whole programs on the bench: a mouse button held across a
// label's Enter, and loads that do not complete. Each must leave the station as the operator
// left it: one cycle per label, and the previous lot in force after a cancelled load.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/jig.h"
#include "support/bench_station.h"
#include "support/held_mouse.h"

using testing_support::BenchStation;
using testing_support::HeldButton;
using testing_support::operator+;

namespace {

using Lines = std::vector<std::string>;
using Pulse = bench::BenchJig::Pulse;

constexpr char kOrbanex[] = "ABCDHEFX312345";

// F5 for one file with the date 2004-03-01; release 4.40 and its QC build ask for the
// read-back wait of a model kept in the EEPROM alone, and the production builds offer the port.
Lines load(const station::Build& build, const std::string& file) {
    if (build.program == station::Program::Stamper2)
        return {"key F5", "wait 10", "type " + file, "enter", "type y", "wait 10", "type 20040601", "type y",
                "wait 100"};
    Lines l = {"key F5", "wait 10", "type " + file, "enter", "type y"};
    if (build.program != station::Program::Stamper) l.push_back("type 1");
    return l + Lines{"wait 10", "type 20040301", "type y", "type 1", "wait 100"};
}

// The EEPROM of a monitor the production station has written from orbanex.hex with its label.
std::string written_orbanex() {
    const std::string path = testing_support::scratch_file("operator_paths_orbanex.bin");
    BenchStation w(load(station::kStamperBuild, "orbanex.hex") +
                   Lines{"key F3", "wait 50", std::string("type ") + kOrbanex, "enter", "wait 4000"});
    w.run("W");
    EXPECT_EQ(w.pulses().size(), 1u) << w.screen();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.eeprom().data()), 256);
    return path;
}

struct HeldCase {
    const char* name;
    const station::Build* build;
    const char* options;
    const char* file;
    int readings;        // how often the program reads each label
    bool needs_monitor;  // a verify mode: the monitor carries the written EDID
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

const HeldCase kHeldCases[] = {
    {"StamperWrite", &station::kStamperBuild, "W", "orbanex.hex", 1, false},
    {"Stamp440Write", &station::kStamp440Build, "W", "orbanex.hex", 1, false},
    {"QcStampWrite", &station::kQcStampBuild, "W", "orbanex.hex", 2, false},
    {"QcStampQc", &station::kQcStampBuild, "Q", "orbanex.hex", 2, true},
    {"Stamper2Write", &station::kStamper2Build, "W", "edid2_basic.hex", 1, false},
};

class HeldRightButton : public ::testing::TestWithParam<HeldCase> {};

// The right button pressed before the label's Enter and let go just after it: the label starts
// one cycle, the station comes back to the label prompt, and the next monitor (connected
// blank) is not touched until a label of its own comes.
TEST_P(HeldRightButton, AcrossTheLabelsEnterStartsOneCycle) {
    const HeldCase& c = GetParam();
    Lines lines = load(*c.build, c.file) + Lines{"key F3", "wait 50"};
    for (int i = 1; i < c.readings; ++i) lines = lines + Lines{std::string("type ") + kOrbanex, "enter", "wait 50"};
    lines = lines + Lines{std::string("type ") + kOrbanex, "hold right 150", "enter", "wait 8000",
                          "monitor new", "wait 8000"};
    BenchStation b(lines, c.needs_monitor ? "eeprom=" + written_orbanex() : "", *c.build);
    HeldButton held(b);
    // A station that cycles by itself never waits for the script again: stop it at a few pulses.
    struct Runaway {};
    bench::BenchJig& jig = b.bench->jig();
    jig.on_pulse = [&jig, bench_hook = jig.on_pulse](const Pulse& p) {
        if (bench_hook) bench_hook(p);
        if (jig.pulses().size() > 4) throw Runaway{};
    };
    try {
        EXPECT_EQ(b.run_program({c.options}), -1) << "the program ended";
    } catch (const Runaway&) {
        ADD_FAILURE() << "the station went on cycling by itself";
    }
    EXPECT_EQ(b.bench->jig().count(Pulse::OK), 1u) << b.screen();
    EXPECT_EQ(b.bench->jig().count(Pulse::NG), 0u) << b.screen();
    EXPECT_EQ(b.s->key, 33) << "not back at the label prompt";
    // The monitor connected after the cycle is as blank as it came.
    for (int k = 0; k < 256; ++k) ASSERT_EQ(b.eeprom()[k], 0xFF) << "byte " << k << " of the next monitor";
}

INSTANTIATE_TEST_SUITE_P(Programs, HeldRightButton, ::testing::ValuesIn(kHeldCases),
                         [](const auto& info) { return std::string(info.param.name); });

bool edid2(const station::Build& b) { return b.program == station::Program::Stamper2; }
// The lot loaded first (a model the right button writes without a label) and the file of
// another model whose load is then abandoned.
std::string first_file(const station::Build& b) { return edid2(b) ? "edid2_basic.hex" : "basic.hex"; }
std::string second_file(const station::Build& b) { return edid2(b) ? "edid2_both.hex" : "eeprom.hex"; }

// A cycle without a label: the right button (at the label prompt in the EDID 2.0 build).
Lines right_button_cycle(const station::Build& b) {
    return (edid2(b) ? Lines{"key F3", "wait 50"} : Lines{"wait 50"}) + Lines{"click 300 100 right", "wait 8000"};
}

// F5 up to the date for a file of another model: name, Y, and release 4.40's read-back wait.
Lines start_load(const station::Build& build, const std::string& file) {
    Lines l = {"key F5", "wait 10", "type " + file, "enter", "type y"};
    if (build.program != station::Program::Stamper && build.program != station::Program::Stamper2)
        l.push_back("type 1");
    l.push_back("wait 10");
    return l;
}

struct Cancel {
    const char* name;
    bool production_only;  // the port choice and its second file exist in the production builds
    Lines (*lines)(const station::Build&);
};

const Cancel kCancels[] = {
    {"EscAtTheDate", false, [](const station::Build& b) { return start_load(b, second_file(b)) + Lines{"key Esc"}; }},
    {"EscAfterTheYear", false,
     [](const station::Build& b) { return start_load(b, second_file(b)) + Lines{"type 2003", "key Esc"}; }},
    {"NoToTheWeekThenEsc", false,
     [](const station::Build& b) {
         return start_load(b, second_file(b)) + Lines{"type 20030505", "type n", "wait 10", "key Esc"};
     }},
    {"MissingFile", false,
     [](const station::Build&) { return Lines{"key F5", "wait 10", "type nothere.hex", "enter", "type y", "wait 10", "enter"}; }},
    {"MissingSecondFile", true,
     [](const station::Build& b) {
         return start_load(b, second_file(b)) +
                Lines{"type 20030505", "type y", "type 3", "type nothere.hex", "enter", "type y"};
     }},
    // The date entry alone (F6), abandoned: the lot keeps its date.
    {"WeekEscAfterTheYear", false, [](const station::Build&) { return Lines{"key F6", "wait 10", "type 2003", "key Esc"}; }},
    {"WeekNoThenEsc", false,
     [](const station::Build&) { return Lines{"key F6", "wait 10", "type 20030505", "type n", "wait 10", "key Esc"}; }},
};

struct LoadCase {
    const station::Build* build;
    Cancel cancel;
    bool loaded_before;  // a lot was loaded and completed before the abandoned one
};

std::string load_case_name(const ::testing::TestParamInfo<LoadCase>& info) {
    const LoadCase& c = info.param;
    return std::string(c.build->program == station::Program::Stamper    ? "Stamper"
                       : c.build->program == station::Program::Stamp440 ? "Stamp440"
                       : c.build->program == station::Program::QcStamp  ? "QcStamp"
                                                                         : "Stamper2") +
           "_" + c.cancel.name + (c.loaded_before ? "" : "_NothingBefore");
}

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.cancel.name; }

std::vector<LoadCase> load_cases() {
    std::vector<LoadCase> cases;
    for (const station::Build* b :
         {&station::kStamperBuild, &station::kStamp440Build, &station::kQcStampBuild, &station::kStamper2Build})
        for (const Cancel& c : kCancels) {
            if (c.production_only && edid2(*b)) continue;
            cases.push_back({b, c, true});
            if (c.name[0] != 'W') cases.push_back({b, c, false});  // a date entry needs a lot
        }
    return cases;
}

class AbandonedLoad : public ::testing::TestWithParam<LoadCase> {};

// A load (or a date entry) that does not complete leaves the station as it was: the next
// cycle writes exactly what the completed load before it demands, under its name; with no
// lot before it, no cycle starts at all.
TEST_P(AbandonedLoad, LeavesTheStationAsItWas) {
    const LoadCase& c = GetParam();
    const station::Build& build = *c.build;
    const Lines first = load(build, first_file(build));

    BenchStation reference(first + right_button_cycle(build), "", build);
    EXPECT_EQ(reference.run_program({"W"}), -1);
    ASSERT_EQ(reference.pulses().size(), 1u) << reference.screen();

    BenchStation b((c.loaded_before ? first : Lines{}) + c.cancel.lines(build) + Lines{"wait 3000"} +
                       right_button_cycle(build),
                   "", build);
    EXPECT_EQ(b.run_program({"W"}), -1) << "the program ended";
    if (!c.loaded_before) {
        EXPECT_TRUE(b.pulses().empty()) << "a cycle from an abandoned load:\n" << b.screen();
        EXPECT_NE(b.s->EepromSave_FG, 0xA0);
        EXPECT_NE(b.s->McuSave_FG, 0xA0);
        EXPECT_STREQ(b.s->szDataFileName, "");
        return;
    }
    EXPECT_STREQ(b.s->szDataFileName, first_file(build).c_str());
    ASSERT_EQ(b.bench->jig().count(Pulse::OK), 1u) << b.screen();
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(b.eeprom()[k], reference.eeprom()[k]) << "byte " << k << " differs from the completed load's\n"
                                                        << b.screen();
}

INSTANTIATE_TEST_SUITE_P(Programs, AbandonedLoad, ::testing::ValuesIn(load_cases()), load_case_name);

class UnlabelledCycle : public ::testing::TestWithParam<const station::Build*> {};

// A model without serial numbers still takes a label at the prompt; a cycle started by the
// right button afterwards writes the next monitor from the lot as loaded, not with the bytes
// the previous monitor's label put in.
TEST_P(UnlabelledCycle, AfterALabelWritesTheLotAsLoaded) {
    const station::Build& build = *GetParam();
    const bool twice = build.program == station::Program::QcStamp;
    const Lines first = load(build, "eeprom.hex");
    BenchStation reference(first + Lines{"wait 50", "click 300 100 right", "wait 8000"}, "", build);
    EXPECT_EQ(reference.run_program({"W"}), -1);
    ASSERT_EQ(reference.pulses().size(), 1u) << reference.screen();

    Lines label = {std::string("type ") + kOrbanex, "enter", "wait 50"};
    BenchStation b(first + Lines{"key F3", "wait 50"} + label + (twice ? label : Lines{}) +
                       Lines{"wait 8000", "type 31", "enter", "wait 100", "monitor new", "click 300 100 right",
                             "wait 8000"},
                   "", build);
    EXPECT_EQ(b.run_program({"W"}), -1);
    ASSERT_EQ(b.bench->jig().count(Pulse::OK), 2u) << b.screen();
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(b.eeprom()[k], reference.eeprom()[k]) << "byte " << k << " of the monitor written by the right button";
}

INSTANTIATE_TEST_SUITE_P(Programs, UnlabelledCycle,
                         ::testing::Values(&station::kStamperBuild, &station::kStamp440Build, &station::kQcStampBuild),
                         [](const auto& info) {
                             return std::string(info.param == &station::kStamperBuild    ? "Stamper"
                                                : info.param == &station::kStamp440Build ? "Stamp440"
                                                                                         : "QcStamp");
                         });

}  // namespace
