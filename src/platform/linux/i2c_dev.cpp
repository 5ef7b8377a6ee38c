/*
 * Reads the first 128 EDID bytes over an i2c-dev node with separate slave, write and read calls.
 * probe() and read_block0() each open the node and close it again before returning, so no
 * descriptor is held between requests. probe() questions only the adapter and not the EEPROM, so
 * capabilities() can succeed with no monitor attached.
 */
#include "platform/linux/i2c_dev.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string i2c_dev_reason(int err) {
    switch (err) {
    case ENOENT: return "no such device (is the i2c-dev module loaded? modprobe i2c-dev)";
    case EACCES:
    case EPERM: return "permission denied (the user needs read and write access to the node, e.g. the i2c group)";
    case EBUSY: return "address 0x50 is held by a kernel driver";
    case ENXIO:
    case EREMOTEIO: return "no answer at address 0x50 (no monitor, or no DDC on this adapter)";
    case ENOTTY: return "not an i2c-dev node";
    case ETIMEDOUT: return "the bus timed out";
    default: return std::strerror(err);
    }
}

bool I2cDevDdc::capabilities(uint8_t& level, uint8_t& seconds) {
    if (!probe().empty()) return false;
    level = 0x02;  // DDC2
    seconds = 1;
    return true;
}

std::string I2cDevDdc::probe() {
    int fd = calls_.open(path_);
    if (fd < 0) return path_ + ": cannot open: " + i2c_dev_reason(-fd);
    // Any character device opens; only an I2C adapter answers the functionality query.
    unsigned long funcs = 0;
    const int r = calls_.functionality(fd, funcs);
    // Closed before the result is looked at, so none of the returns below has to do it.
    calls_.close(fd);
    if (r < 0)
        return path_ + ": not an I2C adapter (its functionality query fails: " +
               (r == -ENOTTY ? std::string("not an i2c-dev node") : i2c_dev_reason(-r)) + ")";
    if (!(funcs & kPlainI2c)) return path_ + ": the I2C adapter does no plain I2C transfers (an SMBus-only adapter)";
    return "";
}

bool I2cDevDdc::read_block0(std::array<uint8_t, 128>& block) {
    error_.clear();
    int fd = calls_.open(path_);
    if (fd < 0) {
        error_ = path_ + ": cannot open: " + i2c_dev_reason(-fd);
        return false;
    }
    // Shared exit for every step after the open: it records the reason, closes the node and
    // returns false. A count that is not negative but wrong, such as 64 of 128 bytes, is reported
    // as a short transfer.
    auto fail = [&](const char* step, long r) {
        error_ = path_ + ": " + step + ": " + (r < 0 ? i2c_dev_reason(int(-r)) : std::string("short transfer"));
        calls_.close(fd);
        return false;
    };
    // The slave address belongs to the open descriptor and must be set before the plain write and
    // read, which carry no address of their own.
    if (int r = calls_.set_slave(fd, kEdidAddress); r < 0) return fail("cannot address the EEPROM", r);
    // A random read: the word address 0 first, then the block from there.
    const uint8_t offset = 0x00;
    if (long r = calls_.write(fd, &offset, 1); r != 1) return fail("cannot set the EEPROM address", r);
    std::array<uint8_t, 128> buf{};
    if (long r = calls_.read(fd, buf.data(), buf.size()); r != static_cast<long>(buf.size()))
        return fail("cannot read the EDID", r);
    calls_.close(fd);
    // Copied only after a full read, so a failure leaves the caller's block as it was.
    block = buf;
    return true;
}

}  // namespace platform
