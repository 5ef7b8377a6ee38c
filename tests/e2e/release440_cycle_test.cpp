// Release 4.40 and its QC build through every mode's cycle on the bench, with a model of each
// storage kind: the EEPROM alone, the EEPROM and the MCU, the MCU alone. Written monitors come
// from a first write run; the read modes must leave them as they are. Each cycle ends with one
// OK for a verified monitor and none otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "bench/mcu.h"
#include "support/bench_station.h"

using testing_support::BenchStation;
using testing_support::operator+;

namespace {

using Lines = std::vector<std::string>;

std::string temp(const std::string& name) { return testing_support::scratch_file("r440_" + name); }

struct Kind {
    const char* name;
    const char* file;
    bool eeprom, mcu;
    const char* settings;  // the bench's monitor for this kind (before its contents)
    const char* label;     // nullptr: a model without serial numbers, the right button starts
};

const Kind kKinds[] = {
    {"Eeprom", "eeprom.hex", true, false, "", nullptr},
    {"EepromAndMcu", "bothnosn.hex", true, true, "mcucodes=44A119", nullptr},
    {"Mcu", "mcunosn.hex", false, true, "ddc=mcu", nullptr},
};

// F5 for one file: release 4.40 asks the read-back wait of models kept in the EEPROM alone
// (answered 1: 1.5 s), and the port choice comes with them.
Lines load_440(const Kind& k) {
    Lines l = {"key F5", "wait 10", std::string("type ") + k.file, "enter", "type y"};
    if (!k.mcu) l.push_back("type 1");
    l = l + Lines{"wait 10", "type 20040301", "type y"};
    if (!k.mcu) l.push_back("type 1");
    l.push_back("wait 100");
    return l;
}

// A monitor the production station has written for the kind: the settings that carry its
// stores into a bench (made once per test run).
std::string written_monitor(const Kind& k) {
    static std::map<std::string, std::string> made;
    if (made.count(k.name)) return made[k.name];
    Lines lines = testing_support::load_lines(k.file, k.mcu ? nullptr : "1");
    lines = lines + (k.label ? Lines{"key F3", "wait 50", std::string("type ") + k.label, "enter", "wait 5000"}
                             : Lines{"click 300 100 right", "wait 5000"});
    BenchStation w(lines, k.settings);
    w.run("W");
    EXPECT_EQ(w.pulses().size(), 1u) << "the monitor for " << k.name << " was not written\n" << w.screen();
    std::string settings = k.settings;
    const std::string eeprom = temp(std::string(k.name) + "_eeprom.bin");
    std::ofstream(eeprom, std::ios::binary).write(reinterpret_cast<const char*>(w.eeprom().data()), 256);
    if (k.mcu) {
        const std::string mcu = temp(std::string(k.name) + "_mcu.bin");
        const std::vector<uint8_t> copy = w.bench->mcu().edid_copy();
        std::ofstream(mcu, std::ios::binary).write(reinterpret_cast<const char*>(copy.data()), long(copy.size()));
        settings += std::string(settings.empty() ? "" : ",") + "mcu=" + mcu;
        // The video card reads the EEPROM; an MCU-only monitor's DDC port is the MCU's copy.
        if (!k.eeprom) settings += ",eeprom=" + mcu;
    }
    if (k.eeprom) settings += std::string(settings.empty() ? "" : ",") + "eeprom=" + eeprom;
    return made[k.name] = settings;
}

struct Mode {
    const char* letter;
    int work_method;
};
const Mode kModes[] = {{"W", 1}, {"R", 0}, {"Q", 3}, {"V", 2}};

// How the operator starts one cycle, by program, mode and kind, and finishes it where the
// program asks (the QC build's prompt after a right-button verification: the left button).
// Empty: the program has no such cycle.
Lines cycle_lines(const station::Build& b, const Mode& m, const Kind& k) {
    const std::string label = k.label ? k.label : "";
    if (b.program == station::Program::Stamp440) {
        if (m.work_method == 1)
            return k.label ? Lines{"key F3", "wait 50", "type " + label, "enter", "wait 6000"}
                           : Lines{"click 300 100 right", "wait 6000"};
        // The standby waits for the jig; release 4.40 reads at once in every mode (a label is
        // read first only with PQS).
        return {"key F3", "wait 200", "expect Standby...", "jig start", "wait 6000", "expect Standby..."};
    }
    // qcstamp: labels are read twice alike.
    switch (m.work_method) {
    case 0:
    case 1:
        return k.label ? Lines{"key F3", "wait 50", "type " + label, "enter", "wait 50", "type " + label, "enter",
                               "wait 6000", "expect Wait Rating label..."}
                       : Lines{"click 300 100 right", "wait 6000", "expect-row 2 [DATA FILE: " + std::string(k.file)};
    case 3:
        return {"click 300 100 right", "wait 6000", "expect RIGHT BUTTON : Continue to verify EEPROM",
                "click 300 100 left", "wait 100", "expect-row 2 [DATA FILE: " + std::string(k.file)};
    default:
        // The video-card read verifies the EEPROM only: a model with both stores has no such cycle.
        if (k.eeprom && k.mcu) return {};
        return {"click 300 100 right", "wait 6000", "expect RIGHT BUTTON : Continue to verify EEPROM",
                "click 300 100 left", "wait 100", "expect-row 2 [DATA FILE: " + std::string(k.file)};
    }
}

struct Case {
    const station::Build* build;
    Mode mode;
    Kind kind;
};

std::string name_of(const Case& c) { return std::string(c.build->name) + "_" + c.mode.letter + "_" + c.kind.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << name_of(c); }

std::vector<Case> all_cases() {
    std::vector<Case> v;
    for (const station::Build* b : {&station::kStamp440Build, &station::kQcStampBuild})
        for (const Mode& m : kModes)
            for (const Kind& k : kKinds) v.push_back({b, m, k});
    return v;
}

class Release440Cycle : public ::testing::TestWithParam<Case> {};

TEST_P(Release440Cycle, OneVerifiedMonitorOneOk) {
    const Case& c = GetParam();
    const bool write = c.mode.work_method == 1;
    const std::string settings = write ? c.kind.settings : written_monitor(c.kind);
    const Lines cycle = cycle_lines(*c.build, c.mode, c.kind);
    const std::string log = temp(name_of(c) + ".log");
    // Without a cycle of its own the right button is given once all the same.
    BenchStation b(load_440(c.kind) + (cycle.empty() ? Lines{"click 300 100 right", "wait 6000"} : cycle),
                   settings + (settings.empty() ? "" : ",") + "log=" + log, *c.build);
    const std::array<uint8_t, 256> eeprom_before = b.eeprom();
    b.run(c.mode.letter);
    station::Station& s = *b.s;
    ASSERT_EQ(s.work_method, c.mode.work_method);
    ASSERT_EQ(s.EepromSave_FG == 0xA0, c.kind.eeprom);
    ASSERT_EQ(s.McuSave_FG == 0xA0, c.kind.mcu);

    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(log.c_str());
    if (cycle.empty()) {
        // Nothing started: the right button does nothing there.
        EXPECT_EQ(b.pulses().size(), 0u);
        EXPECT_EQ(text.find("video card: EDID"), std::string::npos) << "the monitor was read";
        EXPECT_EQ(s.key, 0);
        return;
    }
    // Each mode reads the monitor its own way.
    if (c.mode.work_method == 2) EXPECT_NE(text.find("video card: EDID block 0 read"), std::string::npos);
    else EXPECT_EQ(text.find("video card: EDID"), std::string::npos);
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
    bench::Mcu& mcu = b.bench->mcu();
    if (write) {
        for (int i = 0; i < 128; ++i) {
            if (c.kind.eeprom) {
                ASSERT_EQ(b.eeprom()[i], s.data[i] & 0xFF) << "EEPROM byte " << i;
            }
            if (c.kind.mcu) {
                ASSERT_EQ(mcu.memory()[(mcu.copy_start() + i) & 0xFF], s.data[i] & 0xFF) << "MCU byte " << i;
            }
        }
        EXPECT_EQ(mcu.frames_stored() > 0, c.kind.mcu);
        EXPECT_EQ(b.bench->eeprom(0).pages_written() > 0, c.kind.eeprom);
    } else {
        EXPECT_EQ(b.eeprom(), eeprom_before) << "a read-only mode changed the monitor";
        EXPECT_EQ(b.bench->eeprom(0).pages_written(), 0u);
        EXPECT_EQ(mcu.frames_stored(), 0u);
        // The monitor's own serial number stands in the expected EDID after the QC and video
        // modes' adaptation; the read-only mode compares with the file as loaded.
        for (int i = 0; i < 128 && c.kind.eeprom; ++i) {
            ASSERT_EQ(b.eeprom()[i], s.data[i] & 0xFF) << "the verified EDID, byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bench, Release440Cycle, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
