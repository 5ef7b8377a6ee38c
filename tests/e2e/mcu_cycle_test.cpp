// Whole cycles of models kept in the MCU on the bench: the product-code check, the MCU frames,
// the MCU read-back, the EEPROM pages, the result, and what the bench log records.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/mcu.h"
#include "support/bench_station.h"

using testing_support::BenchStation;
using testing_support::load_lines;
using testing_support::operator+;

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string temp(const char* name) { return std::string(STATION_BINARY_DIR) + "/" + name; }

// "00: 00 FF FF ..." rows of 32 bytes, as the bench log writes a store's contents.
std::string rows_of(const int16_t* data, int n) {
    std::string out;
    char b[16];
    for (int row = 0; row < n; row += 32) {
        std::snprintf(b, sizeof b, "%02X:", row);
        out += b;
        for (int i = row; i < row + 32; ++i) {
            std::snprintf(b, sizeof b, " %02X", data[i] & 0xFF);
            out += b;
        }
        out += "\n";
    }
    return out;
}

// The contents a store shows in the log after the last cycle ("mcu: 00: ..." rows).
std::string last_rows(const std::string& log, const std::string& who) {
    std::istringstream in(log);
    std::string line, rows;
    const std::string tag = " " + who + ": ";
    while (std::getline(in, line)) {
        const size_t at = line.find(tag);
        if (at == std::string::npos || line.size() < at + tag.size() + 3 || line[at + tag.size() + 2] != ':') continue;
        if (line.compare(at + tag.size(), 3, "00:") == 0) rows.clear();
        rows += line.substr(at + tag.size()) + "\n";
    }
    return rows;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(McuCycle, BothStoresWrittenEndToEndByTheRightButtonOrF3) {
    struct Case {
        const char* how;
        std::vector<std::string> start;
    } cases[] = {
        {"right button", {"click 300 100 right"}},
        {"F3 and an empty label", {"key F3", "wait 50", "enter"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string log = temp("mcu_cycle.log");
        // The MCU lists the file's product code (EDID bytes 9, 10, 11 of RD-19A1).
        BenchStation b(load_lines("bothnosn.hex", nullptr) + c.start + std::vector<std::string>{"wait 4000"},
                       "mcucodes=44A119/44A219,log=" + log);
        b.run("W");
        auto& s = *b.s;
        EXPECT_EQ(s.EepromSave_FG, 0xA0);
        EXPECT_EQ(s.McuSave_FG, 0xA0);
        ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
        EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);

        bench::Mcu& mcu = b.bench->mcu();
        EXPECT_EQ(mcu.copy_start(), s.Startaddr[0]);
        EXPECT_EQ(s.Startaddr[0], 0x40);
        for (int i = 0; i < 128; ++i) {
            ASSERT_EQ(mcu.memory()[0x40 + i], s.data[i] & 0xFF) << "MCU byte " << i;
            ASSERT_EQ(b.eeprom()[i], s.data[i] & 0xFF) << "EEPROM byte " << i;
        }
        EXPECT_EQ(mcu.frames_stored(), 8u);

        const std::string text = read_all(log);
        // The product-code check, the MCU check before the EEPROM is written and the read-back
        // each read the whole string from offset 0.
        EXPECT_EQ(count_of(text, "capabilities request at offset 0\n"), 3u);
        EXPECT_EQ(count_of(text, "mcu: reply sent"), 8u);
        EXPECT_EQ(count_of(text, "bus0: address 50 ack"), 8u) << "the station acknowledged each reply";
        // The MCU frames come before the first EEPROM page.
        EXPECT_LT(text.rfind("bytes stored"), text.find("eeprom0: page 00 written"));
        EXPECT_EQ(last_rows(text, "mcu"), rows_of(s.data, 128));
        EXPECT_EQ(last_rows(text, "eeprom0").substr(0, 4 * 100), rows_of(s.data, 128).substr(0, 4 * 100));
        std::remove(log.c_str());
    }
}

TEST(McuCycle, ProductCodeListWithoutTheFilesCodeStopsTheWriteUntilF7) {
    const std::string log = temp("mcu_pcode.log");
    BenchStation b(load_lines("bothnosn.hex", nullptr) +
                       std::vector<std::string>{"click 300 100 right", "wait 3000",
                                                "expect ERROR: Different Prod Code between MCU and file",
                                                "expect  Check between Prod. Model and EDID file Please",
                                                "jig expect ng 1", "jig reset", "wait 2000",
                                                "key F7", "wait 1500", "click 300 100 right", "wait 4000"},
                   "mcucodes=44A120,log=" + log);
    b.run("W");
    EXPECT_EQ(b.s->Chk_Pcode, 0);
    ASSERT_EQ(b.pulses().size(), 2u);
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::NG);
    EXPECT_EQ(b.pulses()[1].line, bench::BenchJig::Pulse::OK);
    // Nothing reached the monitor before the refusal.
    const std::string text = read_all(log);
    const size_t ng = text.find("jig: NG pulse");
    ASSERT_NE(ng, std::string::npos) << text;
    EXPECT_GT(text.find("bytes stored"), ng);
    EXPECT_GT(text.find("eeprom0: page"), ng);
    EXPECT_EQ(b.bench->mcu().frames_stored(), 8u);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(b.eeprom()[i], b.s->data[i] & 0xFF) << "byte " << i;
    std::remove(log.c_str());
}

TEST(McuCycle, RefusalsBeforeAnythingIsWritten) {
    struct Case {
        const char* settings;
        std::vector<const char*> shown;
        size_t ng_pulses;
    } cases[] = {
        {"board=noscl", {"Not supported 2Bi comm. at the Interface Board...",
                         "  Please Check Dip s/w on the Interface Board..."}, 0},
        {"mcufault=nackbyte:2", {" ........!! Write error to MCU .......!!", " Write(-3) : DataLENGTH command",
                                 " Check or Retry Please!"}, 1},
        {"mcufault=absent", {" Write(-1) : 0x6e(Dest) command"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        BenchStation b(load_lines("bothnosn.hex", nullptr) +
                           std::vector<std::string>{"click 300 100 right", "wait 3000"},
                       c.settings);
        b.run("W");
        // The station holds the refusal on the screen until the jig is reset.
        const std::string screen = b.screen();
        EXPECT_EQ(b.pulses().size(), c.ng_pulses);
        for (const auto& p : b.pulses()) EXPECT_EQ(p.line, bench::BenchJig::Pulse::NG);
        EXPECT_EQ(b.bench->mcu().frames_stored(), 0u);
        EXPECT_EQ(b.bench->eeprom(0).pages_written(), 0u);
        for (const char* line : c.shown) EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
    }
}

TEST(McuCycle, ReadOnlyModeChecksTheMcuCopyAfterTheEeprom) {
    // A first run writes a monitor; its stores become the next runs' monitor.
    const std::string eeprom = temp("ro_mcu_eeprom.bin"), mcu = temp("ro_mcu_copy.bin");
    {
        BenchStation w(load_lines("bothnosn.hex", nullptr) + std::vector<std::string>{"click 300 100 right", "wait 4000"});
        w.run("W");
        ASSERT_EQ(w.pulses().size(), 1u);
        std::ofstream(eeprom, std::ios::binary).write(reinterpret_cast<const char*>(w.eeprom().data()), 256);
        const std::vector<uint8_t> copy = w.bench->mcu().edid_copy();
        std::ofstream(mcu, std::ios::binary).write(reinterpret_cast<const char*>(copy.data()), long(copy.size()));
    }
    struct Case {
        std::string settings;
        bench::BenchJig::Pulse::Line result;
        std::vector<std::string> shown;  // script checks once the cycle is over
    } cases[] = {
        {"eeprom=" + eeprom + ",mcu=" + mcu, bench::BenchJig::Pulse::OK, {}},
        // A blank MCU copy: nothing recognisable in the string, six times.
        {"eeprom=" + eeprom, bench::BenchJig::Pulse::NG,
         {"expect  ....!!!    Read error from MCU    ...!!!", "expect  Error No = -4",
          "expect  Push start button or Enter key ......."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        BenchStation b(load_lines("bothnosn.hex", nullptr) +
                           std::vector<std::string>{"key F3", "wait 200", "jig start", "wait 200", "enter",
                                                    "wait 8000"} +
                           c.shown,
                       c.settings);
        b.run("R");
        ASSERT_GE(b.pulses().size(), 1u) << b.screen();
        EXPECT_EQ(b.pulses()[0].line, c.result) << b.screen();
    }
    std::remove(eeprom.c_str());
    std::remove(mcu.c_str());
}

TEST(McuCycle, ZelModelInTheMcuAloneFromTheLowerStartAddress) {
    // The option byte FF keeps the ZEL Q52 in the MCU alone, from its record's 0x80 less 0x80;
    // its monitor serves the DDC port from the MCU, so the read-back reads the copy written.
    // F9 twice switches the model's set/box label check off: no label is scanned here.
    BenchStation b(load_lines("zel_mcu.hex", nullptr) +
                       std::vector<std::string>{"key F9", "key F9", "click 300 100 right", "wait 4000"},
                   "ddc=mcu");
    b.run("W");
    auto& s = *b.s;
    EXPECT_EQ(s.iVeltrinus_Option, 0xFF);
    EXPECT_EQ(s.EepromSave_FG, 0xAF);
    EXPECT_EQ(s.McuSave_FG, 0xA0);
    EXPECT_EQ(s.MISMATCH_CHECK, 0);
    EXPECT_EQ(s.Startaddr[0], 0x00);
    EXPECT_EQ(s.Startaddr[15], 0x78);
    bench::Mcu& mcu = b.bench->mcu();
    EXPECT_EQ(mcu.copy_start(), 0x00);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(mcu.memory()[i], s.data[i] & 0xFF) << "byte " << i;
    EXPECT_EQ(mcu.memory()[0x80], 0xFF);
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
}

}  // namespace
