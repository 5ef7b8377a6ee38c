#pragma once
// The BIOS keyboard: key words of scan code << 8 | character, first in first out.
#include <cstdint>

#include "platform/wake.h"

namespace platform {

class Keyboard : public WakeSource {
public:
    virtual ~Keyboard() = default;
    // Non-blocking: is a key word waiting? (keyboard status)
    virtual bool key_waiting() = 0;
    // Takes the next key word; waits (without burning a core) until one arrives.
    virtual uint16_t read_key() = 0;
};

// Key words of the keys the station knows.
namespace keys {
constexpr uint16_t F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00, F6 = 0x4000,
                   F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400, F11 = 0x8500, F12 = 0x8600;
constexpr uint16_t Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00, Right = 0x4D00,
                   End = 0x4F00, Down = 0x5000, PgDn = 0x5100, Ins = 0x5200, Del = 0x5300;
constexpr uint16_t Enter = 0x1C0D, Esc = 0x011B, Backspace = 0x0E08, Tab = 0x0F09, Space = 0x3920;
// A key word that carries a character: not a function, cursor or editing key (character 0),
// nor one of the enhanced keyboard's grey keys (character 0xE0 with a scan code).
constexpr bool is_character(uint16_t w) {
    const int c = w & 0xFF;
    return c != 0 && !(c == 0xE0 && (w >> 8) != 0);
}
}  // namespace keys

// The key word a US keyboard gives for a printable character (main keyboard scan codes);
// 0 for a character it cannot type.
uint16_t key_word_for_char(unsigned char c);
// The key word of a keypad digit or operator (keypad scan codes), 0 otherwise.
uint16_t keypad_key_word(unsigned char c);
// Key words by name: F1..F12, Home, End, PgUp, PgDn, Up, Down, Left, Right, Enter, Esc,
// Backspace, Tab, Ins, Del; case-insensitive. 0 when unknown.
uint16_t key_word_by_name(const char* name);

}  // namespace platform
