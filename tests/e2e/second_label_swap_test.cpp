// The set/box label check after a good read-back waits for the operator's second label. The
// monitor on the jig may be changed in that time: the station reads its stores again before the
// OK, so the OK goes by what the monitor holds when it is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "bench/jig.h"
#include "support/bench_station.h"

using testing_support::BenchStation;
using testing_support::operator+;

namespace {

// F5 as the operator answers it (release 4.40 also asks for the read-back wait of a model kept
// in the EEPROM alone), then F3 for the label prompt.
std::vector<std::string> load(const station::Build& build, const std::string& file) {
    std::vector<std::string> l = {"key F5", "wait 10", "type " + file, "enter", "type y"};
    if (build.program != station::Program::Stamper) l.push_back("type 1");
    l = l + std::vector<std::string>{"wait 10", "type 20040301", "type y", "type 1", "wait 100", "key F3", "wait 50"};
    return l;
}

struct Case {
    const char* name;
    const station::Build* build;
    const char* file;
    const char* label;   // the rating label
    const char* second;  // the label of the set/box check
    const char* prompt;  // what the check shows while it waits for it
};

class SecondLabelSwap : public ::testing::TestWithParam<Case> {};

TEST_P(SecondLabelSwap, AMonitorChangedWhileTheStationWaitsGetsNoOk) {
    const Case& c = GetParam();
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "monitor changed at the second label" : "the same monitor");
        std::vector<std::string> lines = load(*c.build, c.file) +
                                         std::vector<std::string>{"type " + std::string(c.label), "enter", "wait 4000",
                                                                  "expect " + std::string(c.prompt)};
        if (swap) lines.push_back("monitor new");
        lines = lines + std::vector<std::string>{"type " + std::string(c.second), "enter", "wait 4000"};
        BenchStation b(lines, "", *c.build);
        b.run("W");
        const unsigned oks = b.bench->jig().count(bench::BenchJig::Pulse::OK);
        const unsigned ngs = b.bench->jig().count(bench::BenchJig::Pulse::NG);
        if (!swap) {
            EXPECT_EQ(oks, 1u) << b.screen();
            EXPECT_EQ(ngs, 0u);
            continue;
        }
        EXPECT_EQ(oks, 0u) << "OK for a monitor that holds nothing:\n" << b.screen();
        EXPECT_EQ(ngs, 1u) << b.screen();
        EXPECT_NE(b.screen().find("ERROR :  Read from EEPROM in Analog"), std::string::npos) << b.screen();
        EXPECT_EQ(b.eeprom()[0x08], 0xFF) << "the new monitor is blank";
        EXPECT_EQ(b.s->nFirstCheck, 0) << "the board is tested again at the next cycle";
    }
}

const Case kCases[] = {
    {"StamperGeneralCheck", &station::kStamperBuild, "arvelo.hex", "410ABC123456", "410ABC123456", "MISMATCH CHECK : Read LABEL"},
    {"Stamp440GeneralCheck", &station::kStamp440Build, "arvelo.hex", "410ABC123456", "410ABC123456", "MISMATCH CHECK : Read LABEL"},
    {"StamperZelSetThenBox", &station::kStamperBuild, "zel.hex", "SQ12345", "1S0000000SQ12345", "Read BOX LABEL"},
};

INSTANTIATE_TEST_SUITE_P(Bench, SecondLabelSwap, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A dual-input monitor (two EEPROMs) under the general check, switched on by F9 twice: both
// stores are read again after the second label. A monitor swapped in the wait that carries the
// right analog EDID but a wrong digital one (or the other way round) gets NG.
TEST(SecondLabelSwapDual, BothEepromsAreReadAgainBeforeTheOk) {
    const std::vector<std::string> load = {"key F5", "wait 10", "type dual_a.hex", "enter", "type y", "wait 10",
                                           "type 20040301", "type y", "type 3", "wait 100", "type dual_d.hex", "enter",
                                           "type y", "wait 100", "key F9", "wait 50", "key F9", "wait 50", "key F3",
                                           "wait 50"};
    const std::vector<std::string> label = {"type ABCDHEFX312345", "enter", "wait 6000", "expect MISMATCH CHECK : Read LABEL"};
    // The two EEPROMs as a good cycle leaves them.
    BenchStation w(load + label + std::vector<std::string>{"type ABCDHEFX312345", "enter", "wait 4000"});
    w.run("W");
    ASSERT_EQ(w.bench->jig().count(bench::BenchJig::Pulse::OK), 1u) << w.screen();
    struct Case {
        const char* what;
        int wrong;  // the EEPROM with one byte off (0 analog, 1 digital), -1 none
        const char* error;
    } const cases[] = {
        {"the same images", -1, nullptr},
        {"a wrong digital EEPROM", 1, "ERROR :  Read from EEPROM in Digital"},
        {"a wrong analog EEPROM", 0, "ERROR :  Read from EEPROM in Analog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string files[2];
        for (int e = 0; e < 2; ++e) {
            std::array<uint8_t, 256> image = w.eeprom(e);
            if (e == c.wrong) image[0x30] ^= 0x01;
            files[e] = testing_support::scratch_file("dual_swap_" + std::to_string(e) + ".bin");
            std::ofstream(files[e], std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 256);
        }
        BenchStation b(load + label +
                       std::vector<std::string>{"monitor new", "monitor load " + files[0], "monitor load " + files[1] + " 2",
                                                "type ABCDHEFX312345", "enter", "wait 4000"});
        b.run("W");
        const unsigned oks = b.bench->jig().count(bench::BenchJig::Pulse::OK);
        const unsigned ngs = b.bench->jig().count(bench::BenchJig::Pulse::NG);
        if (c.wrong < 0) {
            EXPECT_EQ(oks, 1u) << b.screen();
            EXPECT_EQ(ngs, 0u);
            continue;
        }
        EXPECT_EQ(oks, 0u) << "OK for a monitor whose EEPROM differs:\n" << b.screen();
        EXPECT_EQ(ngs, 1u) << b.screen();
        EXPECT_NE(b.screen().find(c.error), std::string::npos) << b.screen();
    }
}

// The EDID 2.0 build's read-only mode: a ZEL monitor's set label scanned, the block read and
// verified, then the box label asked for.
TEST(SecondLabelSwapEdid2, AZelMonitorChangedBeforeItsBoxLabelGetsNoOk) {
    // A ZEL model: the example block with the buyer's ID (bytes 1 to 4), written beside examples/.
    std::ifstream in(std::string(STATION_SOURCE_DIR) + "/examples/edid2_basic.hex");
    std::string hex;
    in >> hex;
    hex.replace(2, 8, "474C5320");
    const std::string file = std::string(STATION_SOURCE_DIR) + "/build_zel2_swap.hex";
    std::ofstream(file) << hex.substr(0, 512);
    const std::vector<std::string> load = {"key F5", "wait 10", "type ../build_zel2_swap.hex", "enter", "type y",
                                           "wait 10", "type 20040601", "type y", "wait 100", "key F3", "wait 50"};
    // The monitor as the write station leaves it.
    BenchStation w(load + std::vector<std::string>{"type 55-12345", "enter", "wait 50", "type 55-12345", "enter",
                                                   "wait 8000"},
                   "", station::kStamper2Build);
    w.run_program({"W"});
    ASSERT_EQ(w.bench->jig().count(bench::BenchJig::Pulse::OK), 1u) << w.screen();
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "monitor changed at the box label" : "the same monitor");
        std::vector<std::string> lines =
            load + std::vector<std::string>{"type 55-12345", "enter", "wait 8000", "expect Read BOX LABEL"};
        if (swap) lines.push_back("monitor new");
        lines = lines + std::vector<std::string>{"type 1SABCDEFG5512345", "enter", "wait 8000"};
        BenchStation b(lines, "", station::kStamper2Build);
        b.eeprom() = w.eeprom();
        b.run_program({"R"});
        EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), swap ? 0u : 1u) << b.screen();
        if (swap) {
            EXPECT_NE(b.screen().find("Read EEPROM error"), std::string::npos) << b.screen();
        }
    }
    std::remove(file.c_str());
}

}  // namespace
