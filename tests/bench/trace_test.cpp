// The bus trace, decoded by sigrok's I2C decoder: it must show exactly what the station sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../link/bench_station.h"
#include "link/mcu.h"
#include "link/pciic.h"

using linktest::BenchStation;

namespace {

bool have_sigrok() { return std::system("sigrok-cli --version >/dev/null 2>&1") == 0; }

std::vector<std::string> decode(const std::string& vcd) {
    std::string cmd = "sigrok-cli -I vcd -i '" + vcd +
                      "' -P i2c:scl=SCL0:sda=SDA -A i2c=start:repeat-start:stop:ack:nack:address-read:"
                      "address-write:data-read:data-write 2>&1";
    std::vector<std::string> out;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        std::string l = line;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        // "i2c-1: Data write: 12" -> "Data write: 12"
        if (size_t c = l.find(": "); c != std::string::npos && l.rfind("i2c", 0) == 0) l = l.substr(c + 2);
        out.push_back(l);
    }
    pclose(p);
    return out;
}

std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

char hex2[8];
const char* h(int v) {
    std::snprintf(hex2, sizeof hex2, "%02X", v & 0xFF);
    return hex2;
}

TEST(BusTrace, SigrokDecodesThePageWriteAndTheSequentialRead) {
    if (!have_sigrok()) GTEST_SKIP() << "sigrok-cli is not installed (.ci/install-deps installs it)";
    std::string vcd = testing::TempDir() + "bus_trace_test.vcd";
    std::vector<std::string> want;
    {
        BenchStation b(station::kStamperBuild, "", vcd);
        auto& s = *b.s;
        for (int i = 0; i < 256; ++i) s.data[i] = int16_t((i * 37 + 5) & 0xFF);
        station::send_iic(s, 8, 0);
        // The page: start, address, word address, 8 bytes, each acknowledged, stop.
        want = {"Start", "Write", "Address write: 50", "ACK", std::string("Data write: ") + h(8), "ACK"};
        for (int i = 8; i < 16; ++i) {
            want.push_back(std::string("Data write: ") + h(s.data[i]));
            want.push_back("ACK");
        }
        want.push_back("Stop");
        station::receive_iic(s, 8, 4, 0);
    }
    std::vector<std::string> got = decode(vcd);
    std::string all = join(got);
    ASSERT_GE(got.size(), want.size()) << all;
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "event " << i << "\n" << all;

    // Acknowledge polling: the device stays silent through its write cycle (5 ms; the 1000T
    // wait is 3.75 ms), so at least one poll goes unanswered before one is acknowledged.
    size_t i = want.size();
    int nacked_polls = 0;
    while (i + 3 < got.size() && got[i] == "Start" && got[i + 2] == "Address write: 50" && got[i + 3] == "NACK") {
        ++nacked_polls;
        i += 5;
    }
    EXPECT_GE(nacked_polls, 1) << all;
    std::vector<std::string> rest = {"Start", "Write", "Address write: 50", "ACK", "Stop",
                                     "Start", "Write", "Address write: 50", "ACK", "Data write: 08", "ACK",
                                     "Start repeat", "Read", "Address read: 50", "ACK"};
    for (size_t k = 0; k < rest.size(); ++k)
        ASSERT_EQ(got.at(i + k), rest[k]) << "event " << i + k << "\n" << all;
    i += rest.size();
    // Four bytes read. After the last one the station gives no acknowledge clock of its own,
    // but its stop begins with SDA low and a clock pulse, which the decoder reads as an ACK.
    for (int k = 0; k < 4; ++k) {
        int v = ((8 + k) * 37 + 5) & 0xFF;
        ASSERT_EQ(got.at(i++), std::string("Data read: ") + h(v)) << all;
        ASSERT_EQ(got.at(i++), "ACK") << all;
    }
    EXPECT_EQ(got.at(i), "Stop") << all;
    std::remove(vcd.c_str());
}

// The VCD's SCL0 high and low phases, in ns, in the order they happened.
struct Phases {
    std::vector<uint64_t> high, low;
};
Phases clock_phases(const std::string& vcd) {
    std::ifstream in(vcd);
    std::string line;
    uint64_t t = 0, since = 0;
    int level = -1;
    Phases p;
    bool ns_scale = false;
    while (std::getline(in, line)) {
        if (line.find("$timescale 1 ns $end") != std::string::npos) ns_scale = true;
        if (!line.empty() && line[0] == '#') t = std::stoull(line.substr(1));
        if (line == "0\"" || line == "1\"") {
            const int v = line[0] - '0';
            if (level >= 0 && v != level) (level ? p.high : p.low).push_back(t - since);
            level = v;
            since = t;
        }
    }
    if (!ns_scale) p.high.clear();
    return p;
}

TEST(BusTrace, ClockPhasesKeepTheirLengthInNanoseconds) {
    std::string vcd = testing::TempDir() + "bus_phases_test.vcd";
    {
        BenchStation b(station::kStamperBuild, "", vcd);
        auto& s = *b.s;
        for (int i = 0; i < 256; ++i) s.data[i] = int16_t(i);
        station::send_iic(s, 8, 0);
    }
    Phases p = clock_phases(vcd);
    // stamper's bit clock stays high 2 delay units (3.75 us) for a one and 3 for a zero, plus
    // the port access that ends the phase (1 us on the bench): 8.5 us and 12.25 us, which a
    // trace in microseconds could not tell from 8 and 12.
    int ones = 0, zeros = 0;
    for (uint64_t h : p.high) {
        if (h >= 7490 && h <= 8600) ++ones;
        else if (h >= 11240 && h <= 12350) ++zeros;
    }
    EXPECT_TRUE(std::any_of(p.high.begin(), p.high.end(), [](uint64_t h) { return h % 1000 != 0; }));
    // The page: 0xA0, word address 8, bytes 8 to 15 (23 ones, 57 zeros), then the same number
    // of acknowledge polls with 0xA0 (2 ones, 6 zeros each).
    ASSERT_GE(ones, 23);
    EXPECT_EQ((ones - 23) % 2, 0);
    EXPECT_EQ(zeros - 57, (ones - 23) / 2 * 6) << "ones " << ones << ", zeros " << zeros;
    std::remove(vcd.c_str());
}

TEST(BusTrace, SigrokDecodesTheBlockReadOfRelease440) {
    if (!have_sigrok()) GTEST_SKIP() << "sigrok-cli is not installed (.ci/install-deps installs it)";
    std::string vcd = testing::TempDir() + "bus_block_test.vcd";
    std::vector<int> mem;
    {
        BenchStation b(station::kStamp440Build, "", vcd);
        auto& s = *b.s;
        for (int i = 0; i < 256; ++i) b.eeprom(0).memory()[i] = uint8_t((i * 29 + 11) & 0xFF);
        station::receive_iic_128(s, 0, 16);
        for (int i = 0; i < 16; ++i) {
            mem.push_back(b.eeprom(0).memory()[i]);
            EXPECT_EQ(s.data1[i], mem.back()) << i;
        }
    }
    std::vector<std::string> got = decode(vcd);
    std::string all = join(got);
    // The word address 0 written, then one sequential read of all 16 bytes.
    std::vector<std::string> want = {"Start", "Write", "Address write: 50", "ACK", "Data write: 00", "ACK"};
    size_t i = 0;
    while (i < got.size() && got[i] != "Start") ++i;
    for (const std::string& w : want) ASSERT_EQ(got.at(i++), w) << all;
    while (i < got.size() && got[i].rfind("Address read", 0) != 0) ++i;
    ASSERT_LT(i, got.size()) << all;
    EXPECT_EQ(got[i++], "Address read: 50") << all;
    EXPECT_EQ(got.at(i++), "ACK") << all;
    for (int k = 0; k < 16; ++k) {
        ASSERT_EQ(got.at(i++), std::string("Data read: ") + h(mem[k])) << "byte " << k << "\n" << all;
        ++i;  // the acknowledge (or the stop's clock pulse after the last byte)
    }
    EXPECT_EQ(got.at(i), "Stop") << all;
    std::remove(vcd.c_str());
}

TEST(BusTrace, SigrokReadsTheMcuFrameAndTheMcusReplyWithItsOwnClock) {
    if (!have_sigrok()) GTEST_SKIP() << "sigrok-cli is not installed (.ci/install-deps installs it)";
    std::string vcd = testing::TempDir() + "bus_trace_mcu.vcd";
    std::vector<std::string> want;
    {
        BenchStation b(station::kStamperBuild, "", vcd);
        auto& s = *b.s;
        for (int i = 0; i < 16; ++i) s.data[i] = int16_t((i * 37 + 5) & 0xFF);
        ASSERT_EQ(station::Send_Mcu_Frame(s, 0x40, s.data, 16, true), 1);
        station::Slave_Receive(s);
        ASSERT_TRUE(station::Mcu_Reply_Accepted(s.cBuff, s.cBuff_count, 0x40));
        // The station's frame to 0x6E (0x37 as seven bits) ...
        want = {"Start", "Write", "Address write: 37", "ACK"};
        int check = 0x6E;
        auto byte = [&](int v) {
            want.push_back(std::string("Data write: ") + h(v));
            want.push_back("ACK");
            check ^= v;
        };
        for (int v : {0x50, 0x92, 0x69, 0x40}) byte(v);
        for (int i = 0; i < 16; ++i) byte(s.data[i]);
        byte(check);
        // ... and the MCU's reply to the station's 0x50 (0x28), each byte acknowledged by it.
        want.insert(want.end(), {"Stop", "Start", "Write", "Address write: 28", "ACK"});
        for (int i = 1; i < s.cBuff_count; ++i) {
            want.push_back(std::string("Data write: ") + h(s.cBuff[i]));
            want.push_back("ACK");
        }
        want.push_back("Stop");
        EXPECT_EQ(s.cBuff_count, 6);
    }
    std::vector<std::string> got = decode(vcd);
    std::string all = join(got);
    ASSERT_GE(got.size(), want.size()) << all;
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "event " << i << "\n" << all;

    // The station's clock-high phases are 7.5 us and longer; the MCU clocks its six bytes
    // and their acknowledges itself, at 5 us high.
    int mcu_phases = 0;
    for (uint64_t ns : clock_phases(vcd).high)
        if (ns >= 4000 && ns <= 6000) ++mcu_phases;
    EXPECT_EQ(mcu_phases, 6 * 9);
    std::remove(vcd.c_str());
}

}  // namespace
