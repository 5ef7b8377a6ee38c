#pragma once
// The monitor's EDID over an i2c-dev node (/dev/i2c-N, "modprobe i2c-dev"): a random read of
// 128 bytes from offset 0 of the EEPROM at 0x50, the node opened for each read (adapter
// numbers can change when a card goes away).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ddc_source.h"

namespace platform {

// The kernel calls an i2c-dev read needs, and nothing else: the one thin layer that talks to
// the kernel. Results are the system calls' own, with -errno for a failure.
class I2cDevCalls {
public:
    virtual ~I2cDevCalls() = default;
    virtual int open(const std::string& path) = 0;                    // file descriptor
    virtual int set_slave(int fd, int address) = 0;                   // ioctl(I2C_SLAVE): 0
    virtual int functionality(int fd, unsigned long& funcs) = 0;      // ioctl(I2C_FUNCS): 0
    virtual long write(int fd, const uint8_t* bytes, size_t n) = 0;   // bytes written
    virtual long read(int fd, uint8_t* bytes, size_t n) = 0;          // bytes read
    virtual void close(int fd) = 0;
};

// The calls on the running kernel.
I2cDevCalls& linux_i2c_dev_calls();

class I2cDevDdc final : public DdcSource {
public:
    static constexpr int kEdidAddress = 0x50;  // 7-bit address of the DDC EEPROM (0xA0 on the wire)
    static constexpr unsigned long kPlainI2c = 0x00000001;  // I2C_FUNC_I2C: plain read and write

    I2cDevDdc(std::string path, I2cDevCalls& calls) : path_(std::move(path)), calls_(calls) {}
    bool capabilities(uint8_t& level, uint8_t& seconds) override;
    bool read_block0(std::array<uint8_t, 128>& block) override;

    // Whether the node opens and is an I2C adapter that does plain transfers (its
    // functionality query): empty when it is, else why not (for the start-up note).
    std::string probe();
    // Why the last read failed, empty after a good one.
    const std::string& last_error() const { return error_; }
    std::string read_error() const override { return error_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    I2cDevCalls& calls_;
    std::string error_;
};

// The reason for an errno of these calls, in the words an operator can act on.
std::string i2c_dev_reason(int err);

}  // namespace platform
