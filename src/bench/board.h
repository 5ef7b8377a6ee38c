#pragma once
// The interface board as a line model: data-register (and, on one EDID 2.0 board, control-
// register) bits switch open-drain drivers on SDA and the two clocks; each line is the
// wired-AND of the board's driver and the devices' pulls; the status register returns what
// the board kind wires back.
#include <cstdint>
#include <string>

#include "bench/i2c.h"
#include "bench/vcd.h"
#include "platform/parallel_port.h"

namespace bench {

enum class BoardKind {
    TwoBi,    // "2bi": SDA on status bit 7, the channel-0 clock on bit 3 (2Bi replies possible)
    NoScl,    // "noscl": SDA read back, the clock not (bit 3 reads 0)
    None,     // "none": nothing connected, status stuck at 0x7F
    Control,  // "ctl": EDID 2.0 board without 2Bi: SDA from the data register, SCL from control
};

// Which register bits drive which line, and what comes back: one row per board kind.
struct BoardWiring {
    BoardKind kind;
    const char* name;
    bool connected;
    uint8_t sda_data_bit, scl1_data_bit, scl0_data_bit;  // data-register masks (0: not wired)
    bool scl0_from_control;                               // control bit 0 = 0 pulls SCL0 low
    bool scl0_read_back;                                  // status bit 3 shows SCL0
};
const BoardWiring& wiring(BoardKind k);
bool board_kind_from_name(const std::string& name, BoardKind& k);

class InterfaceBoard final : public platform::ParallelPort {
public:
    // port_access_ns: bus time one register access costs on a virtual clock; log (if any)
    // records the printer BIOS's re-initialisations.
    InterfaceBoard(platform::Clock& clock, I2cBus& bus0, I2cBus& bus1, uint64_t port_access_ns = 1000,
                   BenchLog* log = nullptr)
        : clock_(clock), bus0_(bus0), bus1_(bus1), access_ns_(port_access_ns), log_(log) {}

    void write_data(uint8_t v) override;
    uint8_t read_status() override;
    void write_control(uint8_t v) override;
    uint8_t bios_init() override;

    void set_kind(BoardKind k) { wiring_ = &wiring(k); settle(clock_.now_ns()); }
    // A device on channel 0 that drives SDA and SCL0 itself (the monitor's MCU as master).
    void attach_driver(LineDriver* d) { driver0_ = d; }
    BoardKind kind() const { return wiring_->kind; }
    VcdTrace& trace() { return trace_; }
    uint8_t data() const { return data_; }
    uint8_t control() const { return control_; }
    bool sda() const { return sda_; }
    bool scl0() const { return scl0_; }
    bool scl1() const { return scl1_; }
    unsigned long accesses() const { return accesses_; }

private:
    // Lines at time t_ns from the board's drivers and the devices' pulls; devices and trace see them.
    void settle(uint64_t t_ns);
    // The driver's own steps up to now, each with the lines as they were then.
    void catch_up();
    // On the real clock: while the driver drives, the longest time between two of the station's
    // accesses that counts as bus time; a longer one is the station not running.
    static constexpr uint64_t kStationAwayNs = 2000;

    platform::Clock& clock_;
    I2cBus& bus0_;
    I2cBus& bus1_;
    LineDriver* driver0_ = nullptr;
    uint64_t last_access_ns_ = 0;
    uint64_t access_ns_;
    BenchLog* log_;
    const BoardWiring* wiring_ = &wiring(BoardKind::TwoBi);
    uint8_t data_ = 0, control_ = 0;
    bool sda_ = true, scl0_ = true, scl1_ = true;
    VcdTrace trace_;
    unsigned long accesses_ = 0;
};

}  // namespace bench
