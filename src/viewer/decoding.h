#pragma once
// The EDID 1.x field decoder that draws the main screen's values. Each field is first
// decoded into plain values (the structs below, usable without a screen), then drawn.
#include <cstdint>
#include <string>

#include "station/station.h"

namespace station {

void Dco_MfrID(Station& s);
void Dco_basic(Station& s);
void Dco_gamma(Station& s);
void Dco_color_RGB(Station& s);
void Dco_color(Station& s);
void Dco_etiming(Station& s);
void D_stn_timing(Station& s);     // the standard-timing view
void Dco_dtiming(Station& s, int n);  // descriptor n (1-4)
void GetSerialNo(Station& s);      // szSerial from bytes 12-15 of tmp_data, by buyer

// Stored text at the cursor: control bytes show as their pictures and never move the cursor;
// with line_feed_ends_line the first line feed ends the line instead.
void put_stored_text(Station& s, const uint8_t* text, int n, bool line_feed_ends_line);

// The week and year form, "%dst OF %d" and its kin, by the week's last digit (11-13: "th").
const char* week_form(int week);

int D_underpoint(int v);           // 10-bit binary fraction to thousandths
uint32_t HtD(int a, int b, int c, int d);
int B_com(int value, int n);

// --- plain values ---

// Bits hi..lo of v, as the bit notation reads ("bits 7-6").
constexpr int bits(int v, int hi, int lo) { return (v >> lo) & ((1 << (hi - lo + 1)) - 1); }

// Byte k of an EDID buffer (entries hold one byte value each).
inline int edid_byte(const int16_t* e, int k) { return e[k] & 0xFF; }

struct StandardTiming {
    bool used = false;  // false for an entry the list skips
    int h = 0, v = 0, refresh = 0;
};
// One 2-byte standard timing entry; skip_first_01: the entry is skipped when its first byte
// is 0 or 1 (the base block's list), else when its second byte is (the 0xFA descriptor).
StandardTiming decode_standard_timing(int b1, int b2, bool skip_by_first);
// "%dx%d" and the refresh in the form that keeps the columns aligned.
std::string standard_timing_text(const StandardTiming& t);

struct DetailedTiming {
    unsigned pixel_clock = 0;  // tens of kHz
    int ha = 0, hb = 0, va = 0, vb = 0;
    int h_offset = 0, h_width = 0, v_offset = 0, v_width = 0;
    int size_h = 0, size_v = 0, border_h = 0, border_v = 0;
    int flags = 0;             // d[17]
    bool has_h_freq = false, has_v_freq = false;  // a zero total has no frequency
    float f_h = 0, f_v = 0;    // kHz, Hz (single precision, as shown)
};
DetailedTiming decode_detailed_timing(const int16_t* d);

// Descriptor kinds by the display-descriptor rule (d[0..2] zero, then the tag d[3]).
bool is_display_descriptor(const int16_t* d);
// The serial-number descriptor: no pixel clock (d[0], d[1] zero, so no detailed timing) and
// the tag 0xFF; d[2] is not asked, a label's text goes in whatever that byte holds.
bool is_serial_number_descriptor(const int16_t* d);
// The row-18 title of descriptor tno ("Detailed timing #%d", "Monitor  Name   #%d", ...).
std::string descriptor_title(const int16_t* d, int tno);

}  // namespace station
