#pragma once
// A 24C02-like serial EEPROM: 256 bytes, 8-byte pages whose address wraps inside the page, an
// internal write cycle after the stop of a write during which the device does not acknowledge,
// random and sequential reads with auto-increment (255 wraps to 0). Faults can be injected.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "bench/i2c.h"

namespace bench {

struct EepromFaults {
    bool absent = false;           // nothing on the bus: no acknowledge, SDA stays high
    bool write_protected = false;  // acknowledges a write but never starts a write cycle
    uint64_t min_high_ns = 0;      // a write whose shortest clock-high phase is shorter is lost
    int stuck_bit = -1;            // this data bit always reads as stuck_value
    int stuck_value = 0;
    int nack_addresses = 0;        // the next n addresses sent to the device go unacknowledged
    int lose_pages = 0;            // the next n page writes are acknowledged but lost

    bool any() const {
        return absent || write_protected || min_high_ns || stuck_bit >= 0 || nack_addresses || lose_pages;
    }
    std::string describe() const;
    // "absent", "wp", "slow:US", "stuck:BIT:0|1", "nack:N", "lose:N", "none"; false for a wrong text.
    bool apply(const std::string& text);
};

class Eeprom final : public I2cDevice {
public:
    static constexpr uint64_t kWriteCycleNs = 5'000'000;  // tWR of a 24LC02B

    Eeprom(const char* name, uint8_t address, platform::Clock& clock, BenchLog& log)
        : name_(name), address_(address), clock_(clock), log_(log) { blank(); }

    uint8_t address() const override { return address_; }
    bool start(bool read) override;
    bool send(uint8_t byte) override;
    uint8_t recv() override;
    void stop(uint64_t shortest_high_ns) override;

    void blank() { mem_.fill(0xFF); pointer_ = 0; busy_until_ = 0; page_mask_ = 0; }
    std::array<uint8_t, 256>& memory() { return mem_; }
    EepromFaults faults;
    unsigned long pages_written() const { return pages_written_; }
    unsigned long writes_lost() const { return writes_lost_; }
    const char* name() const { return name_; }
    // Events for the bench's armed verbs: a page kept after its write cycle began, a read
    // transfer the device acknowledged (an adapter's one-byte acknowledge poll is one too).
    std::function<void()> on_page_written, on_read_started;

private:
    const char* name_;
    uint8_t address_;
    platform::Clock& clock_;
    BenchLog& log_;
    std::array<uint8_t, 256> mem_{};
    uint8_t pointer_ = 0;
    bool have_word_ = false;
    uint64_t busy_until_ = 0;
    // The page buffer of the write in progress.
    uint8_t page_ = 0, page_data_[8] = {}, page_mask_ = 0;
    unsigned long pages_written_ = 0, writes_lost_ = 0;
};

}  // namespace bench
