// The jig's OK belongs to the verified read-back: in every program the write step's own good
// screen gives none, and a monitor whose read-back fails gets NG and never OK.
#include <gtest/gtest.h>

#include "bench/jig.h"
#include "data/modelinf.h"
#include "link/bench_station.h"
#include "support/bench_station.h"

namespace {

// Flips a bit of the monitor's EEPROM once the write has put every page there: the write
// verified its pages already, the read-back that follows must catch the change.
class ChangeAfterWrite final : public platform::FrontEnd {
public:
    ChangeAfterWrite(bench::Eeprom& e, unsigned long pages) : eeprom_(e), pages_(pages) {}
    void idle(const platform::TextScreen&) override {
        if (armed && !done && eeprom_.pages_written() >= pages_) {
            eeprom_.memory()[20] ^= 0x01;
            done = true;
        }
    }
    void console_write(std::string_view) override {}
    bool armed = false, done = false;

private:
    bench::Eeprom& eeprom_;
    unsigned long pages_;
};

struct ProgramCase {
    const station::Build* build;
    int size;     // bytes of the EDID the program writes
    int morvat;   // the model's read-back wait (release 4.40): the QC build's write step goes
                  // from the write to the read-back without a pause of its own otherwise, so
                  // the monitor could not be changed in between
};

// The EDID 2.0 build has a loop of its own, whose write checks every page (its cycles are in
// stamper2_cycle_test.cpp).
const ProgramCase kPrograms[] = {{&station::kStamperBuild, 128, 0},
                                 {&station::kStamp440Build, 128, 0},
                                 {&station::kQcStampBuild, 128, 1}};

// A write-mode station with an EEPROM-only model of buyer BASIC loaded: the right button
// writes at once.
void load_basic_model(station::Station& s, int size, int morvat = 0) {
    s.flag_Morvat = morvat;
    station::Count_ModelInfo(s);
    s.work_method = 1;
    s.nUseMouse = 1;
    s.EepromSave_FG = 0xA0;
    s.McuSave_FG = 0xAF;
    s.WhatModel = 0;
    s.flag_SN = 0;
    s.T = 1;
    s.max_byte1 = size;
    linktest::make_edid(s.data, size, 3);
}

TEST(ReadBackOk, AGoodMonitorGetsExactlyOneOk) {
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.build->name);
        testing_support::BenchStation b({"click 300 100 right", "wait 10000"}, "", *c.build);
        load_basic_model(*b.s, c.size);
        try {
            b.s->build.main_loop(*b.s);
        } catch (const platform::ScriptFinished&) {
        }
        EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), 1u);
        EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::NG), 0u);
        EXPECT_EQ(b.bench->eeprom(0).pages_written(), static_cast<unsigned long>(c.size / 8));
    }
}

TEST(ReadBackOk, AReadBackThatFailsAfterAGoodWriteGivesNgAndNoOk) {
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.build->name);
        testing_support::BenchStation b(
            {"click 300 100 right", "wait 10000", "enter", "wait 100", "jig reset", "wait 3000"}, "", *c.build);
        ChangeAfterWrite change(b.bench->eeprom(0), static_cast<unsigned long>(c.size / 8));
        change.armed = true;
        b.m.front = &change;
        load_basic_model(*b.s, c.size, c.morvat);
        try {
            b.s->build.main_loop(*b.s);
        } catch (const platform::ScriptFinished&) {
        }
        ASSERT_TRUE(change.done) << "the write never finished";
        EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), 0u);
        EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::NG), 1u);
    }
}

}  // namespace
