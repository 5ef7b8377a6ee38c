// The board check and the delay calibration.
#include <gtest/gtest.h>

#include "bench_station.h"
#include "link/iic_com.h"
#include "link/pciic.h"

using linktest::BenchStation;
using linktest::make_edid;

namespace {

// Line_Chk has three answers: 1 for a board with 2Bi, 0 for a board that is there but lacks it,
// and -1 for no board. The build matters as well, because the EDID 2.0 build meets its board
// without 2Bi as "ctl", the others as "noscl".
TEST(LineChk, TellsTheBoardKindsApart) {
    struct Case {
        const station::Build* build;
        const char* board;
        int result;
    } cases[] = {
        {&station::kStamperBuild, "board=2bi", 1},     {&station::kStamperBuild, "board=noscl", 0},
        {&station::kStamperBuild, "board=none", -1},   {&station::kStamp440Build, "board=noscl", 0},
        {&station::kStamper2Build, "board=2bi", 1},    {&station::kStamper2Build, "board=ctl", 0},
    };
    for (const auto& c : cases) {
        BenchStation b(*c.build, c.board);
        EXPECT_EQ(station::Line_Chk(*b.s), c.result) << c.build->name << " " << c.board;
    }
}

// The same "noscl" board passes with McuSave_FG at 0xAF and is refused at 0xA0, so the verdict
// depends on the model's flag as well as on the board. A missing board is refused even at 0xAF.
TEST(FindInterfaceBoardType, RefusesWhatTheBoardCannotServe) {
    struct Case {
        const char* board;
        int mcu_flag;
        int result;
        const char* row9;   // 0-based row 9 from column 10
        const char* row11;
    } cases[] = {
        {"board=2bi", 0xA0, 1, "", ""},
        {"board=noscl", 0xAF, 1, "", ""},
        {"board=noscl", 0xA0, 0, "Not supported 2Bi comm. at the Interface Board...",
         "  Please Check Dip s/w on the Interface Board..."},
        {"board=none", 0xAF, 0, "Not connected from PC to Interface Board...", "   Please Check Interface Board..."},
    };
    for (const auto& c : cases) {
        BenchStation b(station::kStamperBuild, c.board);
        auto& s = *b.s;
        s.McuSave_FG = c.mcu_flag;
        // Starts away from 1 so that the check below proves a successful call sets T back to 1.
        s.T = 3;
        EXPECT_EQ(station::Find_InterfaceBoard_Type(s), c.result) << c.board;
        if (c.result == 1) {
            EXPECT_EQ(s.T, 1);
            continue;
        }
        // Only as many characters as the expected text has are compared, so whatever follows it on
        // the row doesn't matter.
        EXPECT_EQ(b.row(9).substr(9, std::string(c.row9).size()), c.row9) << b.screen_text();
        EXPECT_EQ(b.row(11).substr(9, std::string(c.row11).size()), c.row11);
        EXPECT_EQ(b.row(15).substr(9, 24), " Any key to continue....");
        EXPECT_EQ(b.keys.reads, 0) << "the board check leaves the key wait to its callers";
    }
}

// Relies on the fixture's McuSave_FG of 0xAF to get past the board check. n2bi_Line then stays 0,
// and both the write and a read with work_method 0 must still succeed over the remaining lines.
TEST(FindInterfaceBoardType, BoardWithout2BiStillWritesEepromOnlyModels) {
    BenchStation b(station::kStamperBuild, "board=noscl");
    auto& s = *b.s;
    make_edid(s.data, 128, 2);
    ASSERT_EQ(station::Find_InterfaceBoard_Type(s), 1);
    EXPECT_EQ(s.n2bi_Line, 0);
    EXPECT_EQ(station::Write_Eeprom(s), 1);
    s.work_method = 0;
    EXPECT_EQ(station::Read_eeprom(s), 1) << b.screen_text();
}

// On this build the board picks the speed: T is 1 with 2Bi and 20 on the control clock. A t of -1
// marks the refused case, where the message on the screen is checked instead of T.
TEST(FindInterfaceBoardType, EdidTwoBuildSetsTheSpeedByBoard) {
    struct Case {
        const char* board;
        int mcu_flag, result, t;
    } cases[] = {{"board=2bi", 0xAF, 1, 1}, {"board=ctl", 0xAF, 1, 20}, {"board=ctl", 0xA0, 0, -1}};
    for (const auto& c : cases) {
        BenchStation b(station::kStamper2Build, c.board);
        b.s->McuSave_FG = c.mcu_flag;
        EXPECT_EQ(station::Find_InterfaceBoard_Type(*b.s), c.result) << c.board;
        if (c.t > 0) EXPECT_EQ(b.s->T, c.t);
        else EXPECT_NE(b.screen_text().find("   Please Change or Check Interface Board..."), std::string::npos);
    }
}

// The calibration on machines of every speed: the zero-tick and zero-unit cases are guarded,
// and the delay unit never comes out shorter than the build's nominal one.
TEST(GetSpeed, CalibrationCopesWithFastAndSlowMachines) {
    // The expected passes are the nominal unit divided by the pass time: 3.75 us / 0.02 ns =
    // 187,500 and 5 us / 1 ns = 5000. A 20 us pass would give less than one, so the result is held
    // at 1. For the EDID 2.0 build with its 4 us unit, 4000 is cut to 500, 4 is raised to 50, and
    // 400 stays as it is.
    struct Case {
        const station::Build* build;
        double pass_ns;        // one loop pass on the virtual machine
        long min_passes, max_passes;
    } cases[] = {
        {&station::kStamperBuild, 0.02, 180'000, 190'000},  // far under one tick per round
        {&station::kStamperBuild, 1.0, 3700, 3800},
        {&station::kStamperBuild, 20000.0, 1, 1},                 // a pass longer than a unit
        {&station::kStamp440Build, 1.0, 4950, 5050},
        {&station::kStamper2Build, 1.0, 500, 500},                // limited to 500
        {&station::kStamper2Build, 1000.0, 50, 50},               // limited to 50
        {&station::kStamper2Build, 10.0, 390, 410},
    };
    for (const auto& c : cases) {
        platform::VirtualClock clock;
        station::Calibration cal = station::calibrate_delay(clock, *c.build, c.pass_ns);
        // The pass time is derived by dividing by the ticks, so even the fastest machine has to
        // run until two have gone by.
        EXPECT_GE(cal.ticks, 2u);
        EXPECT_GE(cal.passes_per_unit, c.min_passes) << c.build->name << " " << c.pass_ns;
        EXPECT_LE(cal.passes_per_unit, c.max_passes) << c.build->name << " " << c.pass_ns;
    }
    struct Nominal {
        const station::Build* build;
        double us;
    } nominal[] = {{&station::kStamperBuild, 3.75}, {&station::kStamp440Build, 5.0}, {&station::kQcStampBuild, 5.0},
                   {&station::kStamper2Build, 4.0}};
    for (const auto& n : nominal) {
        BenchStation b(*n.build);
        station::GetSpeed(*b.s);
        // The two checks are uneven on purpose: the unit may be up to 5% longer than nominal but
        // never shorter, because bus phases are built from it.
        EXPECT_NEAR(b.s->delay_unit_ns / 1000.0, n.us, n.us * 0.05) << n.build->name;
        EXPECT_GE(b.s->delay_unit_ns, station::nominal_delay_unit_ns(*n.build));
        uint64_t t0 = b.clock.now_ns();
        station::Delay(*b.s, 7);
        // Seven units must take at least their nominal time, which is 26.25 us for a 3.75 us unit.
        EXPECT_GE(b.clock.now_ns() - t0, uint64_t(7 * station::nominal_delay_unit_ns(*n.build)));
    }
}

// Calibration counts ticks from zero, so GetSpeed has to put the earlier count back and add the
// time it took itself. A tick is 65536 / 1193180 s, about 54.9 ms; the tolerance of 1.5 covers the
// whole-tick rounding of the readings.
TEST(GetSpeed, GivesTheTickCounterBackTheTimeOfDay) {
    BenchStation b;
    uint32_t before = b.clock.bios_ticks();
    uint64_t t0 = b.clock.now_ns();
    station::GetSpeed(*b.s);
    double took_ticks = (b.clock.now_ns() - t0) / (65536.0 / 1193180.0 * 1e9);
    EXPECT_NEAR(double(b.clock.bios_ticks()), before + took_ticks, 1.5);
}

// The EDID 2.0 build: one 256-byte block at 0xA2, on either board kind.
TEST(Edid2, WritesAndReadsTheBlockAt0xA2) {
    BenchStation b(station::kStamper2Build);
    auto& s = *b.s;
    make_edid(s.data, 256, 4);
    s.max_byte1 = 256;
    ASSERT_EQ(station::Write_Eeprom(s), 1);
    // Compared directly against the bench's memory, so a fault shared by the write and the
    // read-back can't hide here.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(b.eeprom(0).memory()[i], s.data[i]) << i;
    EXPECT_EQ(b.eeprom(0).address(), 0xA2);
    ASSERT_EQ(station::Read_eeprom(s), 1) << b.screen_text();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.data1[i], s.data[i]) << i;
}

TEST(Edid2, BoardWithoutTwoBiReadsByteByByteOnTheControlClock) {
    BenchStation b(station::kStamper2Build, "board=ctl");
    auto& s = *b.s;
    make_edid(s.data, 256, 5);
    // The EEPROM is filled behind the bus, so this tests the read alone, without depending on a
    // write.
    for (int i = 0; i < 256; ++i) b.eeprom(0).memory()[i] = uint8_t(s.data[i]);
    s.work_method = 0;
    ASSERT_EQ(station::Read_eeprom(s), 1) << b.screen_text();
    // The fixture started at T = 1 and the test never calls the board check itself, so the 20 was
    // set in the course of the read.
    EXPECT_EQ(s.T, 20);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.data1[i], s.data[i]) << i;

    station::send_iic_2Bplus(s, 0x10, 0x5A);
    // The pattern left (112 + 65 + 2) = 179 at this address, so finding 0x5A proves that the
    // single-byte write arrived.
    EXPECT_EQ(b.eeprom(0).memory()[0x10], 0x5A);
}

// With every write lost, the speed ladder runs out and T must be back at 1 for the next set. The
// count of 110 lost writes pins both limits: ten tries of the page at each of eleven levels.
TEST(Edid2, WriteThatNeverTakesEndsWithMinusOne) {
    BenchStation b(station::kStamper2Build, "fault=wp");
    auto& s = *b.s;
    make_edid(s.data, 256, 6);
    EXPECT_EQ(station::Write_Eeprom(s), -1);
    EXPECT_EQ(s.T, 1);
    // T = 1 to 10 and once more at T = 1: eleven levels of one pass that stops at page 0.
    EXPECT_EQ(b.eeprom(0).writes_lost(), 11u * 10u);
}

}  // namespace
