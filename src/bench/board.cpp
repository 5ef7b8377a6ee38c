#include "bench/board.h"

namespace bench {

namespace {
const BoardWiring kWirings[] = {
    {BoardKind::TwoBi, "2bi", true, 0x80, 0x40, 0x08, false, true},
    {BoardKind::NoScl, "noscl", true, 0x80, 0x40, 0x08, false, false},
    {BoardKind::None, "none", false, 0, 0, 0, false, false},
    {BoardKind::Control, "ctl", true, 0x80, 0, 0, true, false},
};
}  // namespace

const BoardWiring& wiring(BoardKind k) {
    for (const auto& w : kWirings)
        if (w.kind == k) return w;
    return kWirings[0];
}

bool board_kind_from_name(const std::string& name, BoardKind& k) {
    for (const auto& w : kWirings)
        if (name == w.name) {
            k = w.kind;
            return true;
        }
    return false;
}

void InterfaceBoard::write_data(uint8_t v) {
    clock_.spend_ns(access_ns_);
    ++accesses_;
    data_ = v;
    settle();
}

void InterfaceBoard::write_control(uint8_t v) {
    clock_.spend_ns(access_ns_);
    ++accesses_;
    control_ = v;
    settle();
}

uint8_t InterfaceBoard::bios_init() {
    // The printer BIOS pulses INIT and leaves the control register at 0x0C.
    write_control(0x0C);
    if (log_) log_->line("board", "printer port re-initialised");
    return 0x90;
}

uint8_t InterfaceBoard::read_status() {
    clock_.spend_ns(access_ns_);
    ++accesses_;
    const BoardWiring& w = *wiring_;
    if (!w.connected) return 0x7F;
    // Bits 0-2 and 4-6 are the port's pulled-up inputs that the board leaves alone.
    uint8_t st = 0x77;
    if (sda_) st |= 0x80;
    if (w.scl0_read_back && scl0_) st |= 0x08;
    return st;
}

void InterfaceBoard::settle() {
    const BoardWiring& w = *wiring_;
    bool drv_sda = w.sda_data_bit && (data_ & w.sda_data_bit);
    bool drv_scl0 = w.scl0_from_control ? !(control_ & 0x01) : (w.scl0_data_bit && (data_ & w.scl0_data_bit));
    // A board without a second clock driver holds channel 1 quiet.
    bool drv_scl1 = !w.connected ? false : (w.scl1_data_bit ? (data_ & w.scl1_data_bit) != 0 : true);
    scl0_ = !drv_scl0;
    scl1_ = !drv_scl1;
    // The devices answer edges by pulling SDA, which the other channel sees as well.
    for (int round = 0; round < 4; ++round) {
        bool sda = !(drv_sda || bus0_.pulls_sda() || bus1_.pulls_sda());
        sda_ = sda;
        bus0_.update(sda_, scl0_);
        bus1_.update(sda_, scl1_);
        if (!(drv_sda || bus0_.pulls_sda() || bus1_.pulls_sda()) == sda) break;
    }
    sda_ = !(drv_sda || bus0_.pulls_sda() || bus1_.pulls_sda());
    trace_.sample(clock_.now_ns(), sda_, scl0_, scl1_);
}

}  // namespace bench
