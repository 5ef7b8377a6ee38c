// The PC's I2C adapter in place of the interface board: which adapter --bus names, what is
// refused before the screen is taken over, and that nothing but the monitor's EEPROM is ever
// addressed through it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "bench/adapter.h"
#include "bench/eeprom.h"
#include "bench/mcu.h"
#include "platform/i2c_adapter.h"
#include "platform/linux/i2c_adapter_open.h"
#include "support/bench_station.h"
#include "support/fake_sysfs.h"
#include "support/test_machine.h"

namespace fs = std::filesystem;
using testing_support::BenchStation;
using testing_support::FakeSysfs;
using testing_support::load_lines;
using testing_support::operator+;

namespace {

TEST(AdapterPath, ConnectorsAndNodesResolveByDeviceNumberAndOnlyDisplayAdaptersAreTaken) {
    FakeSysfs f;
    const std::string i2c5 = (f.dev / "i2c-5").string(), i2c7 = (f.dev / "i2c-7").string();
    struct Case {
        std::string given;
        bool any_adapter;
        std::string node;   // empty: refused
        std::string shown;
        std::string error;  // part of the refusal
    } const cases[] = {
        {(f.sys / "class/drm/card0-HDMI-A-1").string(), false, i2c5, "card0-HDMI-A-1 (i2c-5)", ""},
        {(f.sys / "class/drm/card0-DP-1").string(), false, i2c7, "card0-DP-1 (i2c-7)", ""},
        {i2c5, false, i2c5, i2c5, ""},
        // A link of another name to a display adapter's node is that adapter.
        {(f.root / "monitor-bus").string(), false, (f.root / "monitor-bus").string(),
         (f.root / "monitor-bus").string() + " (i2c-5)", ""},
        // The SMBus, under its own name or another, with or without --any-adapter.
        {(f.dev / "i2c-0").string(), false, "", "", "SMBus I801 adapter at efa0"},
        {(f.root / "spd-bus").string(), false, "", "", "SMBus I801 adapter at efa0"},
        {(f.root / "spd-bus").string(), true, "", "", "not a monitor's DDC bus"},
        {(f.sys / "class/drm/card0-eDP-2").string(), false, "", "", "the board's SMBus"},
        // An adapter that is no display connector's: the display adapters are listed.
        {(f.dev / "i2c-3").string(), false, "", "",
         "\"AMDGPU SMU 0\") is not the DDC adapter of a display connector: refused; the display adapters: "
         "card0-DP-1 " + i2c7 + ", card0-HDMI-A-1 " + i2c5},
        {(f.dev / "i2c-3").string(), false, "", "", "--any-adapter"},
        {(f.dev / "i2c-3").string(), true, (f.dev / "i2c-3").string(), (f.dev / "i2c-3").string(), ""},
        // Named like an adapter's node, but of a device number no adapter has.
        {(f.dev / "i2c-9").string(), true, "", "", "not an I2C adapter"},
        {(f.sys / "class/drm/card0-VGA-1").string(), false, "", "", "no ddc link"},
        {(f.root / "plain_file").string(), false, "", "", "neither an I2C adapter node"},
        {(f.root / "missing").string(), false, "", "", "No such file or directory"},
    };
    for (const Case& c : cases) {
        const platform::AdapterPath a =
            platform::resolve_adapter_path(c.given, f.sys.string(), f.dev.string(), c.any_adapter);
        EXPECT_EQ(a.node, c.node) << c.given;
        if (!c.shown.empty()) {
            EXPECT_EQ(a.shown, c.shown) << c.given;
        }
        if (c.error.empty()) {
            EXPECT_EQ(a.error, "") << c.given;
        } else {
            EXPECT_NE(a.error.find(c.error), std::string::npos) << c.given << ": " << a.error;
        }
    }
}

TEST(AdapterOpen, ACharacterDeviceThatIsNoAdapterIsToldSo) {
    // The kernel's own answer to the functionality query of /dev/null.
    platform::I2cAdapter a("/dev/null", "/dev/null", platform::linux_i2c_adapter_calls(), {0x50});
    const std::string why = a.open();
    EXPECT_NE(why.find("/dev/null: not an I2C adapter"), std::string::npos) << why;
}

// The bench's calls, counting what reaches the "kernel".
class CountingCalls final : public platform::I2cAdapterCalls {
public:
    explicit CountingCalls(platform::I2cAdapterCalls& inner) : inner_(inner) {}
    int open(const std::string& p) override { return inner_.open(p); }
    int functionality(int fd, unsigned long& f) override { return inner_.functionality(fd, f); }
    int transfer(int fd, platform::I2cMessage* m, size_t n) override {
        ++transfers;
        return inner_.transfer(fd, m, n);
    }
    void close(int fd) override { inner_.close(fd); }
    int transfers = 0;

private:
    platform::I2cAdapterCalls& inner_;
};

TEST(AdapterOpen, WithoutPlainI2cTheAdapterIsRefusedAndOnlyTheEepromIsEverAddressed) {
    platform::VirtualClock clock;
    std::string error;
    auto b = bench::Bench::create("bus=i2c", clock, error);
    ASSERT_TRUE(b) << error;
    auto& calls = static_cast<bench::BenchAdapterCalls&>(*b->adapter_calls());
    CountingCalls counting(calls);

    calls.funcs = 0x00000008;  // SMBus quick commands only
    platform::I2cAdapter smbus_only("bench", "of the bench", counting, {0x50});
    EXPECT_NE(smbus_only.open().find("no plain I2C transfers"), std::string::npos);

    calls.funcs = platform::kI2cFuncPlainI2c;
    platform::I2cAdapter a("bench", "of the bench", counting, {0x50});
    ASSERT_EQ(a.open(), "");
    // The MCU (0x6E), DDC/CI (0x37), a memory module's SPD (0x50 on another bus is not ours to
    // judge, but 0x51 to 0x57 are): refused before anything is sent.
    for (uint16_t addr : {0x37, 0x51, 0x57, 0x6E >> 1}) {
        uint8_t bytes[2] = {0x00, 0x12};
        platform::I2cMessage m{addr, false, bytes, 2};
        EXPECT_EQ(a.transfer(&m, 1), -EPERM) << addr;
        EXPECT_NE(a.last_error().find("not the monitor's EEPROM"), std::string::npos);
    }
    EXPECT_EQ(counting.transfers, 0);
    uint8_t page[9] = {0x10, 1, 2, 3, 4, 5, 6, 7, 8};
    platform::I2cMessage m{0x50, false, page, 9};
    EXPECT_EQ(a.transfer(&m, 1), 0);
    EXPECT_EQ(counting.transfers, 1);
    EXPECT_EQ(b->eeprom(0).memory()[0x17], 8);
}

// A program's start-up through the adapter: what is refused before the screen is taken over.
TEST(AdapterOpen, RefusalsAtStartUpNameTheAdapterAndEndWithOne) {
    struct Case {
        const char* command;
        const char* message;
    } const cases[] = {
        {"stamper --bus /dev/null W", "/dev/null: not an I2C adapter"},
        {"stamp440 --bus /nonexistent/i2c-9 W", "/nonexistent/i2c-9: No such file or directory"},
        {"stamper --sim --bus /dev/i2c-3 W", "--sim=bus=i2c"},
    };
    for (const Case& c : cases) {
        std::string out;
        const std::string cmd = testing_support::program_path("") + c.command + " 2>&1 </dev/null";
        EXPECT_EQ(testing_support::run_command(cmd, out), 1) << c.command;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.command << ":\n" << out;
        EXPECT_EQ(out.find("\x1b"), std::string::npos) << c.command << ": the terminal was touched";
    }
    // Without station arguments only the usage: the adapter is not opened.
    std::string out;
    EXPECT_EQ(testing_support::run_command(testing_support::program_path("stamper") + " --bus /dev/null </dev/null", out), 1);
    EXPECT_EQ(out.find("not an I2C adapter"), std::string::npos);
}

// The EDID 2.0 build starts with no monitor on the jig (nothing answers at 0xA2 yet): the
// cycle finds the EEPROM, refuses while none answers, and writes once the monitor is there.
TEST(AdapterOpen, TheEdid2BuildStartsWithoutAMonitorAndTheCycleLooksForIt) {
    std::string out;
    const std::string script = testing_support::scratch_file("empty.script");
    std::ofstream(script) << "wait 100\n";
    EXPECT_EQ(testing_support::run_command(testing_support::program_path("stamper2") +
                                               " --sim=bus=i2c,fault=absent --record off --script " + script +
                                               " W 2>&1 </dev/null",
                                           out),
              0)
        << out;
    EXPECT_EQ(out.find("0xA2"), std::string::npos) << out;

    BenchStation b({"key F5", "wait 10", "type edid2_basic.hex", "enter", "type y", "wait 10", "type 20050310",
                    "type y", "wait 100", "key F3", "wait 50", "click 300 100 right", "wait 3000", "key Esc",
                    "wait 100", "monitor fault none", "wait 50", "click 300 100 right", "wait 8000"},
                   "bus=i2c,fault=absent", station::kStamper2Build);
    b.run_program({"W"});
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(b.eeprom(0)[k], b.s->data[k] & 0xFF) << k;
}

// Whether a text stood on the screen at any moment the program waited.
class SeenRecorder final : public platform::FrontEnd {
public:
    explicit SeenRecorder(std::string text) : text_(std::move(text)) {}
    void idle(const platform::TextScreen& screen) override {
        if (screen.dump_utf8().find(text_) != std::string::npos) ++times;
    }
    void console_write(std::string_view) override {}
    int times = 0;

private:
    std::string text_;
};

// A model the adapter cannot serve is refused at the load, and nothing of it can start a cycle.
TEST(AdapterLoad, ModelsKeptInTheMcuAndTheSecondEepromAreRefused) {
    {
        BenchStation b({"key F5", "wait 10", "type bothnosn.hex", "enter", "type y", "wait 10", "key F3", "wait 50",
                        "enter", "wait 3000"},
                       "bus=i2c");
        SeenRecorder rec("MCU model: needs the interface");
        b.m.front = &rec;
        b.run("W");
        EXPECT_GT(rec.times, 0);
        EXPECT_NE(b.s->EepromSave_FG, 0xA0);
        EXPECT_NE(b.s->McuSave_FG, 0xA0);
        EXPECT_EQ(b.pulses().size(), 0u);
        EXPECT_EQ(b.bench->mcu().frames_stored(), 0u);
    }
    {
        // The port choice: 2 and 3 need the board's second channel; 1 is taken.
        std::vector<std::string> lines = load_lines("eeprom.hex", "2");
        lines.insert(lines.end() - 1, {"type 3", "type 1"});
        BenchStation b(lines + std::vector<std::string>{"key F3", "wait 50", "enter", "wait 3000"}, "bus=i2c");
        SeenRecorder rec("Port 1 only: the I2C adapter");
        b.m.front = &rec;
        b.run("W");
        EXPECT_GT(rec.times, 0);
        EXPECT_EQ(b.s->nUseJigPortNo, 0);
        ASSERT_EQ(b.pulses().size(), 1u);
        EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
        for (int k = 0; k < 128; ++k) ASSERT_EQ(b.eeprom(0)[k], b.s->data[k] & 0xFF) << k;
    }
}

// A model the adapter refuses after a completed load: the earlier lot stays in force, so F3
// and a label write the earlier model with OK, as it would have been written without the
// refused file.
TEST(AdapterLoad, ARefusedModelLeavesTheEarlierLotToWrite) {
    const std::string label = "ABCDHEFX312345";
    const std::string reference = testing_support::written_monitor("adapter_refused_", "orbanex.hex", label);
    std::ifstream in(reference, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(expected.size(), 256u);

    BenchStation b(load_lines("orbanex.hex") +
                       std::vector<std::string>{"key F5", "wait 10", "type bothnosn.hex", "enter", "type y", "wait 10",
                                                "wait 2000", "key F3", "wait 50", "type " + label, "enter",
                                                "wait 4000"},
                   "bus=i2c");
    SeenRecorder rec("MCU model: needs the interface");
    b.m.front = &rec;
    b.run("W");
    EXPECT_GT(rec.times, 0) << "the second file was refused";
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ(b.eeprom(0)[k], static_cast<uint8_t>(expected[k])) << "byte " << k;
}

// The QC build and the EDID 2.0 build through the adapter: a whole good cycle each.
TEST(AdapterCycle, QcBuildAndEdid2BuildWriteAndVerify) {
    {
        std::vector<std::string> lines = load_lines("eeprom.hex");
        lines.insert(std::find(lines.begin(), lines.end(), "type y") + 1, "type 1");  // the read-back wait
        BenchStation b(lines + std::vector<std::string>{"click 300 100 right", "wait 5000"}, "bus=i2c",
                       station::kQcStampBuild);
        b.run("W");
        EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), 1u) << b.screen();
        for (int k = 0; k < 128; ++k) ASSERT_EQ(b.eeprom(0)[k], b.s->data[k] & 0xFF) << k;
        EXPECT_GT(b.adapter->transfers(), 16u);
    }
    {
        BenchStation b({"key F5", "wait 10", "type edid2_basic.hex", "enter", "type y", "wait 10", "type 20050310",
                        "type y", "wait 100", "key F3", "wait 50", "click 300 100 right", "wait 8000"},
                       "bus=i2c", station::kStamper2Build);
        b.run_program({"W"});
        EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), 1u) << b.screen();
        for (int k = 0; k < 256; ++k) ASSERT_EQ(b.eeprom(0)[k], b.s->data[k] & 0xFF) << k;
        EXPECT_GT(b.adapter->transfers(), 32u);
    }
}

}  // namespace
