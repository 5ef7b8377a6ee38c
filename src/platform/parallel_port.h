#pragma once
// The printer port registers the interface board hangs on: data (written), status (read),
// control (written), and the printer BIOS re-initialise.
#include <cstdint>

namespace platform {

class ParallelPort {
public:
    virtual ~ParallelPort() = default;
    virtual void write_data(uint8_t v) = 0;     // base + 0
    virtual uint8_t read_status() = 0;          // base + 1
    virtual void write_control(uint8_t v) = 0;  // base + 2
    // Printer BIOS function 01h (initialise the printer); returns the printer status byte.
    virtual uint8_t bios_init() = 0;
};

// A port with nothing behind it: status reads as a board that is not connected.
class IdleParallelPort final : public ParallelPort {
public:
    void write_data(uint8_t) override {}
    uint8_t read_status() override { return 0x7F; }
    void write_control(uint8_t) override {}
    uint8_t bios_init() override { return 0; }
};

}  // namespace platform
