// The video card's real EDID sources: a DRM connector folder laid out as sysfs has it (the
// fixture folder), the choice of the source by --ddc and by default, and the i2c-dev read
// above its kernel calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/linux/drm_edid.h"
#include "platform/linux/i2c_dev.h"
#include "platform/linux/video_card.h"

namespace {

// STATION_SOURCE_DIR has to be a string literal set by the build. kVga is made from this string,
// so the two must stay in this order.
const std::string kDrm = std::string(STATION_SOURCE_DIR) + "/tests/fixtures/drm";
const std::string kVga = kDrm + "/card0-VGA-1";

// Reads the first 128 bytes of the file as the expected block. The array starts zeroed, so a
// missing or short file gives zeros rather than an error.
std::array<uint8_t, 128> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<uint8_t, 128> b{};
    in.read(reinterpret_cast<char*>(b.data()), b.size());
    return b;
}

// A recognisable filling for the buffer handed to a read: if it still equals marked() afterwards,
// the read wrote nothing lasting into it.
std::array<uint8_t, 128> marked() {
    std::array<uint8_t, 128> b;
    b.fill(0x5A);
    return b;
}

TEST(DrmConnector, ReadsTheConnectorsEdidFile) {
    platform::DrmConnectorDdc ddc(platform::connector_edid_file(kVga));
    uint8_t level = 0, seconds = 0;
    EXPECT_TRUE(ddc.capabilities(level, seconds));
    auto block = marked();
    ASSERT_TRUE(ddc.read_block0(block));
    EXPECT_EQ(block, file_bytes(kVga + "/edid"));
    // Pins one known byte, since two blocks can be equal and still be wrong. Byte 113 is the first
    // text character of the fourth descriptor, which starts at 108.
    EXPECT_EQ(block[113], '4') << "the monitor's serial text";
}

TEST(DrmConnector, AConnectorWithNothingOnItGivesNoBlock) {
    platform::DrmConnectorDdc ddc(platform::connector_edid_file(kDrm + "/card0-DVI-D-1"));
    auto block = marked();
    EXPECT_FALSE(ddc.read_block0(block));
    EXPECT_EQ(block, marked()) << "the buffer stays as it was";
}

TEST(DrmConnector, TheDefaultIsTheFirstConnectedConnector) {
    // card0-DVI-D-1 comes first by name but is disconnected; card0 is the card, not a connector.
    EXPECT_EQ(platform::first_connected_connector(kDrm), kVga);
    // A choice carries a source and a note; an empty note means that the source can serve.
    platform::DdcChoice c = platform::default_ddc_source(kDrm);
    EXPECT_EQ(c.note, "");
    auto block = marked();
    ASSERT_TRUE(c.source->read_block0(block));
    EXPECT_EQ(block, file_bytes(kVga + "/edid"));

    // mkdtemp replaces the six X in place, so the template must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/drmtest.XXXXXX";
    const std::string empty = mkdtemp(tmpl);
    EXPECT_EQ(platform::first_connected_connector(empty), "");
    // Even with no connector to use there is a source object; its reads fail, and the note tells
    // the user why.
    c = platform::default_ddc_source(empty);
    EXPECT_NE(c.note.find("no connected display connector in " + empty), std::string::npos) << c.note;
    EXPECT_FALSE(c.source->read_block0(block));
    std::filesystem::remove_all(empty);
}

// Two results are kept apart here: whether the path can serve at all (the note) and whether a
// block can be read now. The disconnected connector has no note and still gives no block.
TEST(DdcOption, ThePathChoosesTheSourceAndTellsWhyOneCannotServe) {
    struct Case {
        std::string path;
        const char* note;  // "" when the source can serve
        bool reads;
    } cases[] = {
        {kVga, "", true},
        {kVga + "/edid", "", true},
        {kDrm + "/card0-DVI-D-1", "", false},  // a connector: the monitor may come later
        {"/nonexistent/card0-VGA-1", "/nonexistent/card0-VGA-1: No such file or directory", false},
        {kDrm, "not a display connector (it has no edid file)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        platform::DdcChoice choice = platform::open_ddc_source(c.path);
        // A source is expected for unusable paths as well, because it is dereferenced below; a
        // null one ends the whole test here.
        ASSERT_TRUE(choice.source);
        // An empty note needs its own comparison: searching for "" succeeds in any string and
        // would prove nothing.
        if (*c.note) EXPECT_NE(choice.note.find(c.note), std::string::npos) << choice.note;
        else EXPECT_EQ(choice.note, "");
        auto block = marked();
        EXPECT_EQ(choice.source->read_block0(block), c.reads);
    }
}

TEST(DdcOption, ACharacterDeviceThatIsNoI2cAdapterIsToldAtStartUpAndItsReadSaysWhy) {
    // /dev/null opens like an i2c-dev node but answers neither the functionality query nor the
    // I2C_SLAVE call: the real kernel layer reports it as no I2C adapter.
    platform::DdcChoice choice = platform::open_ddc_source("/dev/null");
    EXPECT_EQ(choice.note, "/dev/null: not an I2C adapter (its functionality query fails: not an i2c-dev node)");
    // The choice holds the source by its general interface; last_error is reached through the
    // concrete class, and the cast also proves which kind of source the path selected.
    auto* i2c = dynamic_cast<platform::I2cDevDdc*>(choice.source.get());
    ASSERT_NE(i2c, nullptr);
    auto block = marked();
    EXPECT_FALSE(i2c->read_block0(block));
    EXPECT_EQ(block, marked());
    EXPECT_NE(i2c->last_error().find("not an i2c-dev node"), std::string::npos) << i2c->last_error();
    EXPECT_EQ(i2c->read_error(), i2c->last_error());
}

// --- i2c-dev above its kernel calls ---

class FakeCalls final : public platform::I2cDevCalls {
public:
    // A failed open returns before the count goes up, so open_fds counts only nodes that really
    // need a close. The 7 is an arbitrary descriptor that shows up again in the log.
    int open(const std::string& path) override {
        log.push_back("open " + path);
        if (open_result < 0) return open_result;
        ++open_fds;
        return 7;
    }
    // The address is logged in decimal: 0x50 appears as 80.
    int set_slave(int fd, int address) override {
        log.push_back("slave " + std::to_string(fd) + " " + std::to_string(address));
        return slave_result;
    }
    int functionality(int fd, unsigned long& f) override {
        log.push_back("funcs " + std::to_string(fd));
        f = funcs;
        return funcs_result;
    }
    // Logs the length and the first byte, which is the EEPROM offset. As 0 stands for a complete
    // transfer, a write of zero bytes cannot be played.
    long write(int, const uint8_t* bytes, size_t n) override {
        log.push_back("write " + std::to_string(n) + " " + std::to_string(bytes[0]));
        return write_result == 0 ? static_cast<long>(n) : write_result;
    }
    long read(int, uint8_t* bytes, size_t n) override {
        log.push_back("read " + std::to_string(n));
        // Fills the buffer even when the call is set to fail or to come up short, so a reader that
        // passed its bytes on too early would be caught by the comparison with marked().
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
        return read_result == 0 ? static_cast<long>(n) : read_result;
    }
    void close(int fd) override {
        log.push_back("close " + std::to_string(fd));
        --open_fds;
    }
    int open_result = 0, slave_result = 0, funcs_result = 0;
    // Bit 0 is the kernel's flag for plain I2C transfers. It is set here and clear in the
    // 0x0EFF0008 of the SMBus-only case.
    unsigned long funcs = 0x0EFF000D;  // what an ordinary DDC adapter offers: plain I2C among it
    long write_result = 0, read_result = 0;  // 0: all bytes
    // Opens less closes: 0 after a call means that no descriptor was left behind.
    int open_fds = 0;
    std::vector<std::string> log;
};

TEST(I2cDev, ARandomReadOf128BytesAt0x50) {
    FakeCalls calls;
    platform::I2cDevDdc ddc("/dev/i2c-5", calls);
    auto block = marked();
    ASSERT_TRUE(ddc.read_block0(block));
    // The order is part of the check: the slave address is set before any transfer, one byte of
    // value 0 sets the EEPROM's offset, then the whole block is read at once and the node closed.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"open /dev/i2c-5", "slave 7 80", "write 1 0", "read 128", "close 7"}));
    for (int i = 0; i < 128; ++i) ASSERT_EQ(block[i], i);
    EXPECT_EQ(ddc.last_error(), "");
}

// Each case breaks one step of the read and expects the same three things: the caller's block
// unchanged, the node closed and an error that names the step.
TEST(I2cDev, AFailedStepLeavesTheBlockAndClosesTheNode) {
    struct Case {
        const char* name;
        void (*set)(FakeCalls&);
        const char* reason;
    } cases[] = {
        {"no node", [](FakeCalls& c) { c.open_result = -ENOENT; }, "cannot open: no such device"},
        {"no access", [](FakeCalls& c) { c.open_result = -EACCES; }, "permission denied"},
        {"address held by a driver", [](FakeCalls& c) { c.slave_result = -EBUSY; }, "held by a kernel driver"},
        {"no monitor", [](FakeCalls& c) { c.write_result = -ENXIO; }, "no answer at address 0x50"},
        {"read fails", [](FakeCalls& c) { c.read_result = -EREMOTEIO; }, "cannot read the EDID: no answer"},
        {"short read", [](FakeCalls& c) { c.read_result = 64; }, "cannot read the EDID: short transfer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake for each case, so neither a fault nor an open count carries over to the
        // next.
        FakeCalls calls;
        c.set(calls);
        platform::I2cDevDdc ddc("/dev/i2c-5", calls);
        auto block = marked();
        EXPECT_FALSE(ddc.read_block0(block));
        EXPECT_EQ(block, marked());
        EXPECT_EQ(calls.open_fds, 0) << "the node is closed again";
        EXPECT_NE(ddc.last_error().find(c.reason), std::string::npos) << ddc.last_error();
        // rfind with position 0 matches only at the start, so this requires the message to begin
        // with the node's path.
        EXPECT_EQ(ddc.last_error().rfind("/dev/i2c-5: ", 0), 0u) << ddc.last_error();
    }
}

TEST(I2cDev, TheStartUpProbeAsksTheAdapterWhatItDoesAndCloses) {
    FakeCalls calls;
    platform::I2cDevDdc ddc("/dev/i2c-2", calls);
    EXPECT_EQ(ddc.probe(), "");
    // No slave address is set and nothing is written or read: the probe queries the adapter
    // without addressing a monitor.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"open /dev/i2c-2", "funcs 7", "close 7"}));
    uint8_t level = 0, seconds = 0;
    EXPECT_TRUE(ddc.capabilities(level, seconds));
    struct Case {
        const char* name;
        void (*set)(FakeCalls&);
        const char* note;
    } const cases[] = {
        {"no access", [](FakeCalls& c) { c.open_result = -EACCES; }, "/dev/i2c-2: cannot open: permission denied (the user needs read and write access to the node, e.g. the i2c group)"},
        {"another character device", [](FakeCalls& c) { c.funcs_result = -ENOTTY; },
         "/dev/i2c-2: not an I2C adapter (its functionality query fails: not an i2c-dev node)"},
        {"the query fails otherwise", [](FakeCalls& c) { c.funcs_result = -EIO; },
         "/dev/i2c-2: not an I2C adapter (its functionality query fails: Input/output error)"},
        {"an SMBus-only adapter", [](FakeCalls& c) { c.funcs = 0x0EFF0008; },
         "/dev/i2c-2: the I2C adapter does no plain I2C transfers (an SMBus-only adapter)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCalls bad;
        c.set(bad);
        platform::I2cDevDdc node("/dev/i2c-2", bad);
        // The whole note is compared here, not just a part as for the read errors, so a change of
        // wording must be made in both places.
        EXPECT_EQ(node.probe(), c.note);
        EXPECT_EQ(bad.open_fds, 0) << "the node is closed again";
        // capabilities follows the probe: it was true after the good one above and is false once a
        // probe has failed.
        EXPECT_FALSE(node.capabilities(level, seconds));
    }
}

}  // namespace
