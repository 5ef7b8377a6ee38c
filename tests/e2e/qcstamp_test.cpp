// The QC build as a whole program on the bench: its command-line choices, the right button and
// the operator prompt in QC mode, the video-card mode, the read-back wait by the model, and the
// write step's failures that wait for Esc.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/bench_station.h"
#include "support/recording_port.h"
#include "support/test_machine.h"
#include "serial_no/buyer_table.h"
#include "viewer/decoding.h"

using testing_support::BenchStation;
using testing_support::operator+;

namespace {

using Lines = std::vector<std::string>;

constexpr char kOrbanex1[] = "ABCDHEFX312345";
constexpr char kOrbanex2[] = "ABCEHEFX312346";

// The EEPROM of a monitor the production station has written from file with a label (without
// one: by the right button).
std::string written(const std::string& file, const std::string& label) {
    return testing_support::written_monitor("qcstamp_", file, label);
}

// F5 in release 4.40 for a model kept in the EEPROM alone: the read-back wait (1 or 2), then
// the date and the port choice.
Lines load(const std::string& file, const char* morvat = "1") {
    return {"key F5", "wait 10", "type " + file, "enter", "type y", std::string("type ") + morvat, "wait 10",
            "type 20040301", "type y", "type 1", "wait 100"};
}

size_t count(BenchStation& b, bench::BenchJig::Pulse::Line line) { return b.bench->jig().count(line); }

TEST(QcStamp, OptionOneReadsEachLabelOnceInQcMode) {
    const std::string monitor = written("orbanex.hex", kOrbanex1);
    struct Case {
        const char* options;
        int readings;
        size_t oks;
    } const cases[] = {
        {"Q 1", 1, 1},  // option 1: one reading is the label
        {"Q", 1, 0},    // otherwise the prompt asks again...
        {"Q", 2, 1},    // ...until two readings agree
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + ", " + std::to_string(c.readings) + " reading(s)");
        // QC mode reads the label and does not analyse it: no buyer rule would take this one.
        Lines lines = load("orbanex.hex") + Lines{"key F3", "wait 50"};
        for (int i = 0; i < c.readings; ++i) lines = lines + Lines{"type xyz", "enter", "wait 3000"};
        BenchStation b(lines + Lines{"expect Wait Rating label..."}, "eeprom=" + monitor, station::kQcStampBuild);
        b.run(c.options);
        EXPECT_EQ(b.s->Read_Count, c.options[1] ? 1 : 0);
        EXPECT_EQ(count(b, bench::BenchJig::Pulse::OK), c.oks) << b.screen();
        EXPECT_EQ(count(b, bench::BenchJig::Pulse::NG), 0u);
        // A verification started with F3 has no prompt: the next label is asked at once.
        EXPECT_EQ(b.s->key, 33);
        EXPECT_EQ(b.screen().find("RIGHT BUTTON"), std::string::npos) << b.screen();
        // The reading is echoed from column 63 of row 18, in upper case (and stays there while
        // the second reading is awaited).
        if (c.oks == 0) {
            EXPECT_EQ(b.m.screen.row_bytes(17).substr(62, 4), "XYZ ");
        }
    }
}

TEST(QcStamp, ReadOnlyWithPqsOptionBehavesLikeReadOnly) {
    const std::string monitor = written("orbanex.hex", kOrbanex1);
    const Lines lines = load("orbanex.hex") + Lines{"key F3",  "wait 50",         std::string("type ") + kOrbanex1,
                                                    "enter",   "wait 50",         std::string("type ") + kOrbanex1,
                                                    "enter",   "wait 4000",       "expect Wait Rating label..."};
    std::string screens[2];
    int i = 0;
    for (const char* options : {"r x p", "r"}) {
        SCOPED_TRACE(options);
        BenchStation b(lines, "eeprom=" + monitor, station::kQcStampBuild);
        b.run(options);
        EXPECT_EQ(b.s->Use_PQS_Count, i == 0 ? 1 : 0);
        EXPECT_EQ(b.s->work_method, 0);
        ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
        EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
        EXPECT_EQ(b.bench->jig().loopbacks(), 0u) << "the QC build never waits for the jig";
        screens[i++] = b.screen();
    }
    EXPECT_EQ(screens[0], screens[1]);
}

TEST(QcStamp, RightClickInQcModeVerifiesWithoutALabelThenThePromptDecides) {
    const std::string first = written("orbanex.hex", kOrbanex1), second = written("orbanex.hex", kOrbanex2);
    const Lines lines =
        load("orbanex.hex") +
        Lines{"click 300 100 right", "wait 4000",
              "expect-row 24      Press LEFT  BUTTON : Return Standard display",
              "expect-row 25            RIGHT BUTTON : Continue to verify EEPROM", "jig expect ok 1",
              // The next monitor, verified from the prompt.
              "monitor load " + second, "click 300 100 right", "wait 4000", "jig expect ok 2",
              "expect RIGHT BUTTON : Continue to verify EEPROM",
              // A blank one fails: its report waits for a key, then the station screen.
              "monitor new", "click 300 100 right", "wait 4000", "expect  Read EEPROM error in Analog.",
              "expect Any Hit key", "jig expect ng 1", "enter", "wait 200", "expect-row 2 [DATA FILE: orbanex.hex",
              // The left button at the prompt returns to the station screen.
              "monitor load " + first, "click 300 100 right", "wait 4000", "jig expect ok 3", "click 300 100 left",
              "wait 200", "expect-row 2 [DATA FILE: orbanex.hex"};
    BenchStation b(lines, "eeprom=" + first, station::kQcStampBuild);
    b.run("Q");
    EXPECT_EQ(count(b, bench::BenchJig::Pulse::OK), 3u);
    EXPECT_EQ(count(b, bench::BenchJig::Pulse::NG), 1u);
    EXPECT_EQ(b.s->key, 0);
    EXPECT_EQ(b.s->Old_Key, 0);
    // The last verified monitor's serial number stands in the expected EDID.
    for (int k = 12; k < 16; ++k) EXPECT_EQ(b.s->data[k], b.eeprom()[k]) << "byte " << k;
}

// Remembers, with the bench time, every text one row showed while the program ran.
class TimedRow final : public platform::FrontEnd {
public:
    TimedRow(int row0, platform::Clock& c) : row_(row0), clock_(c) {}
    void idle(const platform::TextScreen& screen) override {
        std::string t = screen.row_utf8(row_);
        if (seen.empty() || seen.back().second != t) seen.emplace_back(clock_.now_ns() / 1000000u, t);
    }
    void console_write(std::string_view) override {}
    // When the row first showed text (0: never).
    uint64_t first(const std::string& text) const {
        for (const auto& [at, t] : seen)
            if (t.find(text) != std::string::npos) return at;
        return 0;
    }
    std::vector<std::pair<uint64_t, std::string>> seen;

private:
    int row_;
    platform::Clock& clock_;
};

TEST(QcStamp, VideoCardModeF3DoesNothingAndABasicModelsResultStandsThreeSeconds) {
    const std::string monitor = written("basic.hex", "");
    // F3 and the menu's BARCODE item: no label prompt in this mode.
    const Lines lines = load("basic.hex") +
                        Lines{"key F3", "wait 100", "click 160 192 left", "wait 100",
                              "expect-row 25 Week[F6]  Right Btn ", "click 300 100 right", "wait 8000"};
    BenchStation b(lines, "eeprom=" + monitor, station::kQcStampBuild);
    TimedRow row2(1, b.clock);
    b.m.front = &row2;
    b.run("V");
    EXPECT_EQ(row2.first("Wait Rating label"), 0u) << "the label was asked for";
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
    // The result (500 ms after the read) holds 2 s, the OK pulse 0.5 s, then 3 s more: no prompt
    // for a monitor without a buyer.
    const uint64_t pulse_end = (b.pulses()[0].start_ns + b.pulses()[0].length_ns) / 1000000u;
    uint64_t redrawn = 0;
    for (const auto& [at, t] : row2.seen)
        if (at > pulse_end && t.find("[DATA FILE: basic.hex") != std::string::npos && !redrawn) redrawn = at;
    EXPECT_NEAR(double(redrawn - pulse_end), 3000.0, 20.0);
    EXPECT_EQ(b.screen().find("RIGHT BUTTON"), std::string::npos);
    EXPECT_EQ(b.s->key, 0);
}

TEST(QcStamp, ReadBackWaitByTheModel) {
    struct Case {
        const char* file;
        const char* morvat;  // the answer to the load's question; nullptr: not asked
        const char* settings;
        double pause_ms;     // between the end of the write and the read-back
        const char* message;
    } const cases[] = {
        {"eeprom.hex", "1", "", 1500, "Wait for Read EEPROM (1.5sec)......  !!!"},
        {"eeprom.hex", "2", "", 3000, "Wait for Read EEPROM (3.0sec)......  !!!"},
        // Models kept in the MCU are never asked: flag_Morvat stays 0.
        {"bothnosn.hex", nullptr, "mcucodes=44A119", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.morvat ? c.morvat : c.file);
        const Lines start = c.morvat ? load(c.file, c.morvat) : testing_support::load_lines(c.file, nullptr);
        BenchStation b(start + Lines{"click 300 100 right", "wait 8000"}, c.settings, station::kQcStampBuild);
        testing_support::RecordingPort port(b.bench->lpt(), b.clock);
        b.m.lpt = &port;
        TimedRow row12(11, b.clock);
        b.m.front = &row12;
        b.run("W");
        ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
        EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
        EXPECT_EQ(b.s->flag_Morvat, c.morvat ? c.morvat[0] - '0' : 0);
        // Up to the good result's screen (at least 1.5 s before the pulse, which follows the
        // monitor's second reading).
        const uint64_t result_ns = b.pulses()[0].start_ns - 1'000'000'000u;
        if (c.message) {
            EXPECT_NEAR(double(port.longest_pause_ms(result_ns)), c.pause_ms, 10.0);
            EXPECT_NE(row12.first(c.message), 0u);
        } else {
            EXPECT_LT(port.longest_pause_ms(result_ns), 200u) << "a pause before the read-back";
            EXPECT_EQ(row12.first("Wait for Read EEPROM"), 0u);
        }
    }
}

TEST(QcStamp, AFailedWriteWaitsForEscAndIgnoresOtherKeys) {
    struct Case {
        const char* what;
        const char* file;
        const char* settings;
        Lines shown;
    } const cases[] = {
        {"EEPROM", "eeprom.hex", "fault=wp",
         {"expect  ..! COMM. ERROR: Write to EEPROM in Analog..!",
          "expect-row 20                  Communication between PC and Monitor has been",
          "expect-row 21                  interruped.", "expect-row 22                  Check : Signal Cable or 'Interface Board'"}},
        {"MCU", "bothnosn.hex", "mcufault=absent",
         {"expect  ........!! Write error to MCU .......!!", "expect-row 23  Write(-1) : 0x6e(Dest) command",
          "expect-row 24  Check or Retry Please!"}},
        {"product code", "bothnosn.hex", "mcucodes=44A120",
         {"expect ERROR: Different Prod Code between MCU and file",
          "expect-row 20                  Check between Prod. Model and EDID file Please",
          "expect-row 24  Check DATA FILE Please!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Lines start = std::string(c.file) == "eeprom.hex" ? load(c.file) : testing_support::load_lines(c.file, nullptr);
        const Lines lines = start + Lines{"click 300 100 right", "wait 6000"} + c.shown +
                            Lines{"expect-row 25 ESC key to continue.", "type x", "enter", "key F10", "wait 2000",
                                  "expect-row 25 ESC key to continue.", "key Esc", "wait 200",
                                  std::string("expect-row 2 [DATA FILE: ") + c.file};
        BenchStation b(lines, c.settings, station::kQcStampBuild);
        b.run("W");
        ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
        EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::NG);
        EXPECT_EQ(b.bench->jig().loopbacks(), 0u);
        EXPECT_EQ(b.s->nFirstCheck, 0) << "the board is tested again at the next cycle";
        EXPECT_EQ(b.s->key, 0);
    }
}

TEST(QcStampLoop, F9TwiceSwitchesTheLabelCheckInReadOnlyModeOnly) {
    struct Case {
        const char* mode;
        int presses;
        int check;
    } const cases[] = {{"R", 0, 0}, {"R", 1, 0}, {"R", 2, 1}, {"R", 4, 0}, {"W", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.presses));
        Lines lines = load("wintar.hex");
        for (int i = 0; i < c.presses; ++i) lines = lines + Lines{"key F9", "wait 50"};
        BenchStation b(lines, "", station::kQcStampBuild);
        b.run(c.mode);
        // The build has no mismatch function on its command line: every load leaves the check
        // off, even for a WINTAR model, whose buyer has one.
        EXPECT_EQ(b.s->MISMATCH_CHECK, c.check);
        // The title marks the check in read-only mode, where it runs.
        const bool marked = b.m.screen.row_utf8(1).find("(Check S/N mismatch)") != std::string::npos;
        EXPECT_EQ(marked, c.mode[0] == 'R' && c.check == 1) << b.m.screen.row_utf8(1);
    }
}

TEST(QcStampLoop, TheMouseIsPolledWithoutADriverAndItsMenuKnowsTheModes) {
    const std::string monitor = written("eeprom.hex", "");
    struct Case {
        const char* mode;
        const char* click;  // the menu item's place on the bottom row
        const char* shown;  // what the item leads to; nullptr: nothing
    } const cases[] = {
        {"W", "click 160 192 left", "Wait Rating label..."}, {"R", "click 160 192 left", "Wait Rating label..."},
        {"W", "click 480 192 left", "HEX   VIEW"},           {"Q", "click 160 192 left", nullptr},
        {"Q", "click 480 192 left", nullptr},                {"V", "click 160 192 left", nullptr},
        {"V", "click 480 192 left", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + ": " + c.click);
        BenchStation b(load("eeprom.hex") + Lines{c.click, "wait 100"}, "eeprom=" + monitor, station::kQcStampBuild);
        b.script->mouse().set_present(false);
        b.run(c.mode);
        EXPECT_EQ(b.s->nUseMouse, 0);
        const std::string screen = b.screen();
        for (const char* text : {"Wait Rating label...", "HEX   VIEW"}) {
            const bool expected = c.shown && std::string(c.shown) == text;
            EXPECT_EQ(screen.find(text) != std::string::npos, expected) << text << "\n" << screen;
        }
    }
    // The right button without a driver: a verification in QC mode.
    BenchStation b(load("eeprom.hex") + Lines{"click 300 100 right", "wait 4000", "click 300 100 left", "wait 100"},
                   "eeprom=" + monitor, station::kQcStampBuild);
    b.script->mouse().set_present(false);
    b.run("Q");
    ASSERT_EQ(b.pulses().size(), 1u);
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
}

TEST(QcStampLoop, AFailedReadWaitsForAKeyNotTheJig) {
    const std::string monitor = written("bothnosn.hex", "");
    struct Case {
        const char* what;
        std::string settings;
        Lines shown;
        size_t ng;
    } const cases[] = {
        {"no board", "board=none", {"expect Not connected from PC to Interface Board..."}, 0},
        // The monitor's MCU holds no copy: its check fails after the EEPROM's good read.
        {"MCU copy", "eeprom=" + monitor, {"expect  ....!!!    Read error from MCU    ...!!!"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BenchStation b(testing_support::load_lines("bothnosn.hex", nullptr) +
                           Lines{"click 300 100 right", "wait 8000"} + c.shown +
                           Lines{"enter", "wait 200", "expect-row 2 [DATA FILE: bothnosn.hex"},
                       c.settings, station::kQcStampBuild);
        b.run("Q");
        EXPECT_EQ(b.pulses().size(), c.ng);
        for (const auto& p : b.pulses()) EXPECT_EQ(p.line, bench::BenchJig::Pulse::NG);
        EXPECT_EQ(b.bench->jig().loopbacks(), 0u);
        EXPECT_EQ(b.s->nFirstCheck, 0);
        EXPECT_EQ(b.s->key, 0);
    }
}

}  // namespace

namespace {

// The serial-number text the station shows for an EEPROM's bytes 12 to 15.
std::string id_serial_of(const std::string& eeprom_file, const station::Build& build) {
    testing_support::TestMachine tm;
    station::Station st(tm.m, build);
    std::ifstream in(eeprom_file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int k = 0; k < 128; ++k) st.tmp_data[k] = static_cast<uint8_t>(bytes.at(static_cast<size_t>(k)));
    st.WhatModel = station::buyer_index(build.program, station::Buyer::ORBANEX);
    station::GetSerialNo(st);
    return st.szSerial;
}

}  // namespace

// Two monitors verified through the video card one after the other: the result of the second
// shows its own ID serial number (at column 39 of row 21), not one left from the first.
TEST(QcStamp, VideoCardModeShowsTheIdSerialOfTheMonitorJustRead) {
    const std::string first = written("orbanex.hex", kOrbanex1);
    const std::string second = written("orbanex.hex", kOrbanex2);
    const std::string serial1 = id_serial_of(first, station::kQcStampBuild);
    const std::string serial2 = id_serial_of(second, station::kQcStampBuild);
    ASSERT_NE(serial1, serial2);
    ASSERT_FALSE(serial2.empty());
    const Lines lines = load("orbanex.hex") +
                        Lines{"click 300 100 right", "wait 8000", "seen " + serial1, "monitor load " + second,
                              "click 300 100 right", "wait 8000", "seen " + serial2, "jig expect ok 2"};
    BenchStation b(lines, "eeprom=" + first, station::kQcStampBuild);
    b.run("V");
    EXPECT_EQ(count(b, bench::BenchJig::Pulse::OK), 2u) << b.screen();
    EXPECT_EQ(std::string(b.s->szSerial), serial2);
}
