#pragma once
// The PC's own video card on the bench: it reads the monitor's EDID over its own display data
// channel (the cable to the graphics card, not the interface board), as a graphics card's DDC
// master does: a random read of 128 bytes at 0xA0 at 100 kHz, bit by bit on its own bus, which
// the monitor's EEPROM shares with the board's channel 0.
#include "bench/i2c.h"
#include "platform/ddc_source.h"

namespace bench {

class BenchVideoCard final : public platform::DdcSource {
public:
    static constexpr uint64_t kHalfBitNs = 5000;  // 100 kHz

    BenchVideoCard(platform::Clock& clock, BenchLog& log, I2cDevice& monitor_eeprom);
    bool capabilities(uint8_t& level, uint8_t& seconds) override;
    bool read_block0(std::array<uint8_t, 128>& block) override;
    bool read_edid2_block(std::array<uint8_t, 256>& block) override;  // 256 bytes at 0xA2
    unsigned long reads() const { return reads_; }

private:
    void lines(bool sda, bool scl);  // what the card drives; the line is the wired-AND
    bool sda_line() const { return sda_ && !bus_.pulls_sda(); }
    void start();
    void stop();
    bool write_byte(uint8_t v);      // true when acknowledged
    uint8_t read_byte(bool ack);
    // A random read of n bytes from address 0 of the device at addr (write address).
    bool read_from(uint8_t addr, uint8_t* buf, size_t n);

    platform::Clock& clock_;
    BenchLog& log_;
    I2cBus bus_;
    bool sda_ = true, scl_ = true;
    unsigned long reads_ = 0;
};

}  // namespace bench
