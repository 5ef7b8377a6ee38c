/*
 * Carries EEPROM page writes and block reads as whole I2C transactions, and decides whether the
 * adapter, a model or a port can be used. A page write sends its bytes, then polls until the
 * EEPROM acknowledges. Neither it nor a read returns a status, so callers find a failure by
 * comparing what they read back. Both add nominal bus time to bus_wait_ns. The model and port
 * checks pass at once when no adapter is in use.
 */
#include "link/adapter_bus.h"

#include <cstring>

#include "station/video.h"

namespace station {

namespace {

constexpr uint64_t kPollLimitNs = 20'000'000;  // the longest write cycle of a DDC EEPROM, with room
constexpr uint64_t kPollPauseNs = 100'000;
// The bytes of a transfer at the adapter's nominal clock, for the bus-time account.
uint64_t nominal_ns(int bytes) {
    // Nine clocks a byte, eight bits and the acknowledge: at 100 kHz, ten bytes take 900,000 ns.
    return uint64_t(bytes) * 9 * 1'000'000'000ull / platform::I2cAdapter::kNominalClockHz;
}

// Drops the read/write bit: 0xA0 becomes 0x50 and 0xA2 becomes 0x51.
uint16_t address7(int dev) { return static_cast<uint16_t>((dev & 0xFE) >> 1); }

void message_place(Station& s, const char* first, const char* second) {
    gotoxy(s, 51, 23);
    cprintf(s, "%s", first);
    gotoxy(s, 51, 24);
    cprintf(s, "%s", second);
    delay(s, 2500);
    gotoxy(s, 51, 23);
    cprintf(s, "%*s", static_cast<int>(std::strlen(first)), "");
    gotoxy(s, 51, 24);
    cprintf(s, "%*s", static_cast<int>(std::strlen(second)), "");
}

}  // namespace

void Adapter_Write_Page(Station& s, int ch, int dev, int addr, const int16_t* src) {
    if (ch != 0) return;
    uint8_t bytes[9];
    bytes[0] = static_cast<uint8_t>(addr);
    for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<uint8_t>(src[(addr + i) & 0xFF] & 0xFF);
    platform::I2cMessage page{address7(dev), false, bytes, 9};
    s.m.i2c->transfer(&page, 1);
    // Ten bytes on the wire: device address, offset and eight data bytes.
    s.bus_wait_ns += nominal_ns(10);
    // Acknowledge polling: a one-byte read is acknowledged once the write cycle is over (a read
    // changes nothing in the EEPROM, and every adapter carries it).
    const uint64_t from = s.m.clock->now_ns();
    for (;;) {
        uint8_t b = 0;
        platform::I2cMessage poll{address7(dev), true, &b, 1};
        s.bus_wait_ns += nominal_ns(2);
        if (s.m.i2c->transfer(&poll, 1) == 0) break;
        // Tested after a poll, so at least one is sent.
        if (s.m.clock->now_ns() - from >= kPollLimitNs) break;
        s.m.clock->busy_wait_ns(kPollPauseNs);
    }
}

void Adapter_Read(Station& s, int ch, int dev, int addr, int count, int16_t* first, int16_t* second) {
    if (addr < 0 || count <= 0 || addr + count > 256) return;
    uint8_t offset = static_cast<uint8_t>(addr);
    uint8_t bytes[256];
    std::memset(bytes, 0xFF, sizeof bytes);
    // Both messages go in one transfer, so the read follows directly on the offset it starts from.
    platform::I2cMessage m[2] = {{address7(dev), false, &offset, 1},
                                 {address7(dev), true, bytes, static_cast<uint16_t>(count)}};
    s.bus_wait_ns += nominal_ns(3 + count);
    // Filled again because a failed transfer may have changed part of the buffer.
    if (ch != 0 || s.m.i2c->transfer(m, 2) != 0) std::memset(bytes, 0xFF, sizeof bytes);
    for (int i = 0; i < count; ++i) {
        first[addr + i] = bytes[i];
        if (second) second[addr + i] = bytes[i];
    }
}

int Adapter_Check(Station& s) {
    // Set before the adapter is asked, so T is back at 1 even without an answer; nFirstCheck needs
    // one.
    s.n2bi_Line = 1;
    s.T = 1;
    if (s.m.i2c->answers()) {
        s.nFirstCheck = 1;
        return 1;
    }
    clrscr(s);
    gotoxy(s, 10, 10);
    cprintf(s, "No answer from the I2C adapter %s...", s.m.i2c->shown().c_str());
    gotoxy(s, 10, 12);
    cprintf(s, "   Please Check the adapter and the monitor cable...");
    gotoxy(s, 10, 16);
    cprintf(s, " Any key to continue....");
    return 0;
}

int Adapter_Serves_Model(Station& s) {
    if (!Adapter_Bus(s)) return 1;
    if (s.McuSave_FG == 0xA0) {
        message_place(s, "MCU model: needs the interface", "board (adapter: EEPROM only)");
        // Nothing of the refused file may start a cycle.
        s.EepromSave_FG = s.McuSave_FG = 0xAF;
        return 0;
    }
    return 1;
}

bool Adapter_Serves_Port(Station& s, int port) {
    if (!Adapter_Bus(s) || port == 1) return true;
    message_place(s, "Port 1 only: the I2C adapter", "reaches the first EEPROM alone");
    return false;
}

}  // namespace station
