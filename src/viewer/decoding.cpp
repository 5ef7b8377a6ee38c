// The EDID 1.x field decoder: every field of the base block in tmp_data, drawn at its place
// on the main screen. Values are written through the cursor in the normal attribute.
#include "viewer/decoding.h"

#include <cstdio>
#include <cstring>

#include "colour/color_v2.h"
#include "data/param.h"
#include "serial_no/buyer_table.h"
#include "station/video.h"

namespace station {

namespace {

int tb(const Station& s, int k) { return edid_byte(s.tmp_data, k); }

// The cell at the cursor gets the byte's own picture from the PC character set; the cursor
// moves one column on and never leaves the row, whatever the byte is.
void put_picture_at_cursor(Station& s, uint8_t c) {
    platform::TextScreen& scr = s.m.screen;
    int col = scr.cursor_col(), row = scr.cursor_row();
    scr.put(col, row, c, scr.normal_attr());
    // Column and row are counted from 0 here but from 1 in gotoxy, so col + 2 is the next column
    // and row + 1 the same row. At the last column the cursor is not moved.
    if (col + 1 < platform::TextScreen::kCols) gotoxy(s, col + 2, row + 1);
}

}  // namespace

// Stored text (a descriptor's 13 bytes, the serial-number text) printed as the station
// prints it, but safely: the first line feed ends the line (the cursor goes to the start of
// the next row, the padding follows there), every other control byte is shown as its
// picture, so no byte of the text can move the cursor anywhere else.
void put_stored_text(Station& s, const uint8_t* text, int n, bool line_feed_ends_line) {
    // Starting as ended makes the first line feed a picture too, which is what a caller asking for
    // no line end gets. Otherwise only the first one breaks the line and later ones are drawn.
    bool ended = !line_feed_ends_line;
    for (int i = 0; i < n; ++i) {
        uint8_t c = text[i];
        if (c == 0x0A && !ended) {
            ended = true;
            cputs(s, "\n");
        } else if (c < 0x20 || c == 0x7F) {
            put_picture_at_cursor(s, c);
        } else {
            char one[2] = {static_cast<char>(c), 0};
            cputs(s, one);
        }
    }
}

namespace {

// The 13 text bytes follow the five header bytes of the 18-byte descriptor, so they are d[5] to
// d[17]. They are copied because each buffer entry is 16 bits wide.
void put_descriptor_text(Station& s, const int16_t* d) {
    uint8_t text[13];
    for (int i = 0; i < 13; ++i) text[i] = static_cast<uint8_t>(d[5 + i] & 0xFF);
    put_stored_text(s, text, 13, true);
}

// g = byte + 100 as "g/100.g%100", with the leading zero below 10.
void print_gamma(Station& s, const char* prefix, int byte) {
    // The byte holds gamma times 100, less 100. Byte 120 gives 220 and prints 2.20; byte 105 gives
    // 205, whose remainder 5 needs the added zero to print 2.05 and not 2.5.
    int g = byte + 100;
    if (g % 100 < 10)
        cprintf(s, "%s%d.0%d", prefix, g / 100, g % 100);
    else
        cprintf(s, "%s%d.%d", prefix, g / 100, g % 100);
}

// The figures come from the station's red, green and blue, not from the descriptor, so these must
// be filled before the page is drawn. They are held in hundredths.
void print_coefficients(Station& s, int row, const char* label, int which) {
    gotoxy(s, 2, row);
    cprintf(s, "%s : %6.2f  %6.2f  %6.2f", label, s.red[which] / 100.0, s.green[which] / 100.0,
            s.blue[which] / 100.0);
}

// A point takes five bytes from d[at]: one not used here, the shared low bits, the upper eight
// bits of x and of y, and gamma. Bits 3-2 of the shared byte complete x and bits 1-0 complete y,
// giving 10-bit values.
void draw_colour_point(Station& s, const int16_t* d, int at, int row, int index) {
    int low = d[at + 1] & 0xFF;
    int x = ((d[at + 2] & 0xFF) << 2) | bits(low, 3, 2);
    int y = ((d[at + 3] & 0xFF) << 2) | bits(low, 1, 0);
    gotoxy(s, 2, row);
    cprintf(s, "Wx%d:%d", index, D_underpoint(x));
    gotoxy(s, 11, row);
    cprintf(s, "Wy%d:%d", index, D_underpoint(y));
    gotoxy(s, 2, row + 1);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "GAMMA%d:", index);
    print_gamma(s, prefix, d[at + 4] & 0xFF);
}

void draw_display_descriptor(Station& s, const int16_t* d) {
    int tag = d[3] & 0xFF;
    switch (tag) {
    case 0xFA:
        for (int i = 0; i < 6; ++i) {
            // These six timings are judged unused by their second byte, unlike the list in the
            // base block. A skipped one leaves its row empty, since the row follows i.
            StandardTiming t = decode_standard_timing(d[5 + 2 * i] & 0xFF, d[6 + 2 * i] & 0xFF, false);
            if (!t.used) continue;
            gotoxy(s, 3, 19 + i);
            cputs(s, standard_timing_text(t).c_str());
        }
        break;
    case 0xFB:
        // A value of 1 in the y or the gamma byte marks the point as unfilled, and it is not
        // drawn. The second point starts at d[10], five bytes on.
        if ((d[8] & 0xFF) != 1 && (d[9] & 0xFF) != 1) draw_colour_point(s, d, 5, 19, 0);
        if ((d[13] & 0xFF) != 1 && (d[14] & 0xFF) != 1) draw_colour_point(s, d, 10, 22, 1);
        break;
    case 0xFC:
    case 0xFE:
        gotoxy(s, 2, 20);
        put_descriptor_text(s, d);
        break;
    case 0xFD:
        gotoxy(s, 2, 19);
        cprintf(s, "MIN Vt Rate : %dhz", d[5] & 0xFF);
        gotoxy(s, 2, 20);
        cprintf(s, "MAX Vt Rate : %dhz", d[6] & 0xFF);
        gotoxy(s, 2, 21);
        cprintf(s, "MIN Ht Rate : %dkhz", d[7] & 0xFF);
        gotoxy(s, 2, 22);
        cprintf(s, "Max Ht Rate : %dkhz", d[8] & 0xFF);
        // 0xFF means that no maximum clock is given, so the line is left out. Other values count
        // in 10 MHz steps: 14 shows 140Mhz.
        if ((d[9] & 0xFF) != 0xFF) {
            gotoxy(s, 2, 23);
            cprintf(s, "MAX   Clock : %dMhz", (d[9] & 0xFF) * 10);
        }
        break;
    case 0xFF:
        gotoxy(s, 2, 20);
        cputs(s, "Monitor serial No:                        ");
        // The label ends at column 19, so the text starts after one blank.
        gotoxy(s, 21, 20);
        put_descriptor_text(s, d);
        break;
    case 0x0D:
    case 0x0E:
    case 0x0F:
        gotoxy(s, 2, 19);
        cputs(s, tag == 0x0D ? "      RED    GREEN    BLUE"
                 : tag == 0x0E ? "     ( RED )  GREEN    BLUE"
                               : "        RED ( GREEN    BLUE )");
        print_coefficients(s, 20, "A3", 0);
        print_coefficients(s, 21, "A2", 1);
        // Tag 0x0D shows two rows of coefficients, the other two tags show three.
        if (tag != 0x0D) print_coefficients(s, 22, "A1", 2);
        break;
    default:
        // An unknown tag still shows the coefficients when the model carries colour data, here
        // with A1 at the top.
        if (s.flag_CMS) {
            gotoxy(s, 2, 19);
            cputs(s, "      RED    GREEN    BLUE");
            print_coefficients(s, 20, "A1", 2);
            print_coefficients(s, 21, "A2", 1);
            print_coefficients(s, 22, "A3", 0);
        }
        break;
    }
}

const char* stereo_text(int f) {
    // Flag bits 6, 5 and 0 form the key. Flags 0x20 give 0b010, the right-hand sequential form;
    // with bits 6 and 5 both clear, bit 0 has no effect and the display is normal.
    int key = (B_com(f, 6) << 2) | (B_com(f, 5) << 1) | B_com(f, 0);
    switch (key) {
    case 0b010: return "STEREO DISP.(RIGHT)";
    case 0b100: return "STEREO DISP.(LEFT)";
    case 0b011: return "2-WAY STEREO.(RIGHT)";
    case 0b101: return "2-WAY STEREO.(LEFT)";
    case 0b110: return "4-WAY STEREO";
    case 0b111: return "SIDE-BY-SIDE STEREO";
    default: return "NORMAL DISP";
    }
}

void draw_detailed_timing(Station& s, const DetailedTiming& t) {
    gotoxy(s, 2, 19);
    // The clock is held in units of 10 kHz, and the literal 0 after the number turns it into kHz:
    // 10800 prints as 108000KHz.
    cprintf(s, "PIXEL CLK : %u0KHz", t.pixel_clock);
    cprintf(s, "  RESOL.: %dx%d", t.ha, t.va);
    cputs(s, B_com(t.flags, 7) ? " INTERLACED." : " N_INTERLACED.");

    // A zero total has no frequency: the field shows dashes instead of a number.
    gotoxy(s, 2, 20);
    cputs(s, "FREQ.(H/V) : ");
    if (t.has_h_freq) cprintf(s, "%3.1f", static_cast<double>(t.f_h)); else cputs(s, "---");
    cputs(s, "KHz/");
    if (t.has_v_freq) cprintf(s, "%3.1f", static_cast<double>(t.f_v)); else cputs(s, "---");
    cputs(s, "Hz");
    cprintf(s, "  SIZE(H/V) : %dmm/%dmm", t.size_h, t.size_v);

    gotoxy(s, 2, 21);
    cprintf(s, "BLANKING(H/V) : %d/%d", t.hb, t.vb);
    cprintf(s, "  SYNC OFFSET(H/V) : %d/%d", t.h_offset, t.v_offset);

    gotoxy(s, 2, 22);
    cprintf(s, "SYNC WIDTH(H/V) : %d/%d", t.h_width, t.v_width);
    cprintf(s, " BORDER(H/V) : %d/%d", t.border_h, t.border_v);

    gotoxy(s, 2, 23);
    int f = t.flags;
    cputs(s, stereo_text(f));
    // Bits 4-3 give the kind of sync and decide how bits 2 and 1 are read. Bit 2 is serration for
    // composite sync but the vertical polarity for separate sync, where bit 1 is the horizontal
    // one.
    switch (bits(f, 4, 3)) {
    case 0b00:
    case 0b01:
        cputs(s, bits(f, 4, 3) == 0 ? " A_COMP. " : " BIPOLAR A_COMP. ");
        if (B_com(f, 2)) cputs(s, "CONTROL'R SUPPLAY SERRA'N PULSE. ");
        cputs(s, B_com(f, 1) ? "SYNC ON RGB." : "SOG.");
        break;
    case 0b10:
        cputs(s, " D_COMP. ");
        if (B_com(f, 2)) cputs(s, "CONTROL'R SUPPLAY SERRA'N PULSE. ");
        cputs(s, B_com(f, 1) ? "POL > P" : "POL > N");
        break;
    default:
        cputs(s, " D_SEP. POL(H/V) : ");
        cputs(s, B_com(f, 1) ? "P/" : "N/");
        cputs(s, B_com(f, 2) ? "P" : "N");
        break;
    }
}

}  // namespace

// Turns a 10-bit binary fraction into thousandths: bit 9 weighs 1/2 and bit 0 weighs 1/1024. For
// 641 the sum is 0.62598, so 625.98 rounds up to 626. The largest input, 1023, gives 999.
int D_underpoint(int v) {
    double x = 0;
    for (int b = 9; b >= 0; --b)
        if (B_com(v, b)) x += 1.0 / static_cast<double>(1 << (10 - b));
    x *= 1000.0;
    int whole = static_cast<int>(x);
    return (x - whole > 0.5) ? whole + 1 : whole;
}

uint32_t HtD(int a, int b, int c, int d) {
    // Each byte is widened to unsigned before its shift, so a first byte of 0x80 or more does not
    // run into an int's sign bit.
    return (uint32_t(a & 0xFF) << 24) | (uint32_t(b & 0xFF) << 16) | (uint32_t(c & 0xFF) << 8) | uint32_t(d & 0xFF);
}

int B_com(int value, int n) { return (value >> n) & 1; }

// Decodes a two-byte timing. The byte picked by skip_by_first marks an unused entry with 0 or 1,
// and the result then keeps used unset. Bytes 0x81 and 0x80 give (129 + 31) * 8 = 1280 wide, ratio
// code 2 for 1280 * 4 / 5 = 1024 high, and 0 + 60 Hz.
StandardTiming decode_standard_timing(int b1, int b2, bool skip_by_first) {
    StandardTiming t;
    int key = skip_by_first ? b1 : b2;
    if (key == 0 || key == 1) return t;
    t.used = true;
    t.h = (b1 + 31) * 8;
    switch (bits(b2, 7, 6)) {
    case 0: t.v = t.h; break;
    case 1: t.v = t.h * 3 / 4; break;
    case 2: t.v = t.h * 4 / 5; break;
    default: t.v = t.h * 9 / 16; break;
    }
    t.refresh = (b2 & 0x3F) + 60;
    return t;
}

std::string standard_timing_text(const StandardTiming& t) {
    // Counts the sides with four digits, so that the padding puts the @ in the same column:
    // 1280x1024 gets one blank, 1024x768 two and 640x480 three.
    int big = (t.h >= 1000) + (t.v >= 1000);
    const char* form = big == 2 ? " @%dHz " : big == 1 ? "  @%dHz " : "   @%dHz ";
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%dx%d", t.h, t.v);
    std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), form, t.refresh);
    return buf;
}

// Unpacks an 18-byte timing whose sizes are split into a low byte and high bits in a shared byte.
// With d[2] = 0x00, d[3] = 0x98 and d[4] = 0x51, the active width is 5 * 256 = 1280 and the
// blanking 152 + 256 = 408.
DetailedTiming decode_detailed_timing(const int16_t* e) {
    int d[18];
    for (int i = 0; i < 18; ++i) d[i] = e[i] & 0xFF;
    DetailedTiming t;
    t.pixel_clock = static_cast<unsigned>(d[0] + d[1] * 256);
    t.ha = d[2] + bits(d[4], 7, 4) * 256;
    t.hb = d[3] + bits(d[4], 3, 0) * 256;
    t.va = d[5] + bits(d[7], 7, 4) * 256;
    t.vb = d[6] + bits(d[7], 3, 0) * 256;
    t.h_offset = d[8] + bits(d[11], 7, 6) * 256;
    t.h_width = d[9] + bits(d[11], 5, 4) * 256;
    // The vertical offset and width have only four low bits each in d[10], so their high bits from
    // d[11] weigh 16 and not 256.
    t.v_offset = bits(d[10], 7, 4) + bits(d[11], 3, 2) * 16;
    t.v_width = bits(d[10], 3, 0) + bits(d[11], 1, 0) * 16;
    t.size_h = d[12] + bits(d[14], 7, 4) * 256;
    t.size_v = d[13] + bits(d[14], 3, 0) * 256;
    t.border_h = d[15];
    t.border_v = d[16];
    t.flags = d[17];
    if (t.ha + t.hb != 0) {
        t.has_h_freq = true;
        t.f_h = static_cast<float>(t.pixel_clock) / static_cast<float>(t.ha + t.hb) * 10.0f;
        if (t.va + t.vb != 0) {
            t.has_v_freq = true;
            t.f_v = t.f_h / static_cast<float>(t.va + t.vb) * 1000.0f;
        }
    }
    return t;
}

// A detailed timing starts with its pixel clock, which is not zero, so zeros there mark the block
// as a display descriptor.
bool is_display_descriptor(const int16_t* d) { return (d[0] & 0xFF) == 0 && (d[1] & 0xFF) == 0 && (d[2] & 0xFF) == 0; }
bool is_serial_number_descriptor(const int16_t* d) {
    return (d[0] & 0xFF) == 0 && (d[1] & 0xFF) == 0 && (d[3] & 0xFF) == 0xFF;
}

std::string descriptor_title(const int16_t* d, int tno) {
    const char* form = "Detailed timing #%d";
    // A block that fails this test, or has a tag without a case below, keeps the detailed timing
    // title.
    if (is_display_descriptor(d) && (d[4] & 0xFF) == 0) {
        switch (d[3] & 0xFF) {
        case 0xFA: form = "Extended timing #%d"; break;
        case 0xFB: form = "Color    point  #%d"; break;
        case 0xFC: form = "Monitor  Name   #%d"; break;
        case 0xFD: form = "Range   Limit   #%d"; break;
        case 0xFE: form = "Ascii  String   #%d"; break;
        case 0xFF: form = "Serial  Number  #%d"; break;
        default: break;
        }
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, form, tno);
    return buf;
}

const char* week_form(int week) {
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3; 21 takes "st". The result is a
    // format that needs the week and then the year.
    if (week < 11 || week > 13) {
        switch (week % 10) {
        case 1: return "%dst OF %d";
        case 2: return "%dnd OF %d";
        case 3: return "%drd OF %d";
        default: break;
        }
    }
    return "%dth OF %d";
}

void GetSerialNo(Station& s) {
    int b12 = tb(s, 12), b13 = tb(s, 13), b14 = tb(s, 14), b15 = tb(s, 15);
    // Byte 12 is the lowest: bytes 01 02 00 00 make 0x201, or 513.
    unsigned long n = HtD(b15, b14, b13, b12);
    char* out = s.szSerial;
    const size_t size = sizeof s.szSerial;
    // Emptied first, so that a buyer whose case writes nothing leaves an empty text and not the
    // previous monitor's.
    out[0] = 0;
    switch (buyer_of(s.build.program, s.WhatModel)) {
    case Buyer::NEW_ARVEL: {
        // Three 5-bit letters and a 17-bit number packed into the four bytes.
        int l1 = bits(b12, 7, 3), l2 = (bits(b12, 2, 0) << 2) | bits(b13, 7, 6), l3 = bits(b13, 5, 1);
        unsigned long number = (static_cast<unsigned long>(B_com(b13, 0)) << 16) | (unsigned(b14) << 8) | unsigned(b15);
        char t[16] = {};
        std::snprintf(t, sizeof t, "%c%c%c%lu", l1 + 0x40, l2 + 0x40, l3 + 0x40, number);
        // The letters are spread between the digits: ABC with 12345 is first built as ABC12345 and
        // comes out as A12BC345.
        const int order[8] = {0, 3, 4, 1, 2, 5, 6, 7};
        int k = 0;
        for (int i : order) {
            if (t[i] == 0) break;
            out[k++] = t[i];
        }
        out[k] = 0;
        break;
    }
    case Buyer::WEDA_KAS: case Buyer::JX: case Buyer::GALVORINE: case Buyer::RUDEN:
    case Buyer::KASTEMO: case Buyer::MERAX: case Buyer::PELTRA: case Buyer::QUANDERIX:
        std::snprintf(out, size, "%lu", n);
        break;
    case Buyer::JX_New:
    case Buyer::NUL:
    case Buyer::None:
        break;
    case Buyer::ZEL:
        std::snprintf(out, size, "%d%d%d%d", b15, b14, b13, b12);
        break;
    case Buyer::MUV:
        // Six separate hex digits keep the leading zeros that %X on a whole byte would drop.
        std::snprintf(out, size, "%c%X%X%X%X%X%X", b15, b14 >> 4, b14 & 15, b13 >> 4, b13 & 15, b12 >> 4, b12 & 15);
        break;
    case Buyer::FOSKEL:
        std::snprintf(out, size, "%.8lu", n);
        break;
    case Buyer::VEK:
        std::snprintf(out, size, "%c%c%.4lu", b12, b13, static_cast<unsigned long>(b15 * 256 + b14));
        break;
    default:
        std::snprintf(out, size, "%c%c%c%c", b15, b14, b13, b12);
        break;
    }
}

void Dco_MfrID(Station& s) {
    int b8 = tb(s, 8), b9 = tb(s, 9);
    int id = b8 * 256 + b9;
    gotoxy(s, 6, 3);
    // Three 5-bit letters, with 1 standing for A: bytes 0x04 and 0x43 make 0x0443, which holds 1,
    // 2 and 3 and prints ABC.
    cprintf(s, "%c%c%c", bits(id, 14, 10) + 0x40, bits(id, 9, 5) + 0x40, bits(id, 4, 0) + 0x40);
    gotoxy(s, 6, 4);
    cprintf(s, "%X%X", b8, b9);
    gotoxy(s, 16, 3);
    cprintf(s, "%.2X%.2X", tb(s, 10), tb(s, 11));
    gotoxy(s, 26, 3);
    if (id == kMuvHexSerialMfrId) {
        cprintf(s, "%X%X%X", tb(s, 12), tb(s, 13), tb(s, 14));
        const uint8_t letter = static_cast<uint8_t>(tb(s, 15));
        put_stored_text(s, &letter, 1, false);
    } else {
        cprintf(s, "%.2X%.2X%.2X%.2X", tb(s, 12), tb(s, 13), tb(s, 14), tb(s, 15));
    }
    // Must run before the text below is printed, since it fills szSerial from the same bytes.
    GetSerialNo(s);
    gotoxy(s, 26, 4);
    put_stored_text(s, reinterpret_cast<const uint8_t*>(s.szSerial),
                    static_cast<int>(strnlen(s.szSerial, sizeof s.szSerial)), false);
    int week = tb(s, 16), year = tb(s, 17) + 1990;
    gotoxy(s, 41, 3);
    cprintf(s, week_form(week), week, year);
    gotoxy(s, 64, 3);
    cprintf(s, "%d / %d", tb(s, 18), tb(s, 19));
}

void Dco_basic(Station& s) {
    int in = tb(s, 20), feat = tb(s, 24);
    static const char* const kLevel[4] = {"0.7/0.3 ", "0.714/0.286 ", "1.0/0.4 ", "0.7/0.0 "};
    static const char* const kType[4] = {" MONO DISP.", " RGB COLOR.", " N-RGB COL.", ""};
    gotoxy(s, 9, 5);
    cputs(s, kLevel[bits(in, 6, 5)]);
    cputs(s, B_com(in, 7) ? "DIGITAL" : "ANALOG");
    cputs(s, kType[bits(feat, 4, 3)]);

    gotoxy(s, 54, 5);
    // The power flags are printed only when set, so the 23 columns are blanked first; otherwise
    // flags of the EDID shown before would remain.
    cprintf(s, "%23s", "");
    gotoxy(s, 54, 5);
    if (B_com(feat, 7)) cputs(s, "STAND-BY. ");
    if (B_com(feat, 6)) cputs(s, "SUSPEND. ");
    if (B_com(feat, 5)) cputs(s, "OFF. ");

    gotoxy(s, 54, 6);
    if (B_com(feat, 2)) cputs(s, "Std Color. ");
    if (B_com(feat, 1)) cputs(s, "PTM. ");
    if (B_com(feat, 0)) cputs(s, "GTF. ");

    gotoxy(s, 23, 7);
    cprintf(s, "%dcm / %dcm", tb(s, 21), tb(s, 22));

    gotoxy(s, 49, 7);
    if (B_com(in, 3)) cputs(s, "SEP. ");
    if (B_com(in, 2)) cputs(s, "COMP. ");
    if (B_com(in, 1)) cputs(s, "SOG. ");
    if (B_com(in, 0)) cputs(s, "SERRATION PULSE.");

    gotoxy(s, 75, 9);
    cputs(s, B_com(in, 4) ? "Yes" : "No");
}

void Dco_gamma(Station& s) {
    gotoxy(s, 8, 7);
    print_gamma(s, "", tb(s, 23));
}

namespace {
// Rx, Ry, Gx, Gy, Bx, By, Wx, Wy as 10-bit values.
void chromaticity(const Station& s, int out[8]) {
    int lo1 = tb(s, 25), lo2 = tb(s, 26);
    for (int i = 0; i < 4; ++i) {
        out[i] = (tb(s, 27 + i) << 2) | bits(lo1, 7 - 2 * i, 6 - 2 * i);
        out[4 + i] = (tb(s, 31 + i) << 2) | bits(lo2, 7 - 2 * i, 6 - 2 * i);
    }
}
}  // namespace

// Keeps only the six red, green and blue coordinates, in thousandths; white is not stored.
void Dco_color_RGB(Station& s) {
    int c[8];
    chromaticity(s, c);
    for (int i = 0; i < 6; ++i) s.RGBcolor[i] = static_cast<int16_t>(D_underpoint(c[i]));
}

void Dco_color(Station& s) {
    Dco_ColorCoef(s);
    // Fills RGBcolor, which the loop below prints for the first six columns; the two white values
    // are converted on the spot.
    Dco_color_RGB(s);
    static const int kCols[8] = {5, 12, 19, 26, 33, 40, 47, 54};
    int c[8];
    chromaticity(s, c);
    for (int i = 0; i < 8; ++i) {
        gotoxy(s, kCols[i], 9);
        cprintf(s, "%d", i < 6 ? s.RGBcolor[i] : D_underpoint(c[i]));
    }
}

void Dco_etiming(Station& s) {
    static const int kCols[4] = {17, 37, 57, 77};
    for (int i = 0; i < 16; ++i) {
        // The flags run from bit 7 down through bytes 35 and 36, four to a row. Flag 9 is bit 6 of
        // byte 36 and lands at column 37, row 14.
        int byte = tb(s, 35 + i / 8);
        int bit = 7 - i % 8;
        gotoxy(s, kCols[i % 4], 12 + i / 4);
        cputs(s, B_com(byte, bit) ? "o" : "x");
    }
    gotoxy(s, 17, 16);
    cputs(s, B_com(tb(s, 37), 7) ? "o" : "x");
}

void D_stn_timing(Station& s) {
    Erase(s);
    int shown = 0;
    for (int i = 0; i < 8; ++i) {
        StandardTiming t = decode_standard_timing(tb(s, 38 + 2 * i), tb(s, 39 + 2 * i), true);
        if (!t.used) continue;
        // Places go by the timings shown and not by i, so unused entries leave no gaps. Two fit on
        // a row: the third goes to column 27, row 20.
        gotoxy(s, shown % 2 == 0 ? 27 : 45, 19 + shown / 2);
        cputs(s, standard_timing_text(t).c_str());
        ++shown;
    }
}

void Dco_dtiming(Station& s, int n) {
    Erase(s);
    if (n < 1 || n > 4) return;
    // The four 18-byte blocks follow each other from byte 54, so page 3 starts at byte 90. The
    // range check above keeps the pointer within them.
    const int16_t* d = s.tmp_data + 54 + 18 * (n - 1);
    if (is_display_descriptor(d))
        draw_display_descriptor(s, d);
    else
        draw_detailed_timing(s, decode_detailed_timing(d));
}

}  // namespace station
