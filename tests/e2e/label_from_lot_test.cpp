// A labelled cycle starts from the completed load, as one without a label does: a monitor's
// EEPROM depends only on the lot and its own label, never on what an earlier label's rule
// wrote into the buffers. Each case writes two monitors, the second with a label whose rule
// writes fewer bytes than the first one's, and compares the second with the same label written
// from a fresh start.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bench/jig.h"
#include "support/bench_station.h"

namespace {

using testing_support::BenchStation;
using testing_support::operator+;
using Lines = std::vector<std::string>;
using Pulse = bench::BenchJig::Pulse;

struct Case {
    const char* name;
    const station::Build* build;
    const char* file;
    const char* first;   // the label of the first monitor
    const char* second;  // the label of the next one, whose rule writes less
    bool asks;           // the second label is out of the first one's sequence: Y to go on
};

const Case kCases[] = {
    // The ORBANEX rule writes bytes 12-15 and the text; a 13-character label goes to the
    // POLDARE rule, which writes the text alone.
    {"OrbanexThenPoldare", &station::kStamperBuild, "orbanex.hex", "ABCDHEFX312345", "WXYZEFGH12345", true},
    {"Release440OrbanexThenPoldare", &station::kStamp440Build, "orbanex.hex", "ABCDHEFX312345", "WXYZEFGH12345",
     true},
    // The QC build has no sequence question.
    {"QcOrbanexThenPoldare", &station::kQcStampBuild, "orbanex.hex", "ABCDHEFX312345", "WXYZEFGH12345", false},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Lines load(const Case& c) {
    Lines l = {"key F5", "wait 10", "type " + std::string(c.file), "enter", "type y"};
    if (c.build->program != station::Program::Stamper) l.push_back("type 1");
    return l + Lines{"wait 10", "type 20040301", "type y", "type 1", "wait 100"};
}

// One labelled cycle from the prompt F3 opens; the QC build reads each label twice.
Lines labelled(const Case& c, const std::string& label, bool asks) {
    Lines l = {"key F3", "wait 50"};
    const int readings = c.build->program == station::Program::QcStamp ? 2 : 1;
    for (int i = 0; i < readings; ++i) l = l + Lines{"type " + label, "enter", "wait 50"};
    if (asks) l = l + Lines{"wait 2000", "expect Press 'Y' key to continue", "type y"};
    return l + Lines{"wait 6000"};
}

class LabelFromLot : public ::testing::TestWithParam<Case> {};

TEST_P(LabelFromLot, TheNextMonitorHoldsOnlyTheLotAndItsOwnLabel) {
    const Case& c = GetParam();
    BenchStation fresh(load(c) + labelled(c, c.second, false), "", *c.build);
    fresh.run("W");
    ASSERT_EQ(fresh.bench->jig().count(Pulse::OK), 1u) << "the label alone is good:\n" << fresh.screen();
    const std::array<uint8_t, 256> want = fresh.eeprom();

    BenchStation b(load(c) + labelled(c, c.first, false) + Lines{"monitor new"} + labelled(c, c.second, c.asks), "",
                   *c.build);
    b.run("W");
    ASSERT_EQ(b.bench->jig().count(Pulse::OK), 2u) << b.screen();
    EXPECT_EQ(b.bench->jig().count(Pulse::NG), 0u);
    int k = 0;
    while (k < 256 && b.eeprom()[k] == want[k]) ++k;
    EXPECT_EQ(k, 256) << "the second monitor's byte " << k << " is not what its label demands";
}

INSTANTIATE_TEST_SUITE_P(Bench, LabelFromLot, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
