// The EEPROM writer and the read-back through the real bus code against the bench EEPROM.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/jig.h"
#include "bench_station.h"
#include "data/loaddata.h"
#include "link/iic_com.h"
#include "link/pciic.h"
#include "support/recording_port.h"

using linktest::BenchStation;
using linktest::make_edid;
using testing_support::RecordingPort;

namespace {

constexpr double kPortAccessNs = 1000;  // a register access on the bench's virtual clock

void expect_eeprom_holds(bench::Eeprom& e, const int16_t* edid, int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(e.memory()[i], edid[i] & 0xFF) << "byte " << i;
}

struct SizeCase {
    const station::Build* build;
    int size;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.build->name << " " << c.size; }

class WriteAndRead : public ::testing::TestWithParam<SizeCase> {};

TEST_P(WriteAndRead, EdidReachesTheEepromAndReadsBackGood) {
    BenchStation b(*GetParam().build);
    auto& s = *b.s;
    const int n = GetParam().size;
    make_edid(s.data, n, 3);
    s.max_byte1 = n;
    ASSERT_EQ(station::Write_Eeprom(s), 1);
    EXPECT_EQ(s.T, 1);
    expect_eeprom_holds(b.eeprom(0), s.data, n);
    for (int i = n; i < 256; ++i) ASSERT_EQ(b.eeprom(0).memory()[i], 0xFF) << "beyond the block, byte " << i;

    for (int i = 0; i < 256; ++i) s.data1[i] = s.tmp_data[i] = 0;
    ASSERT_EQ(station::Read_eeprom(s), 1) << b.screen_text();
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(s.data1[i], s.data[i]) << i;
        ASSERT_EQ(s.tmp_data[i], s.data[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, WriteAndRead,
                         ::testing::Values(SizeCase{&station::kStamperBuild, 128}, SizeCase{&station::kStamperBuild, 256},
                                           SizeCase{&station::kStamp440Build, 128},
                                           SizeCase{&station::kStamp440Build, 256},
                                           SizeCase{&station::kQcStampBuild, 128}));

TEST(WriteEeprom, CorpusEdidsGoThroughUnchanged) {
    std::filesystem::path dir = std::filesystem::path(SHARED_DIR) / "edid-corpus";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no EDID corpus at " << dir;
    int done = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        if (f.path().extension() != ".bin" || done >= 5) continue;
        std::ifstream in(f.path(), std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (raw.size() != 128) continue;
        BenchStation b;
        auto& s = *b.s;
        for (int i = 0; i < 128; ++i) s.data[i] = int16_t(static_cast<unsigned char>(raw[i]));
        // A corpus block with a wrong sum would be rewritten until the ladder gives up.
        int sum = 0;
        for (int i = 0; i < 128; ++i) sum += s.data[i];
        if (sum & 0xFF) continue;
        ASSERT_EQ(station::Write_Eeprom(s), 1) << f.path();
        expect_eeprom_holds(b.eeprom(0), s.data, 128);
        ++done;
    }
    EXPECT_GT(done, 0);
}

TEST(WriteEeprom, TwoEdidsGoToChannelZeroFromDataThenChannelOneFromData2) {
    BenchStation b;
    auto& s = *b.s;
    make_edid(s.data, 128, 1);
    make_edid(s.data2, 256, 2);
    s.max_byte1 = 128;
    s.max_byte2 = 256;
    s.nUseJigPortNo = 3;
    ASSERT_EQ(station::Write_Eeprom(s), 1);
    expect_eeprom_holds(b.eeprom(0), s.data, 128);
    expect_eeprom_holds(b.eeprom(1), s.data2, 256);
    EXPECT_NE(b.row(11).find("Write EDID to EEPROM in Digital(256 bytes)..  Wait(1)...!!!"), std::string::npos)
        << b.screen_text();

    ASSERT_EQ(station::Read_eeprom(s), 1) << b.screen_text();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.data1[i], s.data2[i]) << i;
}

// A data file whose header is broken: the header is written right into either EEPROM, and the
// block still sums to 0 although the load computed the checksum over the broken header.
TEST(WriteEeprom, BrokenHeaderIsWrittenRightWithAMatchingChecksum) {
    for (int broken : {0, 1}) {
        BenchStation b;
        auto& s = *b.s;
        make_edid(s.data, 128, 1);
        make_edid(s.data2, 128, 2);
        (broken ? s.data2 : s.data)[3] = 0x12;
        (broken ? s.data2 : s.data)[7] = 0x34;
        station::Calc_Checksums(s);  // as the load leaves them
        s.nUseJigPortNo = 3;
        ASSERT_EQ(station::Write_Eeprom(s), 1) << "broken header in EDID " << broken + 1 << "\n" << b.screen_text();
        for (int which : {0, 1}) {
            const auto& mem = b.eeprom(which).memory();
            const int header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
            for (int i = 0; i < 8; ++i) EXPECT_EQ(mem[i], header[i]) << "EEPROM " << which << " byte " << i;
            int sum = 0;
            for (int i = 0; i < 128; ++i) sum += mem[i];
            EXPECT_EQ(sum % 256, 0) << "EEPROM " << which;
        }
        EXPECT_EQ(b.eeprom(0).pages_written() + b.eeprom(1).pages_written(), 32u) << "written once, at the first level";
        ASSERT_EQ(station::Read_eeprom(s), 1) << b.screen_text();
    }
}

TEST(WriteEeprom, SecondEdidAloneGoesOnTheChannelOneClock) {
    BenchStation b;
    auto& s = *b.s;
    make_edid(s.data, 128, 5);
    s.nUseJigPortNo = 1;
    ASSERT_EQ(station::Write_Eeprom(s), 1);
    expect_eeprom_holds(b.eeprom(1), s.data, 128);
    EXPECT_EQ(b.eeprom(0).pages_written(), 0u);
}

// send_iic(8, 3) takes entries 8 to 15 of data2, send_iic(8, 1) those of data; both on the
// channel-1 clock, so the channel-0 EEPROM sees nothing.
TEST(SendIic, ChannelValueThreeTakesData2OnTheSecondClock) {
    for (int ch : {3, 1}) {
        BenchStation b;
        auto& s = *b.s;
        for (int i = 0; i < 256; ++i) {
            s.data[i] = int16_t(0x10 + i);
            s.data2[i] = int16_t(0x80 + i);
        }
        station::send_iic(s, 8, ch);
        const int16_t* src = ch == 3 ? s.data2 : s.data;
        for (int i = 0; i < 256; ++i) {
            int want = (i >= 8 && i < 16) ? (src[i] & 0xFF) : 0xFF;
            ASSERT_EQ(b.eeprom(1).memory()[i], want) << "ch " << ch << " byte " << i;
        }
        EXPECT_EQ(b.eeprom(0).pages_written(), 0u);
        EXPECT_EQ(b.eeprom(1).pages_written(), 1u);
    }
}

TEST(SendIic, AcknowledgePollingWaitsOutTheWriteCycle) {
    const std::string log = testing::TempDir() + "ack_polling_" + std::to_string(getpid()) + ".log";
    {
        BenchStation b(station::kStamperBuild, "log=" + log);
        auto& s = *b.s;
        make_edid(s.data, 128, 1);
        for (int i = 0; i < 8; ++i) b.eeprom(0).memory()[16 + i] = uint8_t(0x40 + i);
        station::send_iic(s, 0, 0);
        // Right after send_iic the EEPROM takes its address again, so a read of another page
        // gets that page. (Read during the write cycle, the address would be refused and the
        // read would go on from the written page.)
        station::receive_iic(s, 16, 8, 0);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(s.data1[16 + i], 0x40 + i) << i;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(b.eeprom(0).memory()[i], s.data[i]) << i;
    }
    // The bus as the bench saw it after the page: polls refused through the write cycle (5 ms;
    // the 1000T wait is 3.75 ms), then one acknowledged poll, a stop, and the read.
    std::ifstream in(log);
    std::vector<std::string> bus;
    bool written = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("eeprom0: page 00 written") != std::string::npos) written = true;
        const size_t at = line.find("bus0: ");
        if (written && at != std::string::npos) bus.push_back(line.substr(at + 6));
    }
    std::remove(log.c_str());
    std::string all;
    for (const auto& e : bus) all += e + "\n";
    ASSERT_GE(bus.size(), 8u) << all;
    size_t i = 1;  // bus[0] is the page's stop
    int refused = 0;
    while (i + 2 < bus.size() && bus[i] == "start" && bus[i + 1] == "address a0 nack" && bus[i + 2] == "stop") {
        ++refused;
        i += 3;
    }
    EXPECT_GE(refused, 1) << all;
    const std::vector<std::string> rest = {"start", "address a0 ack", "stop", "start", "address a0 ack", "byte 10 ack",
                                           "repeated start", "address a1 ack"};
    for (size_t k = 0; k < rest.size(); ++k) ASSERT_EQ(bus.at(i + k), rest[k]) << "event " << i + k << "\n" << all;
}

// The acknowledge clock of a byte the station sends ends with the clock low and a pause of the
// build's length before the next bit: 45 delay units in the production builds and the QC build,
// one in the EDID 2.0 build (which does not read the acknowledge).
TEST(SendOne, AcknowledgeClockEndsWithThePauseOfItsBuild) {
    struct Case {
        const station::Build* build;
        int units;
    } cases[] = {{&station::kStamperBuild, 45}, {&station::kStamp440Build, 45}, {&station::kQcStampBuild, 45},
                 {&station::kStamper2Build, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build->name);
        BenchStation b(*c.build);
        RecordingPort port(b.b->lpt(), b.clock);
        b.m.lpt = &port;
        station::Send_One(*b.s, 0xA0, 0);
        ASSERT_FALSE(port.writes.empty());
        EXPECT_EQ(port.writes.back().value, 0x7F) << "both clocks low, SDA released, through the pause";
        const double unit = station::nominal_delay_unit_ns(*c.build);
        // From the last register write to the end of the byte (the write's own bus time lies
        // inside the pause).
        const double pause = double(b.clock.now_ns() - port.writes.back().at_ns);
        EXPECT_GE(pause, c.units * unit);
        EXPECT_LT(pause, (c.units + 1) * unit);
    }
}

// The speed ladder: writes lost below a bus speed, never taken, taken only by the second.
TEST(WriteEeprom, SlowEepromIsWrittenOnceTheLadderReachesThree) {
    // Writes are lost while a clock-high phase is shorter than 20 us: 2T is 7.5 us at T = 1,
    // 15 us at T = 2, 22.5 us at T = 3.
    BenchStation b(station::kStamperBuild, "fault=slow:20");
    auto& s = *b.s;
    make_edid(s.data, 128, 4);
    ASSERT_EQ(station::Write_Eeprom(s), 1);
    EXPECT_EQ(s.T, 3);
    expect_eeprom_holds(b.eeprom(0), s.data, 128);
    // In write mode the read-back runs at the level the write reached and passes.
    ASSERT_EQ(station::Read_eeprom(s), 1) << b.screen_text();
    EXPECT_EQ(s.T, 3);
}

TEST(WriteEeprom, EepromThatNeverTakesWritesFailsAfterFourLevels) {
    struct Case {
        const char* settings;
        int jig;
        int result;
    } cases[] = {{"fault=wp", 0, -1}, {"fault2=wp", 3, -2}, {"fault=stuck:0:1", 0, -1}};
    for (const auto& c : cases) {
        BenchStation b(station::kStamperBuild, c.settings);
        auto& s = *b.s;
        make_edid(s.data, 128, 6);
        make_edid(s.data2, 128, 7);
        s.nUseJigPortNo = c.jig;
        EXPECT_EQ(station::Write_Eeprom(s), c.result) << c.settings;
        EXPECT_EQ(s.T, 1) << c.settings;
        if (c.jig == 3) expect_eeprom_holds(b.eeprom(0), s.data, 128);
    }
}

// A page is tried five times at a speed level before the bus slows down, and four levels
// before the write fails: passing losses cost a level only when five come in a row.
TEST(WriteEeprom, FiveTriesPerPageAtEachSpeedLevel) {
    struct Case {
        const station::Build* build;
        int lost;  // page writes lost in a row, from the first
        int result, T;
    } cases[] = {
        {&station::kStamperBuild, 4, 1, 1},  {&station::kStamperBuild, 5, 1, 2},
        {&station::kStamperBuild, 10, 1, 3}, {&station::kStamperBuild, 19, 1, 4},
        {&station::kStamperBuild, 20, -1, 1}, {&station::kStamp440Build, 4, 1, 1},
        {&station::kStamp440Build, 5, 1, 2},
    };
    for (const auto& c : cases) {
        BenchStation b(*c.build, "fault=lose:" + std::to_string(c.lost));
        auto& s = *b.s;
        make_edid(s.data, 128, 12);
        EXPECT_EQ(station::Write_Eeprom(s), c.result) << c.build->name << " " << c.lost;
        EXPECT_EQ(s.T, c.T) << c.build->name << " " << c.lost;
        EXPECT_EQ(b.eeprom(0).writes_lost(), static_cast<unsigned long>(c.lost));
        if (c.result == 1) expect_eeprom_holds(b.eeprom(0), s.data, 128);
    }
}

TEST(WriteEeprom, BlockWithWrongSumIsRewrittenAndFails) {
    // The second half of a 256-byte block does not sum to 0: every page reads back right, but
    // each pass ends in the sum check, so every level fails.
    BenchStation b;
    auto& s = *b.s;
    make_edid(s.data, 256, 8);
    s.data[255] = int16_t((s.data[255] + 1) & 0xFF);
    s.max_byte1 = 256;
    EXPECT_EQ(station::Write_Eeprom(s), -1);
    // 4 levels of 2 passes of 32 pages.
    EXPECT_EQ(b.eeprom(0).pages_written(), 4u * 2u * 32u);
}

TEST(ReadEeprom, AbsentEepromFailsTheHeaderCheck) {
    BenchStation b(station::kStamperBuild, "fault=absent");
    auto& s = *b.s;
    make_edid(s.data, 128, 9);
    s.work_method = 0;
    s.nFirstCheck = 1;
    s.n2bi_Line = 1;
    EXPECT_EQ(station::Read_eeprom(s), -2);
    EXPECT_EQ(b.row(22).substr(30, 31), "Read : ff ff ff ff ff ff ff ff ") << b.screen_text();
    EXPECT_EQ(b.row(21).substr(30, 29), "Orig : 0 ff ff ff ff ff ff 0 ");
    EXPECT_EQ(b.row(2).substr(17, 47), "      ERROR :  Read from EEPROM in Analog      ");
    EXPECT_EQ(s.nFirstCheck, 0);
}

TEST(ReadEeprom, ReadThatSucceedsOnTheThirdRetryReturnsGood) {
    struct Case {
        const station::Build* build;
        int failing_reads;
        int result;
    } cases[] = {
        {&station::kStamperBuild, 3, 1}, {&station::kStamperBuild, 4, -2},
        {&station::kStamp440Build, 2, 1}, {&station::kStamp440Build, 3, -2},
        {&station::kQcStampBuild, 3, 1},
    };
    for (const auto& c : cases) {
        BenchStation b(*c.build);
        auto& s = *b.s;
        make_edid(s.data, 128, 10);
        ASSERT_EQ(station::Write_Eeprom(s), 1);
        // Each failing read loses the acknowledge of its write address and of its read address.
        b.eeprom(0).faults.nack_addresses = 2 * c.failing_reads;
        EXPECT_EQ(station::Read_eeprom(s), c.result) << c.build->name << " " << c.failing_reads;
        bool error_shown = b.screen_text().find("ERROR") != std::string::npos ||
                           b.screen_text().find("error") != std::string::npos;
        EXPECT_EQ(error_shown, c.result != 1) << c.build->name << "\n" << b.screen_text();
    }
}

TEST(ReadEeprom, ADifferenceNoFieldCheckNamesStillGivesTheErrorPictureAndNg) {
    // A data file whose header is not the standard one: the monitor holds the standard header,
    // so the read differs from the file where the field checks compare against fixed values.
    struct Case {
        const station::Build* build;
        const char* listed;
    } cases[] = {{&station::kStamperBuild, "[1]=254,255 "},
                 {&station::kStamp440Build, "[1]=254 , 255 "},
                 {&station::kQcStampBuild, "[1]=254 , 255 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build->name);
        BenchStation b(*c.build);
        auto& s = *b.s;
        make_edid(s.data, 128, 11);
        for (int i = 0; i < 128; ++i) b.eeprom(0).memory()[i] = static_cast<uint8_t>(s.data[i]);
        s.data[1] = 0xFE;
        s.work_method = 0;
        EXPECT_EQ(station::Read_eeprom(s), -2);
        EXPECT_EQ(b.b->jig().count(bench::BenchJig::Pulse::NG), 1u);
        EXPECT_EQ(b.b->jig().count(bench::BenchJig::Pulse::OK), 0u);
        EXPECT_EQ(b.row(4).substr(17, 47), "  ........ DATA  ERROR (Orig != Read)......!!  ") << b.screen_text();
        EXPECT_EQ(b.row(22).substr(20, std::strlen(c.listed)), c.listed) << b.screen_text();
    }
}

TEST(DisplaySerialNo, TakesTheFirstSerialDescriptorText) {
    struct Case {
        const char* text;  // descriptor bytes 5 to 17
        int buyer, want_buyer;
        const char* want;
    } cases[] = {
        {"ABC123456\n   ", 8, 16, "ABC123456"},
        {"ABC1234567\n  ", 16, 8, "ABC1234567"},
        {"ABC123456\n   ", 16, 16, "ABC123456"},
        {"1234567890123", 3, 3, "1234567890123"},
    };
    for (const auto& c : cases) {
        BenchStation b;
        auto& s = *b.s;
        s.WhatModel = c.buyer;
        for (int i = 0; i < 256; ++i) s.data1[i] = 0;
        s.data1[72 + 3] = 0xFF;
        for (int i = 0; i < 13; ++i) s.data1[72 + 5 + i] = static_cast<unsigned char>(c.text[i]);
        // A second serial descriptor is never looked at.
        s.data1[90 + 3] = 0xFF;
        s.data1[90 + 5] = 'X';
        EXPECT_EQ(station::Display_Serial_No_For_QC(s), 1);
        EXPECT_STREQ(reinterpret_cast<const char*>(s.szSetSerialNo), c.want);
        EXPECT_EQ(s.WhatModel, c.want_buyer) << c.text;
    }
    BenchStation b;
    for (int i = 0; i < 256; ++i) b.s->data1[i] = 0;
    b.s->szSetSerialNo[0] = 'Z';
    EXPECT_EQ(station::Display_Serial_No_For_QC(*b.s), 0);
    EXPECT_EQ(b.s->szSetSerialNo[0], 0);
}

}  // namespace
