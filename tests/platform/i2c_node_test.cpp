// The station through an emulated i2c-dev node: the kernel's calls answered by a stand-in with
// an EEPROM of 8-byte pages that does not acknowledge during its write cycle, an adapter that
// may refuse long reads, and whatever the EEPROM held before. What is written over, how a
// refused long read is carried in shorter ones, and the kernel's reason on the error picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "bench/jig.h"
#include "builds/launcher_options.h"
#include "link/adapter_bus.h"
#include "platform/i2c_adapter.h"
#include "support/bench_station.h"
#include "support/fake_sysfs.h"

namespace {

using testing_support::BenchStation;
using testing_support::load_lines;
using testing_support::operator+;

// An i2c-dev node with one EEPROM on its bus, on the station's clock.
class EmulatedNode final : public platform::I2cAdapterCalls {
public:
    static constexpr uint64_t kWriteCycleNs = 5'000'000;
    EmulatedNode(platform::Clock& clock, uint16_t address) : clock_(clock), address_(address) { mem.fill(0xFF); }
    // The station's adapter on this node goes first (it closes the node when it goes).
    ~EmulatedNode() override {
        if (owner) {
            owner->m.i2c = nullptr;
            owner->adapter.reset();
        }
    }
    BenchStation* owner = nullptr;

    int open(const std::string&) override { return 7; }
    int functionality(int, unsigned long& f) override {
        f = platform::kI2cFuncPlainI2c;
        return 0;
    }
    void close(int) override {}
    int transfer(int, platform::I2cMessage* m, size_t n) override {
        ++transfers;
        clock_.busy_wait_ns(100'000);
        for (size_t i = 0; i < n; ++i)
            if (m[i].read && m[i].length > max_read) return -long_read_error;
        if (failing_reads && n == 2 && m[1].read && m[1].length > 8) return -failing_reads;
        for (size_t i = 0; i < n; ++i) {
            if (m[i].address != address_ || clock_.now_ns() < busy_until_) return -ENXIO;
            if (!m[i].read) {
                if (m[i].length == 0) continue;
                offset_ = m[i].bytes[0];
                if (m[i].length > 1) {
                    // Within the page the address rolls over, as the EEPROM's does.
                    const uint8_t page = offset_ & 0xF8;
                    for (uint16_t k = 1; k < m[i].length; ++k) {
                        mem[page | (offset_ & 7)] = m[i].bytes[k];
                        offset_ = static_cast<uint8_t>(page | ((offset_ + 1) & 7));
                    }
                    busy_until_ = clock_.now_ns() + kWriteCycleNs;
                    ++pages_written;
                }
            } else {
                for (uint16_t k = 0; k < m[i].length; ++k) m[i].bytes[k] = mem[offset_++];
            }
        }
        return static_cast<int>(n);
    }

    std::array<uint8_t, 256> mem;
    size_t max_read = 8192;     // longer reads are refused with long_read_error
    int long_read_error = EOPNOTSUPP;
    int failing_reads = 0;      // every random read of more than a page fails with this errno
    unsigned long transfers = 0, pages_written = 0;

private:
    platform::Clock& clock_;
    uint16_t address_;
    uint64_t busy_until_ = 0;
    uint8_t offset_ = 0;
};

// Whether a text stood on the screen at any moment the program waited.
class SeenOnScreen final : public platform::FrontEnd {
public:
    SeenOnScreen(platform::Machine& m, std::string text) : text_(std::move(text)) { m.front = this; }
    void idle(const platform::TextScreen& screen) override {
        if (screen.dump_utf8().find(text_) != std::string::npos) ++times;
    }
    void console_write(std::string_view) override {}
    int times = 0;

private:
    std::string text_;
};

// The first bytes of a memory module's SPD (what a bus other than a monitor's can hold at 0x50).
constexpr uint8_t kSpd[] = {0x92, 0x10, 0x0B, 0x02, 0x03, 0x19, 0x00, 0x09, 0x03, 0x52, 0x01, 0x08};
constexpr uint8_t kHeader[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

void put_node(BenchStation& b, EmulatedNode& node, uint16_t address) {
    node.owner = &b;
    b.adapter = std::make_unique<platform::I2cAdapter>("/dev/i2c-5", "/dev/i2c-5", node, std::vector<uint16_t>{address});
    ASSERT_EQ(b.adapter->open(), "");
    b.m.i2c = b.adapter.get();
}

std::vector<std::string> stamper_cycle() {
    return load_lines("eeprom.hex") + std::vector<std::string>{"key F3", "wait 50", "enter", "wait 3000"};
}
std::vector<std::string> stamper2_cycle() {
    return {"key F5", "wait 10", "type edid2_basic.hex", "enter", "type y", "wait 10", "type 20050310",
            "type y", "wait 100", "key F3", "wait 50", "click 300 100 right", "wait 8000"};
}

TEST(I2cNode, WhatMayBeWrittenOverIsABlankOrAnEdidEeprom) {
    struct Case {
        std::vector<uint8_t> first;
        bool edid2;
        bool taken;
    } const cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, true},
        {{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, false, true},
        {{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, true},  // a first page written half-way
        {{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, true, true},
        {{0x20, 0x10, 0xAC, 0x34, 0x12, 0x01, 0x02, 0x03}, true, true},   // an EDID 2.0 block at 0xA2
        {{0x20, 0x10, 0xAC, 0x34, 0x12, 0x01, 0x02, 0x03}, false, false}, // ... but not at 0xA0
        {{0x92, 0x10, 0x0B, 0x02, 0x03, 0x19, 0x00, 0x09}, false, false}, // DDR3 SPD
        {{0x23, 0x11, 0x0C, 0x02, 0x85, 0x21, 0x00, 0x08}, true, false},  // DDR4 SPD
        {{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, false, false},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(station::Edid_Eeprom_Content(c.first.data(), c.edid2), c.taken)
            << int(c.first[0]) << " " << int(c.first[1]) << " edid2 " << c.edid2;
}

// The fault as found: an adapter of a graphics card that is no display connector's (its
// power controller's bus, "AMDGPU SMU 0") with an SPD-like EEPROM at 0x50. The node is
// refused unless --any-adapter says otherwise; even then nothing is written over the SPD.
TEST(I2cNode, AnSpdImageIsNeverWrittenOverAndTheNodeOfNoDisplayIsRefused) {
    testing_support::FakeSysfs f;
    BenchStation b(stamper_cycle());
    EmulatedNode node(b.clock, 0x50);
    std::copy(std::begin(kSpd), std::end(kSpd), node.mem.begin());
    const std::array<uint8_t, 256> before = node.mem;

    station::AdapterSystem sys;
    sys.sysfs = f.sys.string();
    sys.dev = f.dev.string();
    sys.calls = &node;
    std::string error;
    EXPECT_EQ(station::open_bus_adapter((f.dev / "i2c-3").string(), station::kStamperBuild, nullptr, error, sys), nullptr);
    EXPECT_NE(error.find("is not the DDC adapter of a display connector"), std::string::npos) << error;
    EXPECT_NE(error.find("card0-HDMI-A-1 " + (f.dev / "i2c-5").string()), std::string::npos) << error;

    sys.any_adapter = true;
    node.owner = &b;
    b.adapter = station::open_bus_adapter((f.dev / "i2c-3").string(), station::kStamperBuild, nullptr, error, sys);
    ASSERT_NE(b.adapter, nullptr) << error;
    b.m.i2c = b.adapter.get();
    SeenOnScreen seen(b.m, "not a monitor's EDID EEPROM: will not write");
    b.run("W");
    EXPECT_GT(seen.times, 0) << b.screen();
    EXPECT_EQ(node.pages_written, 0u);
    EXPECT_TRUE(node.mem == before) << "the SPD image was written over";
    EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), 0u);
    EXPECT_EQ(b.s->cycle_verdict, platform::Verdict::Refused);
    EXPECT_EQ(b.s->cycle_step, "EEPROM content");
    EXPECT_NE(b.s->cycle_message.find("not a monitor's EDID EEPROM"), std::string::npos) << b.s->cycle_message;
    EXPECT_NE(b.s->cycle_message.find("92 10 0b"), std::string::npos) << b.s->cycle_message;
}

// A monitor's EEPROM, blank or holding an EDID (another model's, or a 2.0 block at 0xA2), is
// written and verified in both builds that reach it through a node.
TEST(I2cNode, BlankAndEdidEepromsAreWrittenInBothBuilds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> first;
        bool edid2;
    } const cases[] = {
        {"blank", {}, false},
        {"another EDID", {kHeader, kHeader + 8}, false},
        {"blank, EDID 2.0 build", {}, true},
        {"an EDID 2.0 block", {0x20, 0x10, 0xAC, 0x34, 0x12}, true},
    };
    for (const Case& c : cases) {
        BenchStation b(c.edid2 ? stamper2_cycle() : stamper_cycle(), "",
                       c.edid2 ? station::kStamper2Build : station::kStamperBuild);
        EmulatedNode node(b.clock, c.edid2 ? 0x51 : 0x50);
        std::copy(c.first.begin(), c.first.end(), node.mem.begin());
        put_node(b, node, c.edid2 ? 0x51 : 0x50);
        if (c.edid2) b.run_program({"W"});
        else b.run("W");
        EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), 1u) << c.what << "\n" << b.screen();
        const int n = c.edid2 ? 256 : 128;
        for (int k = 0; k < n; ++k) ASSERT_EQ(node.mem[k], b.s->data[k] & 0xFF) << c.what << " byte " << k;
    }
}

// An adapter that refuses long reads (EOPNOTSUPP or EINVAL, 128 or 32 bytes at most) is read
// in shorter transfers, and the cycle passes; one whose reads fail shows the kernel's reason on
// the error picture and in the record.
TEST(I2cNode, LongReadsRefusedAreTakenInShorterOnesAndAFailedReadSaysWhy) {
    struct Case {
        size_t max_read;
        int error;
    } const cases[] = {{64, EOPNOTSUPP}, {32, EINVAL}, {32, EOPNOTSUPP}};
    for (const Case& c : cases) {
        BenchStation b(stamper_cycle());
        EmulatedNode node(b.clock, 0x50);
        node.max_read = c.max_read;
        node.long_read_error = c.error;
        put_node(b, node, 0x50);
        b.run("W");
        EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), 1u) << c.max_read << "\n" << b.screen();
        EXPECT_LE(b.adapter->read_limit(), c.max_read);
        for (int k = 0; k < 128; ++k) ASSERT_EQ(node.mem[k], b.s->data[k] & 0xFF) << k;
    }
    {
        // A whole 256-byte block from an adapter that takes 128 bytes a read: two reads.
        platform::VirtualClock clock;
        EmulatedNode node(clock, 0x50);
        for (int k = 0; k < 256; ++k) node.mem[k] = static_cast<uint8_t>(k ^ 0x5A);
        node.max_read = 128;
        platform::I2cAdapter a("/dev/i2c-5", "/dev/i2c-5", node, {0x50});
        ASSERT_EQ(a.open(), "");
        uint8_t got[256] = {};
        ASSERT_EQ(a.read(0x50, 0, got, sizeof got), 0) << a.last_error();
        EXPECT_EQ(a.read_limit(), 128u);
        EXPECT_EQ(std::memcmp(got, node.mem.data(), 256), 0);
        const unsigned long before = node.transfers;
        ASSERT_EQ(a.read(0x50, 0, got, sizeof got), 0);
        EXPECT_EQ(node.transfers - before, 2u) << "the limit found was not kept";
    }
    {
        BenchStation b(stamper_cycle());
        EmulatedNode node(b.clock, 0x50);
        // The pages are written and read back one by one; the whole block's read-back fails.
        node.failing_reads = EIO;
        put_node(b, node, 0x50);
        SeenOnScreen seen(b.m, "I2C adapter /dev/i2c-5: Input/output error");
        b.run("W");
        EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), 0u);
        EXPECT_GT(seen.times, 0) << b.screen();
        EXPECT_NE(b.s->cycle_message.find("Input/output error"), std::string::npos) << b.s->cycle_message;
        EXPECT_GT(node.pages_written, 0u);
    }
}

}  // namespace
