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
    catch_up();
    data_ = v;
    settle(clock_.now_ns());
}

void InterfaceBoard::write_control(uint8_t v) {
    clock_.spend_ns(access_ns_);
    ++accesses_;
    catch_up();
    control_ = v;
    settle(clock_.now_ns());
}

void InterfaceBoard::catch_up() {
    if (!driver0_) return;
    const uint64_t now = clock_.now_ns();
    // The station goes from its frame straight into its reply receiver and polls there without
    // a break (with interrupts off, on its own machine). Here the process can lose the processor
    // for milliseconds at any access; the MCU would go on and the reply be lost, so while a reply
    // is under way its time stands still while the station is away.
    if (!clock_.is_virtual() && driver0_->driving() && now > last_access_ns_ + kStationAwayNs)
        driver0_->hold(now - last_access_ns_ - kStationAwayNs);
    last_access_ns_ = now;
    while (driver0_->next_ns() <= now) {
        const uint64_t t = driver0_->next_ns();
        driver0_->step(t, sda_, scl0_);
        settle(t);
        if (driver0_->next_ns() <= t) break;  // a driver that does not move on would hang the station
    }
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
    catch_up();
    const BoardWiring& w = *wiring_;
    if (!w.connected) return 0x7F;
    // Bits 0-2 and 4-6 are the port's pulled-up inputs that the board leaves alone.
    uint8_t st = 0x77;
    if (sda_) st |= 0x80;
    if (w.scl0_read_back && scl0_) st |= 0x08;
    return st;
}

void InterfaceBoard::settle(uint64_t t_ns) {
    const BoardWiring& w = *wiring_;
    const bool was_sda = sda_, was_scl0 = scl0_;
    bool drv_sda = (w.sda_data_bit && (data_ & w.sda_data_bit)) || (driver0_ && driver0_->pulls_sda());
    bool drv_scl0 = w.scl0_from_control ? !(control_ & 0x01) : (w.scl0_data_bit && (data_ & w.scl0_data_bit));
    if (driver0_ && driver0_->pulls_scl()) drv_scl0 = true;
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
    trace_.sample(t_ns, sda_, scl0_, scl1_);
    if (driver0_ && (sda_ != was_sda || scl0_ != was_scl0)) driver0_->lines_changed(t_ns, sda_, scl0_);
}

}  // namespace bench
