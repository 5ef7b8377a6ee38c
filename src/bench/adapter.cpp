/*
 * Runs a kernel-style I2C transaction on the bench's simulated devices, charging the bench clock
 * for each edge and byte. The descriptor handed out by open must come back in the other two calls.
 * Once started, a transfer takes its messages in order, keeps the last device that acknowledged,
 * and ends through one stop step that returns the message count or a negative errno value.
 */
#include "bench/adapter.h"

#include <cerrno>

namespace bench {

namespace {
constexpr int kFd = 3;
}

int BenchAdapterCalls::open(const std::string&) { return kFd; }

int BenchAdapterCalls::functionality(int fd, unsigned long& f) {
    if (fd != kFd) return -EBADF;
    f = funcs;
    return 0;
}

I2cDevice* BenchAdapterCalls::device_at(uint16_t address7) const {
    // Devices carry the address shifted left by one, so 0x50 in a message finds the device at
    // 0xA0.
    for (I2cDevice* d : bus_.devices())
        if (d->address() == (address7 << 1)) return d;
    return nullptr;
}

int BenchAdapterCalls::transfer(int fd, platform::I2cMessage* messages, size_t count) {
    if (fd != kFd) return -EBADF;
    if (!(funcs & platform::kI2cFuncPlainI2c)) return -EOPNOTSUPP;
    ++transactions_;
    // The time of one byte and its acknowledge on the lines; a start or stop takes half a clock.
    auto byte_time = [&] {
        // Eight data bits and the acknowledge are 9 clocks of 10,000 ns, so 90 us.
        clock_.busy_wait_ns(9 * kClockNs);
        if (on_byte) on_byte();
    };
    auto edge_time = [&] { clock_.busy_wait_ns(kClockNs / 2); };
    I2cDevice* cur = nullptr;
    // cur is null until a device acknowledges, so a refused first address stops no device; a later
    // refusal stops the one before.
    auto stop = [&](int result) {
        if (cur) cur->stop(kHighNs);
        edge_time();
        return result;
    };
    edge_time();
    for (size_t i = 0; i < count; ++i) {
        platform::I2cMessage& m = messages[i];
        byte_time();
        I2cDevice* d = device_at(m.address);
        if (!d || !d->start(m.read)) {
            // A poll of a busy EEPROM is no news; a refused transfer with data is.
            if (m.length > 0 && !m.read)
                log_.line("adapter", "address %02x not acknowledged", unsigned(m.address << 1));
            return stop(-ENXIO);
        }
        cur = d;
        if (!m.read) {
            for (uint16_t k = 0; k < m.length; ++k) {
                byte_time();
                if (!d->send(m.bytes[k])) {
                    log_.line("adapter", "byte %u of %u to %02x not acknowledged", unsigned(k), unsigned(m.length),
                              unsigned(m.address << 1));
                    return stop(-EREMOTEIO);
                }
            }
        } else {
            for (uint16_t k = 0; k < m.length; ++k) {
                byte_time();
                m.bytes[k] = d->recv();
            }
            if (m.length > 0) d->nack();
        }
    }
    // The first byte of a leading write is logged as the offset and not counted: a 9-byte write
    // shows 8 bytes.
    if (count >= 1 && !messages[0].read && messages[0].length >= 1) {
        const platform::I2cMessage& last = messages[count - 1];
        log_.line("adapter", "%s %02x at %02x: %u bytes", last.read ? "read" : "write",
                  unsigned(messages[0].address << 1), unsigned(messages[0].bytes[0]),
                  unsigned(last.read ? last.length : last.length - 1));
    }
    return stop(static_cast<int>(count));
}

}  // namespace bench
