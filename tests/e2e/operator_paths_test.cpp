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

}  // namespace
