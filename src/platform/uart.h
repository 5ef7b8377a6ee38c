#pragma once
// An 8250-compatible serial port as the station sees it: set up through the BIOS parameter
// byte, then used through its data, modem-control and line-status registers.
#include <cstdint>

#include "platform/wake.h"

namespace platform {

namespace lsr {
constexpr uint8_t DataReady = 0x01, Overrun = 0x02, Parity = 0x04, Framing = 0x08, Break = 0x10,
                  ThrEmpty = 0x20, TxEmpty = 0x40;
}
namespace mcr {
constexpr uint8_t DTR = 0x01, RTS = 0x02, OUT1 = 0x04, OUT2 = 0x08, Loop = 0x10;
}

// What a BIOS serial parameter byte stands for: bits 7-5 speed, 4-3 parity, 2 stop bits, 1-0 size.
struct LineSettings {
    unsigned baud;
    int data_bits;  // 5 to 8
    char parity;    // 'N', 'O' or 'E'
    int stop_bits;  // 1 or 2
    bool operator==(const LineSettings&) const = default;
};
LineSettings decode_bios_params(uint8_t params);

class Uart : public WakeSource {
public:
    virtual ~Uart() = default;
    // BIOS serial service function 00h with the parameter byte (speed, parity, stop bits, size);
    // returns the line status in the high byte and the modem status in the low byte.
    virtual uint16_t bios_init(uint8_t params) = 0;
    virtual void write_data(uint8_t v) = 0;  // transmitter holding register
    virtual uint8_t read_data() = 0;         // receiver buffer register
    virtual void write_mcr(uint8_t v) = 0;   // modem-control register
    virtual uint8_t read_mcr() = 0;
    virtual uint8_t read_lsr() = 0;          // line-status register
    virtual uint8_t read_msr() = 0;          // modem-status register
    // True when nothing can reach the receive line, whatever is sent, before the program is
    // woken by input or by a device's own event: a bench jig whose button is up. A real line
    // can never tell, so its waits probe it at their own pace.
    virtual bool receive_quiet() { return false; }
    // The next DTR pulse is the station's cue to the jig (the PQS read mode's "waiting for the
    // rating label"), not an OK. A real line has nothing to do with it (the jig tells the cue
    // by its moment); the bench's jig logs and counts it as the cue.
    virtual void next_pulse_is_cue() {}
};

// A port with nothing connected: the transmitter is always empty, nothing ever arrives.
class IdleUart final : public Uart {
public:
    uint16_t bios_init(uint8_t) override { return uint16_t((lsr::ThrEmpty | lsr::TxEmpty) << 8); }
    void write_data(uint8_t) override {}
    uint8_t read_data() override { return 0; }
    void write_mcr(uint8_t v) override { mcr_ = v; }
    uint8_t read_mcr() override { return mcr_; }
    uint8_t read_lsr() override { return lsr::ThrEmpty | lsr::TxEmpty; }
    uint8_t read_msr() override { return 0; }

private:
    uint8_t mcr_ = 0;
};

}  // namespace platform
