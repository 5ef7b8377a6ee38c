/*
 * Translates characters and key names into BIOS key words by table lookup, with 0 for no match.
 * Main keyboard and keypad have separate functions because the same character has a different scan
 * code on each: '1' is 0x0231 on the main keyboard and 0x4F31 on the keypad.
 */
#include "platform/keyboard.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace platform {

namespace {
// Scan codes of the US main keyboard, by character, unshifted and shifted rows.
struct Row { const char* plain; const char* shifted; uint8_t first_scan; };
// The position in a row is added to first_scan, so both strings of a row must keep the same length
// and order. 'e' is at index 2 of the second row: 0x10 + 2 = 0x12, giving 0x1265, and 'E' gives
// 0x1245.
constexpr Row kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};
}  // namespace

uint16_t key_word_for_char(unsigned char c) {
    if (c == ' ') return keys::Space;
    // Tested before the Ctrl+letter range below, which also covers 0x08, 0x09, 0x0A and 0x0D;
    // these come out as Backspace, Tab and Enter, not as Ctrl+H, I, J and M.
    if (c == '\r' || c == '\n') return keys::Enter;
    if (c == '\t') return keys::Tab;
    if (c == 0x08 || c == 0x7F) return keys::Backspace;
    if (c == 0x1B) return keys::Esc;
    for (const Row& r : kRows) {
        for (size_t i = 0; r.plain[i]; ++i) {
            if (r.plain[i] == c || r.shifted[i] == c)
                return static_cast<uint16_t>(((r.first_scan + i) << 8) | c);
        }
    }
    // Ctrl+C is 3: the call for 'c' gives 0x2E63, and its high byte with the 3 makes 0x2E03. The
    // recursion ends after one step, as every letter is in the rows.
    if (c >= 1 && c <= 26) {  // Ctrl+letter: the letter's scan code
        return static_cast<uint16_t>((key_word_for_char(static_cast<unsigned char>('a' + c - 1)) & 0xFF00) | c);
    }
    // Characters from 0x80 up pass through with scan code 0.
    return c >= 0x80 ? c : 0;
}

uint16_t keypad_key_word(unsigned char c) {
    static constexpr uint8_t kDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (c >= '0' && c <= '9') return static_cast<uint16_t>((kDigitScan[c - '0'] << 8) | c);
    switch (c) {
    case '.': return 0x532E;
    case '+': return 0x4E2B;
    case '-': return 0x4A2D;
    case '*': return 0x372A;
    case '/': return 0xE02F;
    case '\r': case '\n': return 0xE00D;
    default: return 0;
    }
}

uint16_t key_word_by_name(const char* name) {
    struct Named { const char* n; uint16_t w; };
    static constexpr Named kNames[] = {
        {"F1", keys::F1}, {"F2", keys::F2}, {"F3", keys::F3}, {"F4", keys::F4}, {"F5", keys::F5},
        {"F6", keys::F6}, {"F7", keys::F7}, {"F8", keys::F8}, {"F9", keys::F9}, {"F10", keys::F10},
        {"F11", keys::F11}, {"F12", keys::F12}, {"Home", keys::Home}, {"End", keys::End},
        {"PgUp", keys::PgUp}, {"PgDn", keys::PgDn}, {"PageUp", keys::PgUp}, {"PageDown", keys::PgDn},
        {"Up", keys::Up}, {"Down", keys::Down}, {"Left", keys::Left}, {"Right", keys::Right},
        {"Enter", keys::Enter}, {"Esc", keys::Esc}, {"Escape", keys::Esc}, {"Backspace", keys::Backspace},
        {"Tab", keys::Tab}, {"Ins", keys::Ins}, {"Del", keys::Del}, {"Space", keys::Space},
    };
    for (const Named& k : kNames)
        if (strcasecmp(k.n, name) == 0) return k.w;
    return 0;
}

}  // namespace platform
