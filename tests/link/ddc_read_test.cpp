// The read through the PC's video card: the bench's card reads the monitor over its own DDC,
// the expected EDID is adapted to the monitor, verified, and restored after a failure.
#include <gtest/gtest.h>

#include "bench/board.h"
#include "bench/jig.h"
#include "colour/colour_station.h"
#include "link/iic_com.h"

using colourtest::ColourStation;

namespace {

// The loaded ARVELO file and a monitor carrying it with its own serial number and text.
void arvelo_monitor(ColourStation& cs) {
    cs.s->work_method = 2;
    cs.s->key = 30;
    cs.load("arvelo.hex");
    station::Station& s = *cs.s;
    auto& mon = cs.eeprom();
    for (int i = 0; i < 128; ++i) mon[i] = static_cast<uint8_t>(s.data[i]);
    const char* text = "403A12345678\n";
    for (int i = 0; i < 13; ++i) mon[113 + i] = static_cast<uint8_t>(text[i]);
    mon[12] = '8', mon[13] = '7', mon[14] = '6', mon[15] = '5';
    int sum = 0;
    for (int i = 0; i < 127; ++i) sum += mon[i];
    mon[127] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

TEST(ReadDdc1, AMonitorOfTheFilePassesThroughTheVideoCard) {
    for (const station::Build* build : {&station::kStamperBuild, &station::kStamp440Build}) {
        SCOPED_TRACE(build->name);
        ColourStation cs(*build);
        arvelo_monitor(cs);
        station::Station& s = *cs.s;
        const unsigned long board_accesses = cs.b->board().accesses();

        EXPECT_EQ(station::Read_ddc1_2b(s), 1);
        EXPECT_NE(cs.screen().find("EDID data Verify ... Good"), std::string::npos) << cs.screen();
        EXPECT_STREQ(reinterpret_cast<const char*>(s.szSetSerialNo), "403A12345678");
        ASSERT_EQ(cs.b->jig().pulses().size(), 1u);
        EXPECT_EQ(cs.b->jig().pulses()[0].line, bench::BenchJig::Pulse::OK);
        EXPECT_EQ(cs.b->board().accesses(), board_accesses) << "not a single access to the interface board";
        // The expected EDID stays adapted to the monitor until the next patch or load.
        for (int i = 0; i < 128; ++i) EXPECT_EQ(s.data[i], cs.eeprom()[i]) << "byte " << i;
    }
}

TEST(ReadDdc1, AFailedComparisonRestoresTheExpectedEdid) {
    ColourStation cs;
    arvelo_monitor(cs);
    station::Station& s = *cs.s;
    cs.eeprom()[40] ^= 0x01;  // a standard timing the file does not have
    int16_t loaded[256];
    std::copy(std::begin(s.data), std::end(s.data), loaded);
    s.nFirstCheck = 1;

    EXPECT_EQ(station::Read_ddc1_2b(s), -2);
    // The error line covers the verification's title; its detail lines stay.
    EXPECT_EQ(cs.row(23).substr(20, 5), "[40]=") << cs.screen();
    EXPECT_EQ(cs.m.screen.row_bytes(4).substr(17, 47), "            ERROR :  Read from EEPROM          ");
    EXPECT_EQ(cs.m.screen.at(17, 4).attr, 0x2E);
    EXPECT_EQ(cs.row(25).substr(40), "    Any Hit key.......");
    for (int i = 0; i < 256; ++i) EXPECT_EQ(s.data[i], loaded[i]) << "byte " << i;
    EXPECT_EQ(s.nFirstCheck, 0);
    ASSERT_EQ(cs.b->jig().pulses().size(), 1u);
    EXPECT_EQ(cs.b->jig().pulses()[0].line, bench::BenchJig::Pulse::NG);
}

TEST(ReadDdc1, NoMonitorOrNoDdcLeavesTheBlockZeroAndFailsTheHeader) {
    for (const char* how : {"no monitor", "no DDC service"}) {
        SCOPED_TRACE(how);
        ColourStation cs;
        arvelo_monitor(cs);
        ASSERT_EQ(station::Read_ddc1_2b(*cs.s), 1) << "a first monitor passes";
        // The next one has no EEPROM, or the card loses its DDC: nothing of the first may stay.
        platform::NoDdc none;
        platform::DdcVideoBios no_ddc(cs.modes, none);
        if (std::string(how) == "no monitor") cs.b->eeprom(0).faults.absent = true;
        else cs.m.video = &no_ddc;
        station::Station& s = *cs.s;
        for (int i = 0; i < 256; ++i) s.data1[i] = 0x77;

        EXPECT_EQ(station::Read_ddc1_2b(s), -2);
        EXPECT_EQ(cs.row(23).substr(30), "Read : 0 0 0 0 0 0 0 0") << cs.screen();
        for (int i = 0; i < 128; ++i) ASSERT_EQ(s.data1[i], 0) << "byte " << i;
    }
}

}  // namespace
