// Whole production cycles on the bench: load, label, write, read back, verify, result, jig.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "support/bench_station.h"
#include "support/recording_port.h"

using testing_support::BenchStation;
using testing_support::load_lines;
using testing_support::operator+;
using testing_support::RecordingPort;

namespace {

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

// After a failed write or a failed read-back the production releases re-initialise the printer
// port (the BIOS's INIT pulse, control register 0x0C) before they hold for the jig's reset: the
// bench log has the line between the NG pulse and the reset.
TEST(Cycle, AFailedWriteOrReadBackReinitialisesThePortBeforeTheResetWait) {
    struct Case {
        const char* what;
        const station::Build* build;
        const char* mode;
        const char* settings;
        std::vector<std::string> cycle;
    };
    const std::vector<std::string> write = {"click 300 100 right", "wait 4000"};
    const std::vector<std::string> read = {"key F3", "wait 200", "jig start", "wait 300", "enter", "wait 3000"};
    const std::vector<std::string> read440 = {"key F3", "wait 200", "jig start", "wait 3000"};
    const Case cases[] = {
        {"stamper, write", &station::kStamperBuild, "W", "fault=wp", write},
        {"stamper, read-back", &station::kStamperBuild, "R", "", read},
        {"stamp440, write", &station::kStamp440Build, "W", "fault=wp", write},
        {"stamp440, read-back", &station::kStamp440Build, "R", "", read440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = testing_support::scratch_file("reinit.log");
        std::vector<std::string> lines = c.build == &station::kStamp440Build
                                             ? std::vector<std::string>{"key F5", "wait 10", "type eeprom.hex", "enter",
                                                                        "type y", "type 1", "wait 10", "type 20040301",
                                                                        "type y", "type 1", "wait 100"}
                                             : load_lines("eeprom.hex");
        lines = lines + c.cycle + std::vector<std::string>{"jig reset", "wait 2000"};
        {
            BenchStation b(lines, std::string(c.settings) + (*c.settings ? "," : "") + "log=" + log, *c.build);
            b.run(c.mode);
            ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
            EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::NG);
        }
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t ng = text.find("jig: NG pulse");
        const size_t reset = text.find("jig: reset button pressed");
        ASSERT_NE(ng, std::string::npos) << text;
        ASSERT_NE(reset, std::string::npos) << text;
        const size_t reinit = text.find("board: printer port re-initialised", ng);
        EXPECT_LT(reinit, reset) << "no re-initialisation between the NG pulse and the reset";
    }
}

TEST(Cycle, FailedWriteOnTheSecondEepromNamesTheDigitalInput) {
    BenchStation b(load_lines("dual_a.hex", "3") +
                       std::vector<std::string>{"type dual_d.hex", "enter", "type y", "wait 100", "key F3", "wait 50",
                                                "type ABCDHEFX312345", "enter", "wait 6000",
                                                "expect  ..! COMM. ERROR: Write to EEPROM in Digital.!"},
                   "fault2=wp");
    b.run("W");
    EXPECT_EQ(b.s->nUseJigPortNo, 3);
    ASSERT_GE(b.pulses().size(), 1u);
    EXPECT_EQ(b.pulses().back().line, bench::BenchJig::Pulse::NG);
}

// A monitor that already carries the EDID of a data file: written in a first run on the bench.
std::string written_monitor(const std::string& file) {
    std::array<uint8_t, 256> written{};
    {
        BenchStation w(load_lines(file) + std::vector<std::string>{"click 300 100 right", "wait 3000"});
        w.run("W");
        written = w.eeprom();
    }
    // One file per test process: the cases run side by side and each writes its own.
    std::string path = std::string(STATION_BINARY_DIR) + "/ro_" + file + "." + std::to_string(getpid()) + ".bin";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(written.data(), 1, written.size(), f);
        std::fclose(f);
    }
    return path;
}

// Release 4.40 asks the model's read-back wait (MORVAT) before the date.
std::vector<std::string> load_lines_440(const std::string& file, const char* wait_choice) {
    return {"key F5", "wait 10", "type " + file, "enter", "type y", std::string("type ") + wait_choice,
            "wait 10", "type 20040301", "type y", "type 1", "wait 100"};
}

struct ReadOnlyCase {
    const char* what;
    const station::Build* build;
    const char* options;
    std::vector<std::string> after_start;  // script lines after the jig's start
    unsigned ok_pulses;
    unsigned cue_pulses = 0;  // the DTR pulses given as the cue, before anything is read
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.what; }

class ReadOnly : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnly, StartsOnTheJigAndEndsInTheStandby) {
    const ReadOnlyCase& c = GetParam();
    const std::string monitor = written_monitor("eeprom.hex");
    std::vector<std::string> lines = c.build == &station::kStamp440Build ? load_lines_440("eeprom.hex", "1")
                                                                           : load_lines("eeprom.hex");
    lines = lines + std::vector<std::string>{"key F3", "wait 200", "expect Standby...", "jig start"} + c.after_start +
            std::vector<std::string>{"wait 3000", "expect Standby..."};
    BenchStation b(lines, "eeprom=" + monitor, *c.build);
    b.run(c.options);
    ASSERT_EQ(b.pulses().size(), c.ok_pulses + c.cue_pulses) << c.what << "\n" << b.screen();
    // The cue comes first, the OK last: the cue is never counted as an OK.
    for (size_t i = 0; i < b.pulses().size(); ++i) {
        const auto& p = b.pulses()[i];
        EXPECT_EQ(p.line, i < c.cue_pulses ? bench::BenchJig::Pulse::Cue : bench::BenchJig::Pulse::OK) << c.what << " " << i;
        EXPECT_NEAR(p.length_ns / 1e6, 500.0, 1.0) << c.what;
    }
    EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), c.ok_pulses) << c.what;
    EXPECT_EQ(b.s->key, 33) << c.what;
    EXPECT_EQ(b.bench->jig().loopbacks(), 1u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReadOnly,
    ::testing::Values(
        // The start signal leads to the label; the verified read gives OK.
        ReadOnlyCase{"R", &station::kStamperBuild, "R", {"wait 200", "jig expect ok 0", "wait 100", "enter"}, 1},
        // With PQS the jig gets its cue on the DTR line before the label is read, then OK for
        // the result.
        ReadOnlyCase{"R P", &station::kStamperBuild, "R P",
                     {"wait 200", "expect Wait Rating label...", "jig expect cue 1", "jig expect ok 0", "jig expect ng 0",
                      "wait 100", "enter"},
                     1, 1},
        // Release 4.40 goes from the start signal straight to the read-back, without a label.
        ReadOnlyCase{"R, release 4.40", &station::kStamp440Build, "R", {}, 1}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& i) { return "case" + std::to_string(i.index); });

// Remembers every text that stood on one row while the program ran.
class RowWatcher final : public platform::FrontEnd {
public:
    explicit RowWatcher(int row0) : row_(row0) {}
    void idle(const platform::TextScreen& screen) override {
        std::string t = screen.row_utf8(row_);
        if (seen.empty() || seen.back() != t) seen.push_back(t);
        platform::check_signals();
    }
    void console_write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    bool saw(const std::string& text) const {
        for (const auto& t : seen)
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> seen;

private:
    int row_;
};

// Between a good EEPROM write and its read-back the monitor gets time: the production station's
// write step waits 0.8 s; release 4.40's loop waits by the model's choice. (The write step's good
// screen holds 400 ms before either.)
TEST(Cycle, PauseBeforeTheReadBackByRelease) {
    struct Case {
        const char* what;
        const station::Build* build;
        const char* morvat;  // release 4.40's answer to the read-back wait question
        uint64_t pause_ms;
        const char* message;
    } const cases[] = {
        {"release 4.45", &station::kStamperBuild, nullptr, 1200, "Wait for Read EEPROM (0.8sec)......  !!!"},
        {"release 4.40, 1.5 s", &station::kStamp440Build, "1", 1900, "Wait for Read EEPROM(1.5sec)......  !!!"},
        {"release 4.40, 3.0 s", &station::kStamp440Build, "2", 3400, "Wait for Read EEPROM(3.0sec)......  !!!"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = c.morvat ? load_lines_440("eeprom.hex", c.morvat) : load_lines("eeprom.hex");
        BenchStation b(lines + std::vector<std::string>{"click 300 100 right", "wait 6000"}, "", *c.build);
        RecordingPort port(b.bench->lpt(), b.clock);
        b.m.lpt = &port;
        RowWatcher row12(11);
        b.m.front = &row12;
        b.run("W");
        expect_one_ok_pulse(b);
        EXPECT_NEAR(double(port.longest_pause_ms()), double(c.pause_ms), 10.0) << c.what;
        EXPECT_TRUE(row12.saw(c.message)) << c.what;
        for (const char* other : {"(0.8sec)", "(1.5sec)", "(3.0sec)"}) {
            if (!std::strstr(c.message, other)) {
                EXPECT_FALSE(row12.saw(other)) << c.what << ": " << other;
            }
        }
    }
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
                       std::vector<std::string>{"key F3", "wait 50", "type ABCDHEFX312345", "enter", "wait 3000"},
                   "eeprom=" + path);
    const std::array<uint8_t, 256> before = b.eeprom();
    b.run("W");
    EXPECT_NE(b.screen().find("ERROR: Different Prod Code between MCU and file"), std::string::npos) << b.screen();
    EXPECT_EQ(b.s->McuSave_FG, 0xA0);
    EXPECT_EQ(b.bench->eeprom(0).pages_written(), 0u);
    EXPECT_EQ(b.eeprom(), before);
}

}  // namespace
