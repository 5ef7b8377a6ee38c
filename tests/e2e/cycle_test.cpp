// Whole production cycles on the bench: load, label, write, read back, verify, result, jig.
#include <gtest/gtest.h>

#include "support/bench_station.h"

using testing_support::BenchStation;
using testing_support::load_lines;

namespace {

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The monitor's EEPROM holds exactly the EDID the station showed.
void expect_eeprom_holds_data(BenchStation& b) {
    for (int k = 0; k < b.s->max_byte1; ++k) ASSERT_EQ(b.eeprom()[k], b.s->data[k] & 0xFF) << "byte " << k;
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "Checksum %02Xh", b.s->data[127] & 0xFF);
    EXPECT_NE(b.screen().find(checksum), std::string::npos) << b.screen();
}

void expect_one_ok_pulse(BenchStation& b) {
    ASSERT_EQ(b.pulses().size(), 1u);
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
    EXPECT_NEAR(b.pulses()[0].length_ns / 1e6, 500.0, 1.0);
}

TEST(Cycle, WriteModeRightButtonWritesABasicModelAtOnce) {
    BenchStation b(load_lines("basic.hex") + std::vector<std::string>{"click 300 100 right", "wait 3000"});
    b.run("W");
    EXPECT_EQ(b.s->WhatModel, 0);
    expect_eeprom_holds_data(b);
    expect_one_ok_pulse(b);
    EXPECT_EQ(b.s->Old_Key, 0);  // back to idle
    EXPECT_EQ(b.s->key, 0);
}

TEST(Cycle, RightClickDuringTheCycleIsDroppedAndTheMonitorIsVerified) {
    // The first click starts the write; the second comes while the write and the read-back are
    // pending: the cycle runs to its verified end and the station stays up.
    BenchStation b(load_lines("eeprom.hex") + std::vector<std::string>{"click 300 100 right", "click 300 100 right",
                                                                       "wait 3000", "expect-row 25 Exit[F10]"});
    EXPECT_FALSE(b.run("W")) << "the program ended mid-cycle";
    expect_eeprom_holds_data(b);
    expect_one_ok_pulse(b);
    EXPECT_EQ(b.s->key, 0);
}

// Keeps every "The time was" line the station showed while it waited.
class TimeLineRecorder final : public platform::FrontEnd {
public:
    void idle(const platform::TextScreen& screen) override {
        for (int r = 0; r < platform::TextScreen::kRows; ++r) {
            std::string row = screen.row_utf8(r);
            if (row.find("The time was") != std::string::npos && (lines.empty() || lines.back() != row))
                lines.push_back(row);
        }
    }
    void console_write(std::string_view) override {}
    std::vector<std::string> lines;
};

TEST(Cycle, TheTimeOfARightButtonCycleCountsFromItsOwnStart) {
    // Twenty seconds idle after the load, then a cycle of a few seconds.
    BenchStation b(load_lines("basic.hex") + std::vector<std::string>{"wait 20000", "click 300 100 right", "wait 3000"});
    TimeLineRecorder rec;
    b.m.front = &rec;
    b.run("W");
    expect_one_ok_pulse(b);
    ASSERT_EQ(rec.lines.size(), 1u);
    const double seconds = std::stod(rec.lines[0].substr(rec.lines[0].find(':') + 1));
    EXPECT_GT(seconds, 0.5) << rec.lines[0];
    EXPECT_LT(seconds, 5.0) << rec.lines[0];
}

TEST(Cycle, WriteModeF3AndAnEmptyLabelForAModelWithoutSerialNumbers) {
    BenchStation b(load_lines("eeprom.hex") + std::vector<std::string>{"key F3", "wait 50", "enter", "wait 3000"});
    b.run("W");
    EXPECT_EQ(b.s->flag_SN, 0);
    expect_eeprom_holds_data(b);
    expect_one_ok_pulse(b);
    EXPECT_EQ(b.s->key, 33);  // the next label
}

TEST(Cycle, FailedWriteShowsTheCommunicationErrorAndWaitsForTheReset) {
    BenchStation b(load_lines("basic.hex") +
                       std::vector<std::string>{"click 300 100 right", "wait 4000",
                                                "expect  ..! COMM. ERROR: Write to EEPROM in Analog..!",
                                                "expect  Communication between PC and Monitor has been",
                                                "jig expect ng 1", "jig reset", "wait 2000"},
                   "fault=wp");
    b.run("W");
    ASSERT_EQ(b.pulses().size(), 1u);
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::NG);
    EXPECT_EQ(b.s->nFirstCheck, 0);  // the next cycle tests the board again
    EXPECT_EQ(b.s->T, 1);
    EXPECT_NE(b.screen().find("DATA FILE: basic.hex"), std::string::npos) << "station screen redrawn after the reset";
}

TEST(Cycle, FailedWriteOnTheSecondEepromNamesTheDigitalInput) {
    BenchStation b(load_lines("dual_a.hex", "3") +
                       std::vector<std::string>{"type dual_d.hex", "enter", "type y", "wait 100", "key F3", "wait 50",
                                                "type 0000000001", "enter", "wait 6000",
                                                "expect  ..! COMM. ERROR: Write to EEPROM in Digital.!"},
                   "fault2=wp");
    b.run("W");
    EXPECT_EQ(b.s->nUseJigPortNo, 3);
    ASSERT_GE(b.pulses().size(), 1u);
    EXPECT_EQ(b.pulses().back().line, bench::BenchJig::Pulse::NG);
}

TEST(Cycle, ReadOnlyModeStartsOnTheJigAndEndsInTheStandby) {
    // The monitor already carries the EDID: write it in a first run, read it in a second.
    std::array<uint8_t, 256> written{};
    {
        BenchStation w(load_lines("eeprom.hex") + std::vector<std::string>{"click 300 100 right", "wait 3000"});
        w.run("W");
        written = w.eeprom();
    }
    std::string path = std::string(STATION_BINARY_DIR) + "/ro_monitor.bin";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(written.data(), 1, written.size(), f);
        std::fclose(f);
    }
    BenchStation b(load_lines("eeprom.hex") +
                       std::vector<std::string>{"key F3", "wait 200", "expect Standby...", "jig start", "wait 200",
                                                "enter", "wait 3000", "expect Standby..."},
                   "eeprom=" + path);
    b.run("R");
    expect_one_ok_pulse(b);
    EXPECT_EQ(b.s->key, 33);
    EXPECT_EQ(b.bench->jig().loopbacks(), 1u);
}

TEST(Cycle, ProductCodeRefusalWritesNothing) {
    // An MCU-only model whose monitor lists other product codes.
    std::string path = std::string(STATION_BINARY_DIR) + "/pcode_monitor.hex";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("00DDC003" "E24501" "E24502" "E24503", f);  // three entries, none of them the file's
        std::fclose(f);
    }
    BenchStation b(load_lines("mcu.hex", nullptr) +
                       std::vector<std::string>{"key F3", "wait 50", "type 0000000001", "enter", "wait 3000"},
                   "eeprom=" + path);
    const std::array<uint8_t, 256> before = b.eeprom();
    b.run("W");
    EXPECT_NE(b.screen().find("ERROR: Different Prod Code between MCU and file"), std::string::npos) << b.screen();
    EXPECT_EQ(b.s->McuSave_FG, 0xA0);
    EXPECT_EQ(b.bench->eeprom(0).pages_written(), 0u);
    EXPECT_EQ(b.eeprom(), before);
}

}  // namespace
