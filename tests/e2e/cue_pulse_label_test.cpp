// Read-only mode with the PQS link: after the start the station gives the jig its cue pulse
// and then reads the rating label. A label scanned while the pulse runs waits in the keyboard
// buffer as it would on the PC, and is this monitor's label: it is read, not dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bench_station.h"

namespace {

using testing_support::BenchStation;
using testing_support::operator+;
using Lines = std::vector<std::string>;
using Pulse = bench::BenchJig::Pulse;

// A PELTRA model has no PQS labels: the cue pulse follows the start at once.
TEST(CuePulseLabel, ALabelScannedRightAfterTheStartIsRead) {
    const char label[] = "123456789";
    const std::string monitor = testing_support::written_monitor("cue_", "peltra.hex", label);
    // Milliseconds from the start to the rating label: inside the pulse and after it.
    for (const int after : {50, 100, 200, 400, 700}) {
        SCOPED_TRACE(after);
        const Lines lines = testing_support::load_lines("peltra.hex") +
                            Lines{"key F3", "wait 200", "expect Standby...", "jig start",
                                  "wait " + std::to_string(after), std::string("type ") + label, "enter",
                                  "wait 4000", "expect Standby..."};
        BenchStation b(lines, "eeprom=" + monitor);
        b.run("R P");
        // The cue pulse, then the verified monitor's OK.
        EXPECT_EQ(b.bench->jig().count(Pulse::Cue), 1u) << b.screen();
        EXPECT_EQ(b.bench->jig().count(Pulse::OK), 1u) << b.screen();
        EXPECT_EQ(b.bench->jig().count(Pulse::NG), 0u);
    }
}

}  // namespace
