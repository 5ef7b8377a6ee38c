#pragma once
// The PC's I2C adapter on the monitor's DDC lines, as the bench offers it (--sim=bus=i2c): a
// stand-in for the kernel's calls that runs each transaction on the bench's own devices of
// channel 0, byte by byte at the adapter's clock, so the station's adapter code meets the same
// EEPROM (and its faults) as the bit-banged board does.
#include <functional>

#include "bench/i2c.h"
#include "bench/log.h"
#include "platform/clock.h"
#include "platform/i2c_adapter.h"

namespace bench {

class BenchAdapterCalls final : public platform::I2cAdapterCalls {
public:
    // Standard mode: 10 us a clock, the clock high for half of it.
    static constexpr uint64_t kClockNs = 10'000;
    static constexpr uint64_t kHighNs = 5'000;

    BenchAdapterCalls(platform::Clock& clock, BenchLog& log, const I2cBus& bus) : clock_(clock), log_(log), bus_(bus) {}

    int open(const std::string& path) override;
    int functionality(int fd, unsigned long& funcs) override;
    int transfer(int fd, platform::I2cMessage* messages, size_t count) override;
    void close(int) override {}

    // A test's adapter: what its functionality query answers (plain I2C by default).
    unsigned long funcs = platform::kI2cFuncPlainI2c;
    unsigned long transactions() const { return transactions_; }
    // Called at each byte of a transaction, before the device sees it, as the board's
    // registers are at each access of the station.
    std::function<void()> on_byte;

private:
    I2cDevice* device_at(uint16_t address7) const;

    platform::Clock& clock_;
    BenchLog& log_;
    const I2cBus& bus_;
    unsigned long transactions_ = 0;
};

}  // namespace bench
