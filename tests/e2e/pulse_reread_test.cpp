// A good result whose screen stands a while before the jig's OK pulse (the QC build: 1.5 to
// 2.5 s; the EDID 2.0 build: 0.5 to 3.5 s) reads the monitor again just before the pulse. A
// monitor changed on the jig in that time (the next, blank one) gets no OK, in every mode.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/jig.h"
#include "support/bench_station.h"

namespace {

using testing_support::BenchStation;
using testing_support::operator+;
using Lines = std::vector<std::string>;
using Pulse = bench::BenchJig::Pulse;

bool edid2(const station::Build& b) { return b.program == station::Program::Stamper2; }

Lines load(const station::Build& b, const std::string& file) {
    Lines l = {"key F5", "wait 10", "type " + file, "enter", "type y"};
    if (!edid2(b)) l.push_back("type 1");  // the read-back wait
    l = l + Lines{"wait 10", "type " + std::string(edid2(b) ? "20040601" : "20040301"), "type y"};
    if (!edid2(b)) l.push_back("type 1");  // the port
    return l + Lines{"wait 100"};
}

// The right button starts a cycle of a model without labels (the EDID 2.0 build's at its
// label prompt); `before` comes just before the click.
Lines start(const station::Build& b, const std::string& before = "wait 10") {
    return (edid2(b) ? Lines{"key F3", "wait 50"} : Lines{}) + Lines{before, "click 300 100 right"};
}

// A monitor the build itself has written from file, in a scratch file.
std::string written(const station::Build& b, const std::string& file) {
    static std::map<std::string, std::string> made;
    const std::string key = std::string(b.name) + "_" + file;
    if (auto it = made.find(key); it != made.end()) return it->second;
    BenchStation w(load(b, file) + start(b) + Lines{"wait 8000"}, "", b);
    w.run_program({"W"});
    EXPECT_EQ(w.bench->jig().count(Pulse::OK), 1u) << w.screen();
    const std::string path = testing_support::scratch_file("reread_" + key + ".bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.eeprom().data()), 256);
    return made[key] = path;
}

struct Case {
    const char* name;
    const station::Build* build;
    const char* mode;
    const char* file;
};

const Case kCases[] = {
    {"QcWrite", &station::kQcStampBuild, "W", "basic.hex"},
    {"QcRead", &station::kQcStampBuild, "R", "basic.hex"},
    {"QcVerify", &station::kQcStampBuild, "Q", "basic.hex"},
    {"QcVideoCard", &station::kQcStampBuild, "V", "basic.hex"},
    {"Edid2Write", &station::kStamper2Build, "W", "edid2_basic.hex"},
    {"Edid2Read", &station::kStamper2Build, "R", "edid2_basic.hex"},
    {"Edid2Verify", &station::kStamper2Build, "Q", "edid2_basic.hex"},
    {"Edid2VideoCard", &station::kStamper2Build, "V", "edid2_basic.hex"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PulseReread : public ::testing::TestWithParam<Case> {};

TEST_P(PulseReread, AMonitorChangedWhileTheGoodResultStandsGetsNoOk) {
    const Case& c = GetParam();
    const station::Build& build = *c.build;
    const std::string settings = std::string(c.mode) == "W" ? "" : "eeprom=" + written(build, c.file);
    // The same monitor: its OK, and when it comes after the cycle's start. (The script goes on
    // when the station next looks at its keyboard or mouse: the line before the click runs
    // when the cycle starts.)
    uint64_t started_ns = 0;
    BenchStation same(load(build, c.file) + start(build, "started") + Lines{"wait 10000"}, settings, build);
    same.script->add_verbs([&](const std::string& verb, const std::string&, std::string&, bool check) {
        if (verb != "started") return false;
        if (!check) started_ns = same.clock.now_ns();
        return true;
    });
    same.run_program({c.mode});
    ASSERT_EQ(same.bench->jig().count(Pulse::OK), 1u) << same.screen();
    const uint64_t ok_ns = same.pulses().back().start_ns;
    ASSERT_GT(ok_ns, started_ns + 200'000'000u);

    // The next, blank monitor connected 150 ms before that pulse: the verified result stands
    // on the screen then (at least 0.5 s before the pulse), the reading is over.
    const uint64_t at_ms = (ok_ns - started_ns) / 1'000'000u - 150;
    BenchStation b(load(build, c.file) + start(build, "at ms " + std::to_string(at_ms) + " monitor new") +
                       Lines{"wait 10000"},
                   settings, build);
    b.run_program({c.mode});
    EXPECT_EQ(b.bench->jig().count(Pulse::OK), 0u) << "OK for a blank monitor:\n" << b.screen();
    if (!edid2(build)) {
        EXPECT_EQ(b.bench->jig().count(Pulse::NG), 1u) << b.screen();
    }
    EXPECT_EQ(b.eeprom()[8], 0xFF) << "the new monitor is connected, and blank";
}

INSTANTIATE_TEST_SUITE_P(Bench, PulseReread, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
