/*
 * Carries whole I2C transactions through a kernel adapter, making its system calls through the
 * object given at construction. The node has to be opened first, or a transfer to a permitted
 * address fails with -EBADF. Reads are built on the same transfer step, which checks addresses and
 * records why it failed; the descriptor and the longest read length still in use are kept between
 * calls.
 */
#include "platform/i2c_adapter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

// Takes the positive errno, so callers holding a negative result negate it first.
std::string i2c_adapter_reason(int err) {
    switch (err) {
    case ENOENT: return "no such device (is the i2c-dev module loaded? modprobe i2c-dev)";
    case EACCES:
    case EPERM: return "permission denied (the user needs read and write access to the node, e.g. the i2c group)";
    case ENXIO:
    case EREMOTEIO: return "no acknowledge (no monitor, or its EEPROM busy or absent)";
    case ENOTTY:
    case EINVAL: return "not an I2C adapter";
    case ETIMEDOUT: return "the bus timed out";
    case EAGAIN: return "the bus was busy (arbitration lost)";
    case EOPNOTSUPP: return "the adapter does not carry this transfer";
    default: return std::strerror(err);
    }
}

// calls is held by reference and used again in the destructor, so it must outlive the adapter.
I2cAdapter::I2cAdapter(std::string path, std::string shown, I2cAdapterCalls& calls, std::vector<uint16_t> addresses)
    : path_(std::move(path)), shown_(std::move(shown)), calls_(calls), addresses_(std::move(addresses)) {}

I2cAdapter::~I2cAdapter() {
    if (fd_ >= 0) calls_.close(fd_);
}

std::string I2cAdapter::open() {
    // A descriptor already held is kept, so a repeated call only asks for the functionality again.
    if (fd_ < 0) {
        const int fd = calls_.open(path_);
        if (fd < 0) return path_ + ": cannot open: " + i2c_adapter_reason(-fd);
        fd_ = fd;
    }
    unsigned long funcs = 0;
    if (int r = calls_.functionality(fd_, funcs); r < 0)
        return path_ + ": " + (r == -ENOTTY || r == -EINVAL ? std::string("not an I2C adapter")
                                                            : "functionality query failed: " + i2c_adapter_reason(-r));
    if (!(funcs & kI2cFuncPlainI2c))
        return path_ + ": the adapter has no plain I2C transfers (an SMBus-only controller cannot write the EEPROM)";
    return "";
}

bool I2cAdapter::answers() {
    if (fd_ < 0) return false;
    unsigned long funcs = 0;
    return calls_.functionality(fd_, funcs) == 0 && (funcs & kI2cFuncPlainI2c);
}

int I2cAdapter::transfer(I2cMessage* messages, size_t count) {
    error_.clear();
    // Every address is checked before anything goes out, so one wrong message stops the whole
    // transaction.
    for (size_t i = 0; i < count; ++i) {
        if (std::find(addresses_.begin(), addresses_.end(), messages[i].address) == addresses_.end()) {
            char text[80];
            std::snprintf(text, sizeof text, "address 0x%02X is not the monitor's EEPROM: not sent",
                          messages[i].address << 1);
            error_ = text;
            return -EPERM;
        }
    }
    if (fd_ < 0) {
        error_ = path_ + ": not open";
        return -EBADF;
    }
    ++transfers_;
    const int r = calls_.transfer(fd_, messages, count);
    if (r < 0) {
        // In the operator's words, and the kernel's own (for the line engineer).
        const int err = -r;
        // EINVAL from a transfer concerns the request, so the shared wording "not an I2C adapter"
        // would mislead here.
        const std::string reason = err == EINVAL ? std::string("the adapter refused the transfer")
                                                 : i2c_adapter_reason(err);
        error_ = reason + " (" + std::strerror(err) + ")";
        return r;
    }
    // A short count carries no errno, so it is turned into a failure.
    if (static_cast<size_t>(r) != count) {
        error_ = "the adapter ended the transaction early";
        return -EREMOTEIO;
    }
    return 0;
}

int I2cAdapter::read(uint16_t address, uint8_t offset, uint8_t* bytes, size_t count) {
    // The lengths an adapter that refuses longer reads is tried with, longest first.
    static constexpr size_t kShorter[] = {128, 32};
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min(count - done, read_limit_);
        uint8_t at = static_cast<uint8_t>(offset + done);
        I2cMessage m[2] = {{address, false, &at, 1}, {address, true, bytes + done, static_cast<uint16_t>(n)}};
        const int r = transfer(m, 2);
        // A refused length is retried from the same offset with the next shorter one: 256 drops to
        // 128, then 32, while a refused 100 goes straight to 32. At 32 or less the error is
        // returned, which ends the retries.
        if ((r == -EOPNOTSUPP || r == -EINVAL) && n > kShorter[1]) {
            size_t next = read_limit_;
            for (size_t k : kShorter)
                if (k < n) {
                    next = k;
                    break;
                }
            read_limit_ = next;
            continue;
        }
        if (r != 0) return r;
        done += n;
    }
    return 0;
}

}  // namespace platform
