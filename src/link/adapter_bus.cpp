#include "link/adapter_bus.h"

#include <cstring>

#include "data/param.h"
#include "data/param2.h"
#include "station/record.h"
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

// The build's EEPROM: 0xA2 for the EDID 2.0 build, else 0xA0.
int eeprom_device(const Station& s) { return s.build.program == Program::Stamper2 ? 0xA2 : 0xA0; }

void note_transfer(Station& s, int r) {
    if (r == 0) s.adapter_error.clear();
    else s.adapter_error = s.m.i2c->shown() + ": " + s.m.i2c->last_error();
}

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
    note_transfer(s, s.m.i2c->transfer(&page, 1));
    s.bus_wait_ns += nominal_ns(10);
    // Acknowledge polling: a one-byte read is acknowledged once the write cycle is over (a read
    // changes nothing in the EEPROM, and every adapter carries it).
    const uint64_t from = s.m.clock->now_ns();
    for (;;) {
        uint8_t b = 0;
        platform::I2cMessage poll{address7(dev), true, &b, 1};
        s.bus_wait_ns += nominal_ns(2);
        if (s.m.i2c->transfer(&poll, 1) == 0) break;
        if (s.m.clock->now_ns() - from >= kPollLimitNs) break;
        s.m.clock->busy_wait_ns(kPollPauseNs);
    }
}

void Adapter_Read(Station& s, int ch, int dev, int addr, int count, int16_t* first, int16_t* second) {
    if (addr < 0 || count <= 0 || addr + count > 256) return;
    uint8_t bytes[256];
    std::memset(bytes, 0xFF, sizeof bytes);
    s.bus_wait_ns += nominal_ns(3 + count);
    if (ch != 0) return Adapter_Fill_Unread(s, addr, count, first, second);
    const int r = s.m.i2c->read(address7(dev), static_cast<uint8_t>(addr), bytes, static_cast<size_t>(count));
    note_transfer(s, r);
    if (r != 0) std::memset(bytes, 0xFF, sizeof bytes);
    for (int i = 0; i < count; ++i) {
        first[addr + i] = bytes[i];
        if (second) second[addr + i] = bytes[i];
    }
}

void Adapter_Fill_Unread(Station&, int addr, int count, int16_t* first, int16_t* second) {
    for (int i = 0; i < count; ++i) {
        first[addr + i] = 0xFF;
        if (second) second[addr + i] = 0xFF;
    }
}

namespace {
// The EDID 2.0 build's EEPROM at 0xA2: a one-byte read answered within an EEPROM's longest
// write cycle (one still busy with a page does not answer). Empty when it answers.
std::string edid2_eeprom_answers(Station& s) {
    const uint64_t from = s.m.clock->now_ns();
    for (;;) {
        uint8_t b = 0;
        platform::I2cMessage probe{address7(0xA2), true, &b, 1};
        if (s.m.i2c->transfer(&probe, 1) == 0) return "";
        if (s.m.clock->now_ns() - from >= kPollLimitNs) return s.m.i2c->last_error();
        s.m.clock->busy_wait_ns(kPollPauseNs);
    }
}
}  // namespace

int Adapter_Check(Station& s) {
    s.n2bi_Line = 1;
    s.T = 1;
    std::string why;
    if (!s.m.i2c->answers()) why = "No answer from the I2C adapter " + s.m.i2c->shown() + "...";
    else if (s.build.program == Program::Stamper2) {
        // Looked for at the cycle, with the monitor on the jig, not at the start-up.
        if (std::string e = edid2_eeprom_answers(s); !e.empty()) {
            why = "No EEPROM answers at 0xA2 on the I2C adapter " + s.m.i2c->shown() + "...";
            s.adapter_error = s.m.i2c->shown() + ": " + e;
        }
    }
    if (why.empty()) {
        s.nFirstCheck = 1;
        return 1;
    }
    clrscr(s);
    gotoxy(s, 10, 10);
    cprintf(s, "%s", why.c_str());
    gotoxy(s, 10, 12);
    cprintf(s, "   Please Check the adapter and the monitor cable...");
    if (!s.adapter_error.empty()) {
        gotoxy(s, 10, 14);
        cprintf(s, "   %.70s", s.adapter_error.c_str());
    }
    gotoxy(s, 10, 16);
    cprintf(s, " Any key to continue....");
    return 0;
}

bool Edid_Eeprom_Content(const uint8_t* b, bool edid2_address) {
    // Blank, the EDID header, or a first page a write left half-way between the two (each
    // byte blank or the header's).
    bool header_or_blank = (b[0] == 0x00 || b[0] == 0xFF) && (b[7] == 0x00 || b[7] == 0xFF);
    for (int i = 1; i < 7; ++i)
        if (b[i] != 0xFF) header_or_blank = false;
    if (header_or_blank) return true;
    // An EDID 2.0 block begins with its version and revision, 2.0.
    return edid2_address && b[0] == 0x20;
}

bool Adapter_Content_Refused(Station& s) {
    if (!Adapter_Bus(s)) return false;
    const int dev = eeprom_device(s);
    uint8_t first[8];
    // An EEPROM still in a write cycle does not answer: a one-byte read is tried for as long
    // as a cycle lasts (as the acknowledge polling does), then the bytes are read.
    const uint64_t from = s.m.clock->now_ns();
    for (;;) {
        uint8_t b = 0;
        platform::I2cMessage poll{address7(dev), true, &b, 1};
        if (s.m.i2c->transfer(&poll, 1) == 0 || s.m.clock->now_ns() - from >= kPollLimitNs) break;
        s.m.clock->busy_wait_ns(kPollPauseNs);
    }
    const int r = s.m.i2c->read(address7(dev), 0, first, sizeof first);
    note_transfer(s, r);
    std::string why;
    if (r != 0) {
        why = "the EEPROM's first bytes cannot be read: will not write";
    } else if (!Edid_Eeprom_Content(first, dev == 0xA2)) {
        char hex[40];
        std::snprintf(hex, sizeof hex, "%02x %02x %02x %02x %02x %02x %02x %02x", first[0], first[1], first[2],
                      first[3], first[4], first[5], first[6], first[7]);
        why = "not a monitor's EDID EEPROM: will not write";
        s.adapter_error = s.m.i2c->shown() + ": it holds " + std::string(hex) + " at 0x" +
                          (dev == 0xA2 ? "A2" : "A0") + ", neither blank nor an EDID";
    }
    if (why.empty()) return false;
    if (s.build.program == Program::Stamper2) ERROR_edid2(s);
    else ERROR(s, why.c_str());
    WriteString(s, 0, 18, (" " + why).c_str(), 0x70);
    Adapter_Show_Error(s, 19);
    Record_Refused(s, "EEPROM content", false);
    return true;
}

void Adapter_Show_Error(Station& s, int row) {
    if (s.adapter_error.empty()) return;
    std::string line = "I2C adapter " + s.adapter_error;
    if (line.size() > 80) line.resize(80);
    WriteString(s, 0, row, line.c_str(), 0x07);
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
