// The write step: what it stores by the model's flags, the pause before the read-back, and the
// error screen of a failed MCU write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/jig.h"
#include "link/bench_station.h"
#include "station/write_cycle.h"
#include "support/recording_port.h"

using linktest::BenchStation;
using linktest::make_edid;
using testing_support::RecordingPort;

namespace {

struct StoreCase {
    const char* what;
    const station::Build* build;
    int eeprom, mcu;
    const char* settings;
    int first_check;   // nFirstCheck before the step: 1 a board was found already
    int result;
    unsigned pages;    // EEPROM pages written
    uint64_t quiet_ms; // from the last bus write (or the start) to the end of the step
    int row;           // 0-based row of a text the step leaves on the screen
    const char* text;  // ("" none; the 0.8 s message appears only where it is named)
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.what; }

class WriteEdid : public ::testing::TestWithParam<StoreCase> {};

// The production station lets the EEPROM settle 0.8 s after a good write; release 4.40 waits in
// the loop instead. The good screen of the step holds 400 ms in every case.
TEST_P(WriteEdid, StoresByTheModelsFlags) {
    const StoreCase& c = GetParam();
    BenchStation b(*c.build, c.settings);
    auto& s = *b.s;
    RecordingPort port(b.b->lpt(), b.clock);
    b.m.lpt = &port;
    make_edid(s.data, 128, 4);
    s.EepromSave_FG = c.eeprom;
    s.McuSave_FG = c.mcu;
    s.nFirstCheck = c.first_check;
    s.n2bi_Line = 1;
    s.key = 27;
    const uint64_t t0 = b.clock.now_ns();
    EXPECT_EQ(station::WriteEDID(s), c.result) << c.what;
    EXPECT_EQ(b.eeprom(0).pages_written(), c.pages) << c.what;
    if (c.first_check == 1 && c.mcu != 0xA0) {
        EXPECT_TRUE(c.pages || port.writes.empty()) << c.what << ": the bus was touched";
    }
    const uint64_t from = port.writes.empty() ? t0 : port.writes.back().at_ns;
    if (c.result == 1) {
        EXPECT_EQ((b.clock.now_ns() - from) / 1000000u, c.quiet_ms) << c.what;
    }
    EXPECT_EQ(b.row(c.row).find(c.text), 0u) << c.what << "\n" << b.screen_text();
    if (std::string(c.text).find("0.8sec") == std::string::npos) {
        EXPECT_EQ(b.screen_text().find("Wait for Read EEPROM"), std::string::npos) << c.what;
    }
    EXPECT_EQ(b.b->jig().pulses().size(), 0u) << c.what << ": the read-back gives the jig its result";
}

INSTANTIATE_TEST_SUITE_P(
    Flags, WriteEdid,
    ::testing::Values(
        StoreCase{"EEPROM only", &station::kStamperBuild, 0xA0, 0xAF, "", 1, 1, 16, 1200, 11,
                  "                    Wait for Read EEPROM (0.8sec)......  !!!"},
        StoreCase{"EEPROM only, release 4.40", &station::kStamp440Build, 0xA0, 0xAF, "", 1, 1, 16, 400, 10,
                  "                    Write EDID to EEPROM...  Good...!!!"},
        StoreCase{"MCU only: no pause", &station::kStamperBuild, 0xAF, 0xA0, "", 1, 1, 0, 400, 9,
                  "                    Writed EDID to MCU...  Good(1) !!!"},
        StoreCase{"neither store", &station::kStamperBuild, 0xAF, 0xAF, "", 1, 1, 0, 400, 0, ""},
        StoreCase{"neither store, no board", &station::kStamperBuild, 0xAF, 0xAF, "board=none", 0, -1, 0, 0, 9,
                  "         Not connected from PC to Interface Board..."}),
    [](const ::testing::TestParamInfo<StoreCase>& i) { return "case" + std::to_string(i.index); });

TEST(McuWriteError, NamesTheFrameFieldThatFailed) {
    const char* const fields[8] = {"0x6e(Dest)", "0x50(Host)", "DataLENGTH", "0x69(2MCU)",
                                   "Address   ", "EDID Datas", "Check-Sum ", "Verify    "};
    for (int k = 1; k <= 8; ++k) {
        BenchStation b;
        auto& s = *b.s;
        RecordingPort port(b.b->lpt(), b.clock);
        b.m.lpt = &port;
        station::Mcu_Write_Error(s, -k);
        const std::string want = " Write(-" + std::to_string(k) + ") : " + fields[k - 1] + " command ";
        EXPECT_EQ(b.row(22).substr(46), want + std::string(80 - 46 - want.size(), ' ')) << b.screen_text();
        EXPECT_EQ(b.row(23).substr(46, 32), " Check or Retry Please!         ");
        EXPECT_EQ(b.row(24).substr(46, 32), " Any key to continue.           ");
        EXPECT_EQ(b.m.screen.at(46, 22).attr, 0x70);
        EXPECT_NE(b.row(4).find(" ........!! Write error to MCU .......!!"), std::string::npos) << b.screen_text();
        EXPECT_EQ(b.b->jig().count(bench::BenchJig::Pulse::NG), 1u);
        // The MCU's bus is released first: a stop on channel 0.
        ASSERT_EQ(port.writes.size(), 3u);
        EXPECT_EQ(port.writes[0].value, 0xFF);
        EXPECT_EQ(port.writes[1].value, 0xF7);
        EXPECT_EQ(port.writes[2].value, 0x77);
    }
}

}  // namespace
