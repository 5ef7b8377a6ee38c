// The EDID 2.0 field decoder: the identification block and the four pages of the 256-byte
// block in data. Labels with an attribute go straight into text memory; everything else is
// written through the cursor in the normal attribute, each piece where the previous ended.
//
// The optional structures after byte 127 are found again from bytes 126-128 for every page,
// so a page never shows a layout left over from an earlier block. Their counts can place
// them past the block's end or their rows past the page area: a structure is read only when
// all its bytes lie in the 256 bytes (else a note gives where it would be), and a row
// outside rows 6 to 23 is left out, so nothing is drawn over the frame or the key bar.
#include "viewer/decoding2.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/param2.h"
#include "station/video.h"

namespace station {

namespace edid2 {

namespace {

// Entries of the block are 16-bit, and edid_byte masks them to 8 bits, so a negative or wide entry
// cannot disturb the shifts and sums built on it.
int byte_of(const int16_t* b, int k) { return edid_byte(b, k); }
// Low byte first: 0x90 followed by 0x06 gives 0x0690 = 1680.
int word_of(const int16_t* b, int low) { return byte_of(b, low) + byte_of(b, low + 1) * 256; }
int high_nibble(int v) { return bits(v, 7, 4); }
int low_nibble(int v) { return bits(v, 3, 0); }

}  // namespace

// --- identification block ---

Identification decode_identification(const int16_t* b) {
    // Each letter takes five bits, with 1 standing for 'A', and the second letter straddles both
    // bytes. Bytes 0x04 0x43 split into 1, 2 and 3 and give "ABC". Nothing limits the values to
    // 1-26: 0 comes out as '@' and 27-31 as the characters after 'Z'.
    Identification id;
    id.id_high = byte_of(b, 1);
    id.id_low = byte_of(b, 2);
    id.mfr[0] = static_cast<char>(bits(id.id_high, 6, 2) + 0x40);
    id.mfr[1] = static_cast<char>(((bits(id.id_high, 1, 0) << 3) | bits(id.id_low, 7, 5)) + 0x40);
    id.mfr[2] = static_cast<char>(bits(id.id_low, 4, 0) + 0x40);
    id.code_1 = byte_of(b, 3);
    id.code_2 = byte_of(b, 4);
    id.week = byte_of(b, 5);
    id.year = word_of(b, 6);
    // At most 32 characters; a line feed or a zero byte ends the name early, and a name that fills
    // the field needs no terminator.
    for (int k = 8; k <= 39; ++k) {
        int c = byte_of(b, k);
        if (c == 0x0A || c == 0x00) break;
        id.name.push_back(static_cast<char>(c));
    }
    // The serial-number text ends at a line feed or at 0x01, the filler of that field.
    for (int k = 40; k <= 55; ++k) {
        // Unlike in the name, a zero byte does not end this text but is kept in the string. The
        // serial must therefore be drawn by its length, not as a C string.
        int c = byte_of(b, k);
        if (c == 0x0A || c == 0x01) break;
        id.serial.push_back(static_cast<char>(c));
    }
    id.version = high_nibble(byte_of(b, 0));
    id.revision = low_nibble(byte_of(b, 0));
    return id;
}

// week_form supplies the format string itself, so its result must take exactly two ints, the week
// first and then the year. The inputs are at most 255 and 65535.
std::string week_text(int week, int year) {
    char buf[32];
    std::snprintf(buf, sizeof buf, week_form(week), week, year);
    return buf;
}

// --- the optional structures ---

Structures structures_of(const int16_t* b) {
    const int b126 = byte_of(b, 126), b127 = byte_of(b, 127), b128 = byte_of(b, 128);
    Structures st;
    st.nLumi_table_list = B_com(b126, 5);
    // Bit 7 means three values per entry instead of one. The count has a meaning only when
    // nLumi_table_list is set; without a table, byte 128 is already the first byte of whatever
    // structure follows.
    st.Luminance_Count = (b128 & 0x1F) * (B_com(b128, 7) ? 3 : 1);
    st.nFreq_ranges_listed = bits(b126, 4, 2);
    st.nDet_Range_Limits = bits(b126, 1, 0);
    st.nTiming_codes_listed = bits(b127, 7, 3);
    st.nDet_timing = bits(b127, 2, 0);
    // The extra 1 is the table's own header byte, 128. Without a table the next structure begins
    // right at 128.
    st.nFreq_ranges_listed_data = st.nLumi_table_list ? 128 + st.Luminance_Count + 1 : 128;
    st.nDet_Range_Limits_data = st.nFreq_ranges_listed_data + 8 * st.nFreq_ranges_listed;
    st.nTiming_codes_listed_data = st.nDet_Range_Limits_data + 27 * st.nDet_Range_Limits;
    st.nDet_timing_data = st.nTiming_codes_listed_data + 4 * st.nTiming_codes_listed;
    return st;
}

// --- page 1 ---

InterfaceValues decode_interface(const int16_t* b) {
    InterfaceValues v;
    v.connector = high_nibble(byte_of(b, 64));
    v.interface = high_nibble(byte_of(b, 65));
    const int b66 = byte_of(b, 66);
    v.enable_polarity = B_com(b66, 7);
    v.rising_edge = B_com(b66, 6);
    v.receiver_units = 2 * B_com(b66, 5) + B_com(b66, 4);
    // The exponent is a power of two that scales both speeds: with exponent 1, a stored 25 becomes
    // 50 MHz. Its largest value, 15, multiplies by 32768.
    v.speed_exponent = b66 & 0x0F;
    const double scale = static_cast<double>(1 << v.speed_exponent);
    v.speed_min = byte_of(b, 67) * scale;
    v.speed_max = byte_of(b, 68) * scale;
    v.data_format = byte_of(b, 69);
    return v;
}

// The low nibble is the mantissa and the high nibble a negative power of ten in seconds; the
// factor 1000 turns the result into milliseconds. 0x32 is 2 x 10^-3 s, so 2 ms, and 0x25 is 5 x
// 10^-2 s, so 50 ms. A zero mantissa gives 0 whatever the exponent.
double response_ms(int byte) { return low_nibble(byte) * 1000.0 * std::pow(10.0, -high_nibble(byte)); }

Characteristics decode_characteristics(const int16_t* b) {
    Characteristics c;
    c.encoding = high_nibble(byte_of(b, 74));
    c.p[0] = high_nibble(byte_of(b, 75));
    c.p[1] = low_nibble(byte_of(b, 75));
    c.p[2] = high_nibble(byte_of(b, 76));
    c.p[3] = low_nibble(byte_of(b, 76));
    c.tech_type = high_nibble(byte_of(b, 79));
    c.tech_subtype = low_nibble(byte_of(b, 79));
    c.rise_ms = response_ms(byte_of(b, 84));
    c.fall_ms = response_ms(byte_of(b, 85));
    // Gamma is stored as hundredths above 1.00: a byte of 120 reads as 2.20.
    c.gamma_w = (byte_of(b, 86) + 100) / 100.0;
    for (int i = 0; i < 3; ++i) {
        const int g = byte_of(b, 87 + i);
        // 255 marks a channel without its own gamma. The number is computed all the same (3.55),
        // so a reader must ask has_gamma before using gamma_rgb.
        c.has_gamma[i] = g != 255;
        c.gamma_rgb[i] = (g + 100) / 100.0;
    }
    return c;
}

// The code is a nibble, and 9 to 14 have no text here: they yield an empty string, which leaves
// the label standing alone on its row.
const char* connector_text(int code) {
    switch (code) {
    case 0: return "None              ";
    case 1: return "BNC               ";
    case 2: return "15 pin VGA        ";
    case 3: return "13w3              ";
    case 4: return "VESA EVC          ";
    case 5: return "VESA P&D-D        ";
    case 6: return "Micro-ribbon Conn.";
    case 7: return "IEEE-1394 conn.   ";
    case 8: return "VESA FPDI-2       ";
    case 15: return "20P MDR           ";
    default: return "";
    }
}

const char* interface_text(int code) {
    switch (code) {
    case 0: return "None              ";
    case 1: return "Analog               ";
    case 2: return "Analog w/ spl pxl clk";
    case 3: return "TMDS                 ";
    case 4: return "IEEE-1394-1995       ";
    case 5: return "LVDS                 ";
    case 6: return "Parallel             ";
    default: return "";
    }
}

// The whole byte is the key, not its two nibbles separately, so a value between the listed ones
// gives an empty text rather than the nearest match.
const char* data_format_text(int value) {
    switch (value) {
    case 0x00: return "8-bit Mono STN-SS            ";
    case 0x01: return "8-bit RGB  STN-SS            ";
    case 0x04: return "16-bit RGB STN-SS            ";
    case 0x10: return "4-bit Over 4-bit Mono STN-DD ";
    case 0x11: return "4-bit Over 4-bit RGB STN-DD  ";
    case 0x14: return "8-bit Over 8-bit Mono STN-DD ";
    case 0x15: return "8-bit Over 8-bit RGB STN-DD  ";
    case 0x19: return "12-bit Over 12-bit RGB STN-DD";
    case 0x20: return "Pseudo 18-bit RGB TFT        ";
    case 0x24: return "24-bit MSB-Aligned RGB TFT   ";
    case 0x25: return "24-bit LSB-Aligned RGB TFT   ";
    case 0x30: return "Double 12-bit RGB TFT        ";
    case 0x34: return "Double 18-bit RGB TFT        ";
    case 0x38: return "Double 24-bit RGB TFT        ";
    case 0x40: return "8 or 10-bit Parallel YCrCb   ";
    case 0x41: return "8-bit Serial YCrCb           ";
    case 0x42: return "10-bit Serial YCrCb          ";
    default: return "";
    }
}

// The index is the high nibble of byte 74, so the 16 entries cover every stored value; the range
// test is for other callers. The order of the table is the code, so entries must not be moved.
const char* colour_encoding_text(int t) {
    static const char* const kEncodings[16] = {
        "Monochrome      ", "RGB             ", "CMY             ", "CMYK(4 color)   ",
        "Y/C, NTSC       ", "Y/C, PAL        ", "Y/C, SECAM      ", "YIQ, NTSC       ",
        "YIQ, PAL        ", "YIQ, SECAM      ", "YCrCb(SMPTE 293M", "YPrPb(SMPTE 240M",
        "XYZ(CIE)   \t   ", "CIE Luv         ", "CIE Lab         ", "Digital(ASTC)   ",
    };
    return (t >= 0 && t < 16) ? kEncodings[t] : "";
}

// The encoding decides how many of the four depths are shown and under which letters. The longest
// form, "C=15 / M=15 / Y=15 / K=15", is 25 characters and fits the buffer.
std::string bits_per_colour_text(int t, const int p[4]) {
    char buf[48] = {};
    switch (t) {
    case 1: std::snprintf(buf, sizeof buf, "R=%d / G=%d / B=%d", p[0], p[1], p[2]); break;
    case 2: std::snprintf(buf, sizeof buf, "C=%d / M=%d / Y=%d", p[0], p[1], p[2]); break;
    case 3: std::snprintf(buf, sizeof buf, "C=%d / M=%d / Y=%d / K=%d", p[0], p[1], p[2], p[3]); break;
    case 7:
    case 8:
    case 9: std::snprintf(buf, sizeof buf, "Y=%d / I=%d / Q=%d", p[0], p[1], p[2]); break;
    // For other encodings the buffer keeps its zero initialisation, so the result is an empty
    // string.
    default: break;
    }
    return buf;
}

const char* tech_type_text(int type) {
    static const char* const kTypes[7] = {"CRT / ", "LCD / ", "EL / ", "PDP / ", "FED / ", "LED / ", "IRD / "};
    return (type >= 0 && type < 7) ? kTypes[type] : "";
}

// The same subtype number means something else for each type: subtype 1 is "Shadowmask Color" for
// type 0 but "DSTN" for type 1.
const char* tech_subtype_text(int type, int subtype) {
    static const char* const kCrt[] = {"Monochrome\t\t", "Shadowmask Color", "Beam Index Color", "Beam Pene. Color"};
    static const char* const kLcd[] = {"STN       \t\t", "DSTN            ", "FLCD\t\t\t\t",  "Conventional TFT",
                                       "IPS TFT\t\t\t",  "PDLCD\t\t\t\t",     "PSCLCD\t\t\t\t", "PALCD\t\t\t\t"};
    static const char* const kEl[] = {"AC Thin film\t\t", "AC Thick film   ", "DC Thin film\t\t", "DC Thick film\t"};
    static const char* const kPdp[] = {"AC          \t\t", "DC              "};
    static const char* const kTbd[] = {"TBD         \t\t"};
    static const char* const kIrd[] = {"1 Chip      \t\t", "2 Chip          ", "3 Chip          "};
    // The lists differ in length, so each pointer travels with its count. The count must be
    // changed together with its list, since it is the bound that keeps the lookup inside the
    // array.
    struct List { const char* const* texts; int count; };
    // The order must match kTypes in tech_type_text, as both are indexed by the same type. Types 4
    // and 5 share one list with a single entry.
    static const List kLists[7] = {{kCrt, 4}, {kLcd, 8}, {kEl, 4}, {kPdp, 2}, {kTbd, 1}, {kTbd, 1}, {kIrd, 3}};
    if (type < 0 || type >= 7) return "";
    const List& l = kLists[type];
    // Type 3 has two subtypes, so subtype 2 falls outside its count and gives an empty text.
    return (subtype >= 0 && subtype < l.count) ? l.texts[subtype] : "";
}

std::string major_text(int b80) {
    std::string t = B_com(b80, 7) ? "Color/" : "Mono./";
    t += B_com(b80, 6) ? "Selec.chrom./" : "Not selec.chrom./";
    t += B_com(b80, 5) ? "Conditional update/" : "Not Conditional update/";
    return t;
}

// Two 2-bit fields with one flag between them. For 0x09, bits 4-3 are 1, bit 2 is 0 and bits 1-0
// are 1, which gives "Normal landscape/Non-Trans.Bk-gnd/Desktop disp.". The use value 3 adds
// nothing.
std::string major_orientation_text(int b80) {
    static const char* const kScan[4] = {"Not Scanned/", "Normal landscape/", "Normal portrait/", "Reverse portrait/"};
    static const char* const kUse[4] = {"Large Image dev.", "Desktop disp.   ", "Eyepiece disp.  ", ""};
    std::string t = kScan[bits(b80, 4, 3)];
    t += B_com(b80, 2) ? "Trans.Bk-gnd/" : "Non-Trans.Bk-gnd/";
    t += kUse[bits(b80, 1, 0)];
    return t;
}

// The three power states are listed just when their bits are set. The stereo text depends on bit 3
// being clear; when it is set, bits 2-1 are not shown. For 0xE0 all three states appear, followed
// by the entry for stereo value 0.
std::string dpms_text(int b81) {
    static const char* const kStereo[4] = {"No direct streo", "field seq streo", "Autostreo,Column", "Autostreo,Line  "};
    std::string t;
    if (B_com(b81, 7)) t += "Stand-by./";
    if (B_com(b81, 6)) t += "Suspend./";
    if (B_com(b81, 5)) t += "Active Off./";
    if (!B_com(b81, 3)) t += kStereo[bits(b81, 2, 1)];
    return t;
}

// Bit 7 qualifies the audio in bits 6-5 and bit 4 the video in bits 3-2, so each "Streo. " or
// "Mono. " must come directly before the text it belongs to. The camera in bits 1-0 has no such
// flag.
std::string audio_video_text(int b82) {
    static const char* const kAudio[4] = {"None/", "Analog/", "USB/", "IEEE-1394/"};
    static const char* const kVideo[4] = {"None & ", "Analog & ", "USB & ", "IEEE-1394 & "};
    static const char* const kCamera[4] = {"None", "Analog-Y/C", "USB Camera", "IEEE-1394 Camera\n"};
    std::string t = B_com(b82, 7) ? "Streo. " : "Mono. ";
    t += kAudio[bits(b82, 6, 5)];
    t += B_com(b82, 4) ? "Streo. " : "Mono. ";
    t += kVideo[bits(b82, 3, 2)];
    t += kCamera[bits(b82, 1, 0)];
    return t;
}

std::string additional_features_text(int b83) {
    // The row has 53 columns behind its label: with many features the short names are used.
    for (int brief = 0; brief < 2; ++brief) {
        // The text is rebuilt from nothing on each pass. In long form the first four features take
        // 50 characters and still fit; the orientation text adds 22 and forces the second pass.
        // All five short names together need 46, so the short form stays within the row.
        std::string t;
        if (B_com(b83, 7)) t += brief ? "Touch/" : "Touch scren/";
        if (B_com(b83, 6)) t += brief ? "L.Pen/" : "Light Pen/";
        if (B_com(b83, 5)) t += brief ? "Lum.probe/" : "Luminance probe/";
        if (B_com(b83, 4)) t += "Colorimeter/";
        if (B_com(b83, 3)) t += brief ? "Adj.Orient./" : "Adjustable Orientation";
        if (bits(b83, 2, 0) != 0b111) t += "No";
        if (t.size() <= 53) return t;
        if (brief) return t;
    }
    return {};
}

// --- page 2 ---

Page2Values decode_page2(const int16_t* b) {
    Page2Values v;
    // Stored in tenths and cut to whole units: 1005 becomes 100.
    v.max_luminance = word_of(b, 90) / 10;
    v.luminance_flags = byte_of(b, 92);
    v.offset = byte_of(b, 93) / 100;
    // Ten bits each: the high eight in bytes 96-103, the low two in bytes 94 and 95.
    for (int i = 0; i < 8; ++i) {
        // Values 0 to 3 take their low bits from byte 94 and 4 to 7 from byte 95, each time from
        // the top pair downwards (hi_bit 7, 5, 3, 1). With byte 96 = 160 and 01 in bits 7-6 of
        // byte 94, the ten bits are 160 x 4 + 1 = 641, which D_underpoint_edid2 turns into 626.
        const int low = byte_of(b, 94 + i / 4);
        const int hi_bit = 7 - 2 * (i % 4);
        v.chroma[i] = D_underpoint_edid2((byte_of(b, 96 + i) << 2) | bits(low, hi_bit, hi_bit - 1));
    }
    v.size_h = word_of(b, 114);
    v.size_v = word_of(b, 116);
    v.pixels_h = word_of(b, 118);
    v.pixels_v = word_of(b, 120);
    // The flags guard the divisions below: a zero pixel count must not be divided by, and the
    // pitch is to be read only when its flag is set. 320 mm over 1280 pixels gives 0.25.
    v.has_pitch_h = v.pixels_h != 0;
    v.has_pitch_v = v.pixels_v != 0;
    if (v.has_pitch_h) v.pitch_h = static_cast<double>(v.size_h) / v.pixels_h;
    if (v.has_pitch_v) v.pitch_v = static_cast<double>(v.size_v) / v.pixels_v;
    v.gtf = high_nibble(byte_of(b, 125));
    v.extension = B_com(byte_of(b, 126), 7);
    v.preferred = B_com(byte_of(b, 126), 6);
    return v;
}

const char* gtf_text(int code) {
    switch (code) {
    case 0: return "Not.";
    case 1: return "Standard CRT param.";
    case 2: return "TBD";
    case 15: return "Custom param.";
    default: return "";
    }
}

// Expects st to come from the same block, since the number of entries is taken from it and not
// worked out again. Bit 7 is also the bit that tripled Luminance_Count there, so with sub-channels
// the list holds three values per stored entry, in block order.
LuminanceTable decode_luminance_table(const int16_t* b, const Structures& st) {
    LuminanceTable t;
    t.sub_channels = B_com(byte_of(b, 128), 7);
    // At most 31 x 3 entries from byte 129: always inside the block.
    for (int i = 0; i < st.Luminance_Count && in_block(129 + i, 1); ++i) t.entries.push_back(byte_of(b, 129 + i));
    return t;
}

// The first row below the luminance table, which begins on row 17 with fifteen entries to a row.
// 15 entries still end on row 17 and give 18; 16 entries give 19. A full table of 93 gives 24,
// below the page, so the caller has to test each row before it draws.
int frequency_range_row(const Structures& st) {
    if (!st.nLumi_table_list) return 17;
    return 18 + (st.Luminance_Count > 0 ? (st.Luminance_Count - 1) / 15 : 0);
}

// r points at the first of eight bytes that the caller has already found to lie in the block.
FrequencyRange decode_frequency_range(const int16_t* r) {
    FrequencyRange f;
    const int r4 = byte_of(r, 4), r7 = byte_of(r, 7);
    // Byte 4 extends the first four bytes to ten bits each: bits 7-6 belong to the lowest frame
    // rate, 5-4 to the highest, 3-2 and 1-0 to the line rates. A first byte of 15 with low bits 00
    // means 60.
    for (int i = 0; i < 4; ++i) f.low_bits[i] = bits(r4, 7 - 2 * i, 6 - 2 * i);
    f.frame_min = byte_of(r, 0) * 4 + f.low_bits[0];
    f.frame_max = byte_of(r, 1) * 4 + f.low_bits[1];
    f.line_min = byte_of(r, 2) * 4 + f.low_bits[2];
    f.line_max = byte_of(r, 3) * 4 + f.low_bits[3];
    // Pixel rates have twelve bits, with the upper four in byte 7. 0x2C in byte 5 and a high
    // nibble of 1 give 44 + 256 = 300.
    f.pixel_min = byte_of(r, 5) + high_nibble(r7) * 256;
    f.pixel_max = byte_of(r, 6) + low_nibble(r7) * 256;
    return f;
}

// --- page 3 ---

namespace {
// Nine bytes: clock (two), blanking H and V with their nibbles, sync offset H and width H,
// the V offset and width nibbles, and the bit pairs that extend them.
RangeLimit decode_range_limit(const int16_t* q) {
    // The horizontal values use the high nibble or the upper bit pair of a shared byte and the
    // vertical ones the lower. Blankings have twelve bits (up to 4095), the horizontal sync values
    // ten (up to 1023) and the vertical sync values six (up to 63).
    RangeLimit l;
    const int q4 = byte_of(q, 4), q7 = byte_of(q, 7), q8 = byte_of(q, 8);
    // The clock is stored in steps of 10 kHz and cut to whole MHz, so 6500 gives 65.
    l.pixel_clock = word_of(q, 0) / 100;
    l.blank_h = byte_of(q, 2) + high_nibble(q4) * 256;
    l.blank_v = byte_of(q, 3) + low_nibble(q4) * 256;
    l.offset_h = byte_of(q, 5) + bits(q8, 7, 6) * 256;
    l.offset_v = high_nibble(q7) + bits(q8, 3, 2) * 16;
    l.width_h = byte_of(q, 6) + bits(q8, 5, 4) * 256;
    l.width_v = low_nibble(q7) + bits(q8, 1, 0) * 16;
    return l;
}
}  // namespace

// Of the 27 bytes, 0-8 are the minimum, 9-17 the maximum in the same layout, and 18-26 the sizes,
// borders and flags that hold for both. The caller must have checked all 27.
RangeLimits decode_range_limits(const int16_t* q) {
    RangeLimits r;
    r.min = decode_range_limit(q);
    r.max = decode_range_limit(q + 9);
    const int q20 = byte_of(q, 20), q23 = byte_of(q, 23);
    r.size_h = byte_of(q, 18) + high_nibble(q20) * 256;
    r.size_v = byte_of(q, 19) + low_nibble(q20) * 256;
    r.active_h = byte_of(q, 21) + high_nibble(q23) * 256;
    r.active_v = byte_of(q, 22) + low_nibble(q23) * 256;
    r.border_h = byte_of(q, 24);
    r.border_v = byte_of(q, 25);
    r.flags = byte_of(q, 26);
    return r;
}

TimingCode decode_timing_code(const int16_t* c) {
    TimingCode t;
    // Steps of 16 from a base of 256: a byte of 64 means 1280, and the range is 256 to 4336.
    t.active_pixels = byte_of(c, 0) * 16 + 256;
    t.flags = byte_of(c, 1);
    t.aspect = byte_of(c, 2);
    t.refresh = byte_of(c, 3);
    return t;
}

// The aspect is the ratio times 100, and only exact values have a name. The caller prints the
// number as well, so an unlisted ratio is still shown.
const char* aspect_text(int aspect) {
    switch (aspect) {
    case 120: return "6:5/";
    case 125: return "5:4/";
    case 133: return "4:3/";
    case 150: return "3:2/";
    case 178: return "16:9/";
    default: return "";
    }
}

// Serves both the range limits (byte 26) and the detailed timing. Bit 7 gives a text either way,
// the others only when set; bits 6, 5 and 0 are not shown. The result is at most 41 characters,
// which matters where it shares a row.
std::string timing_flags_text(int flags) {
    std::string t = B_com(flags, 7) ? "INTERLACED/" : "N_INTERLACED/";
    if (B_com(flags, 4)) t += "SHFTCLK/";
    if (B_com(flags, 3)) t += "Serration/";
    if (B_com(flags, 2)) t += "FLM=1/";
    if (B_com(flags, 1)) t += "LP=1";
    return t;
}

// --- page 4 ---

DetailedTiming2 decode_detailed_timing2(const int16_t* d) {
    DetailedTiming2 t;
    t.t = decode_detailed_timing(d);
    t.pixel_clock_mhz = static_cast<int>(t.t.pixel_clock / 100);
    return t;
}

}  // namespace edid2

using namespace edid2;

namespace {

// Cursor placement for a page row; a row outside the page area is not drawn.
bool page_row(Station& s, int col, int row) {
    // On false the cursor has not moved, so the caller must skip its output, or the text would
    // land behind whatever was written last.
    if (row < kFirstPageRow || row > kLastPageRow) return false;
    gotoxy(s, col, row);
    return true;
}

// In place of a structure whose bytes run past the end of the block.
void beyond_block(Station& s, int offset, int size) {
    // Written at the current cursor, so the row must be set first. The range is inclusive: 18
    // bytes from 250 are shown as 250-267.
    cprintf(s, "(beyond the block: bytes %d-%d)", offset, offset + size - 1);
}

void put_text(Station& s, const std::string& t) { cputs(s, t.c_str()); }

// A page line from column 2: its label, then the value text at the cursor.
void labelled(Station& s, int row, const char* label, const char* value) {
    // The row is not tested here: callers pass fixed rows of the page area. The cursor stays
    // behind the value, so a caller can append more text with cputs.
    gotoxy(s, 2, row);
    cputs(s, label);
    cputs(s, value);
}
void labelled(Station& s, int row, const char* label, const std::string& value) {
    labelled(s, row, label, value.c_str());
}

// A page's structure under its heading on row 6: its bytes when they all lie in the block,
// else nullptr after the note in their place on row 7 (the cursor is left on row 7).
const int16_t* headed_structure(Station& s, const char* heading, int at, int size) {
    // The heading is drawn before the test, so a structure that does not fit still appears by name
    // above its note. On success the cursor waits at column 2 of row 7, and callers write their
    // first line there without placing it again. The returned pointer leads into s.data and stays
    // owned by the station.
    gotoxy(s, 2, 6);
    cputs(s, heading);
    gotoxy(s, 2, 7);
    if (!in_block(at, size)) {
        beyond_block(s, at, size);
        return nullptr;
    }
    return s.data + at;
}

}  // namespace

int D_underpoint_edid2(int v) {
    // The ten bits weighted 2^-1 to 2^-10, times 1000, is v x 125 / 128 exactly: its whole
    // part, plus 1 for any fraction.
    const int x = (v & 0x3FF) * 125;
    return x / 128 + (x % 128 != 0 ? 1 : 0);
}

// Writes into the block: byte 255 is replaced, whatever it held, by the value that makes all 256
// bytes sum to a multiple of 256. A sum of 0x1234 keeps 0x34 = 52 and stores 204. The zero case is
// separate because 256 does not fit in a byte.
void Cal_Checksum(Station& s) {
    int sum = 0;
    for (int k = 0; k < 255; ++k) sum += s.data[k] & 0xFF;
    sum &= 0xFF;
    s.data[255] = static_cast<int16_t>(sum == 0 ? 0 : 256 - sum);
}

// Draws the values of the identification block and renews the checksum. In each pair the gotoxy
// row is one more than the WriteString row of its label, so a label and its value must be moved
// together.
void Dco_MfrID_edid2(Station& s) {
    const Identification id = decode_identification(s.data);
    WriteString(s, 1, 2, "Mfr", 0x2E);
    gotoxy(s, 6, 3);
    cprintf(s, "%c%c%c", id.mfr[0], id.mfr[1], id.mfr[2]);
    gotoxy(s, 6, 4);
    cprintf(s, "%X%X", id.id_high, id.id_low);
    WriteString(s, 10, 2, "Code", 0x2E);
    gotoxy(s, 16, 3);
    cprintf(s, "%.2X%.2X", id.code_1, id.code_2);
    WriteString(s, 20, 2, "Week", 0x2E);
    gotoxy(s, 26, 3);
    put_text(s, week_text(id.week, id.year));
    WriteString(s, 20, 3, "Monitor Name", 0x2E);
    gotoxy(s, 34, 4);
    // Name and serial are bytes from the block and may hold control codes, so they go out by
    // length through put_stored_text, which keeps such bytes from moving the cursor.
    put_stored_text(s, reinterpret_cast<const uint8_t*>(id.name.data()), static_cast<int>(id.name.size()), false);
    WriteString(s, 39, 2, "S/N", 0x2E);
    gotoxy(s, 44, 3);
    put_stored_text(s, reinterpret_cast<const uint8_t*>(id.serial.data()), static_cast<int>(id.serial.size()), false);
    WriteString(s, 65, 2, "Ver/Rev ", 0x20);
    gotoxy(s, 75, 3);
    cprintf(s, "%d/%d", id.version, id.revision);
    // Has to run before byte 255 is printed below, so that the figure on screen is the one now
    // stored in the block.
    Cal_Checksum(s);
    WriteString(s, 65, 3, "Checksum", 0x70);
    gotoxy(s, 75, 4);
    // Clears the field first: the hex value has one or two digits, and a shorter one would leave
    // the last character of the longer one standing.
    cputs(s, "    ");
    gotoxy(s, 75, 4);
    cprintf(s, "%Xh", s.data[255] & 0xFF);
}

// --- page 1 ---

void Display_Interface_Parameters(Station& s) {
    // The page 1 functions each decode the block afresh and share no values, so each can be called
    // alone. Together they fill rows 6 to 23 without a gap; another line would need a row from one
    // of them.
    const InterfaceValues v = decode_interface(s.data);
    labelled(s, 6, "Physical Connector Type : ", connector_text(v.connector));
    labelled(s, 7, "Video  Interface  Type  : ", interface_text(v.interface));
}

void Analog_Digital_Interface_DataFor(Station& s) {
    const InterfaceValues v = decode_interface(s.data);
    labelled(s, 8, "Display Enable Polarity : ", v.enable_polarity ? "1" : "0");
    labelled(s, 9, "Edge of Shift clock used: ", v.rising_edge ? "Rising " : "Falling");
    gotoxy(s, 2, 10);
    cprintf(s, "Number of Receiver units: %d", v.receiver_units);
    gotoxy(s, 2, 11);
    cprintf(s, "Channel  Speed Exponent : %d", v.speed_exponent);
    gotoxy(s, 2, 12);
    cprintf(s, "Channel speed (Min/Max) : %.1fMHz / %.1fMHz", v.speed_min, v.speed_max);
    labelled(s, 13, "Digital I/F Data format : ", data_format_text(v.data_format));
}

void Color_Luminance_Encoding(Station& s) {
    const Characteristics c = decode_characteristics(s.data);
    labelled(s, 14, "Color encoding def. i/f : ", colour_encoding_text(c.encoding));
    // The encoding is passed along with the depths because it decides which letters they are shown
    // under.
    labelled(s, 15, "Bits per Color(Primary) : ", bits_per_colour_text(c.encoding, c.p));
}

void Display_Tech_TypeSubtype(Station& s) {
    const Characteristics c = decode_characteristics(s.data);
    labelled(s, 16, "Disp. tech.Type/Subtype : ", tech_type_text(c.tech_type));
    // The subtype continues where the type text ended, so nothing may move the cursor between
    // these two calls.
    cputs(s, tech_subtype_text(c.tech_type, c.tech_subtype));
}

void Major_Display_Char(Station& s) {
    const int b80 = edid_byte(s.data, 80);
    labelled(s, 17, "Major  Characteristics  : ", major_text(b80));
    // The second half needs its own row. Column 28 is where values begin: labels start in column 2
    // and are 26 characters long.
    gotoxy(s, 28, 18);
    put_text(s, major_orientation_text(b80));
}

void Feature_Support(Station& s) {
    labelled(s, 19, "Feature Support( DPMS ) : ", dpms_text(edid_byte(s.data, 81)));
    labelled(s, 20, "Audio I/O & Video Input : ", audio_video_text(edid_byte(s.data, 82)));
    labelled(s, 21, "Additional features     : ", additional_features_text(edid_byte(s.data, 83)));
}

void Display_Responce_Time(Station& s) {
    const Characteristics c = decode_characteristics(s.data);
    gotoxy(s, 2, 22);
    cprintf(s, "Display Responce Time   : Rise=%.1f ms / Fall=%.1f ms", c.rise_ms, c.fall_ms);
}

void Display_Gamma(Station& s) {
    const Characteristics c = decode_characteristics(s.data);
    gotoxy(s, 2, 23);
    cprintf(s, "Disp.Trans.Char.(Gamma) : W=%.2f / ", c.gamma_w);
    // A channel marked absent is left out entirely, label included, and the next one moves up to
    // the cursor.
    if (c.has_gamma[0]) cprintf(s, "R=%.2f / ", c.gamma_rgb[0]);
    if (c.has_gamma[1]) cprintf(s, "G=%.2f / ", c.gamma_rgb[1]);
    if (c.has_gamma[2]) cprintf(s, "B=%.2f", c.gamma_rgb[2]);
}

// --- page 2 ---

void Luminance_Offset(Station& s) {
    const Page2Values v = decode_page2(s.data);
    gotoxy(s, 2, 6);
    cprintf(s, "Max. Luminance( white ) : %d cd/m2", v.max_luminance);
    gotoxy(s, 28, 7);
    // The two upper flags print nothing when clear, while bit 0 always gives one of two texts. The
    // pieces follow one another at the cursor.
    if (B_com(v.luminance_flags, 7)) cputs(s, "Standard RGB/");
    if (B_com(v.luminance_flags, 6)) cputs(s, "Adjut. Gamma/");
    cputs(s, B_com(v.luminance_flags, 0) ? "Offset Negative/ " : "Offset Positive/ ");
    cprintf(s, "Offset=%.3d", v.offset);
}

void Chromaticity_Default_WhitePointC(Station& s) {
    const Page2Values v = decode_page2(s.data);
    // The order is the block's: red, green, blue, white, each x before y. The numbers are
    // thousandths, so 626 stands for 0.626.
    const int* c = v.chroma;
    gotoxy(s, 2, 8);
    cprintf(s, "Color Characteristic    : Rx=%d / Ry=%d / Gx=%d / Gy=%d", c[0], c[1], c[2], c[3]);
    gotoxy(s, 28, 9);
    cprintf(s, "Bx=%d / By=%d / Wx=%d / Wy=%d", c[4], c[5], c[6], c[7]);
}

void Max_ImageSize_Addressibility(Station& s) {
    const Page2Values v = decode_page2(s.data);
    gotoxy(s, 2, 10);
    cprintf(s, "Max.Image Size/Address. : H=%d,V=%d(mm) / ", v.size_h, v.size_v);
    cprintf(s, "H=%d,V=%d(pixel)", v.pixels_h, v.pixels_v);
    // A zero pixel count has no pitch: its value shows as dashes.
    gotoxy(s, 2, 11);
    cputs(s, "Dot/pixel pitch (H/V)   : H=");
    if (v.has_pitch_h) cprintf(s, "%.3f", v.pitch_h); else cputs(s, "---");
    cputs(s, "/V=");
    if (v.has_pitch_v) cprintf(s, "%.3f", v.pitch_v); else cputs(s, "---");
    cputs(s, "(pitch)");
}

void GTF_Support(Station& s) {
    labelled(s, 12, "GTF param Set supported : ", gtf_text(decode_page2(s.data).gtf));
}

void Number_TypeofTimingCodings(Station& s) {
    const Page2Values v = decode_page2(s.data);
    // The counts are shown as the block states them, even when the structures they announce would
    // not fit. These lines end on row 16, just above the luminance table.
    const Structures st = structures_of(s.data);
    labelled(s, 13, "Number & Type of Timing : Extension Flag=", v.extension ? "Yes / " : "No / ");
    cputs(s, "Preferred Timing Mode=");
    cputs(s, v.preferred ? "1" : "0");
    gotoxy(s, 28, 14);
    cprintf(s, "Lum.Table provided=%d / Freq.ranges listed=%d", st.nLumi_table_list, st.nFreq_ranges_listed);
    gotoxy(s, 28, 15);
    cprintf(s, "Det.Range Limits=%d", st.nDet_Range_Limits);
    gotoxy(s, 28, 16);
    cprintf(s, "Timing codes listed=%d / Det.timing=%d", st.nTiming_codes_listed, st.nDet_timing);
}

void Luminance_Table(Station& s) {
    const Structures st = structures_of(s.data);
    if (st.nLumi_table_list != 1) return;
    const LuminanceTable t = decode_luminance_table(s.data, st);
    gotoxy(s, 2, 17);
    // Both formats take exactly one number, the count of values after any tripling, not the number
    // stored in byte 128.
    cprintf(s, t.sub_channels ? "Lumin. Table(Sub-Ch %d) : " : "Lumin. Table(White %d)  : ", st.Luminance_Count);
    // Fifteen entries to a row; past the 60th the rows go on the same way, and the largest
    // table (93 entries) still ends on row 23.
    for (size_t i = 0; i < t.entries.size(); ++i) {
        cprintf(s, "%.2X ", t.entries[i]);
        // After each fifteenth value the cursor goes to column 28 of the next row. With exactly 15
        // or 30 values it ends on a row that stays empty, which is the row frequency_range_row
        // hands to the next item.
        if ((i + 1) % 15 == 0 && !page_row(s, 28, 17 + static_cast<int>(i + 1) / 15)) break;
    }
}

void Display_Timing_Range_Limits(Station& s) {
    const Structures st = structures_of(s.data);
    if (st.nFreq_ranges_listed == 0) return;
    // Draws the first range of the list; any further ones are counted on row 16 only. The row is
    // worked out from the block and not from the cursor, so this does not depend on
    // Luminance_Table having run.
    const int p = frequency_range_row(st);
    const int at = st.nFreq_ranges_listed_data;
    if (!in_block(at, 8)) {
        if (page_row(s, 2, p)) {
            cputs(s, "Display Timing Range    : ");
            beyond_block(s, at, 8);
        }
        return;
    }
    const FrequencyRange f = decode_frequency_range(s.data + at);
    // Each of the four rows is tested separately, so a long table cuts the item off from below.
    // With 75 luminance values it starts on row 22: the frame and line rates appear, and rows 24
    // and 25 are left out.
    if (page_row(s, 2, p))
        cprintf(s, "Display Timing Range    : Frame rate(Min/Max)=%dHz/%dHz", f.frame_min, f.frame_max);
    if (page_row(s, 28, p + 1)) cprintf(s, "Line  rate(Min/Max)=%dkHz/%dkHz", f.line_min, f.line_max);
    if (page_row(s, 28, p + 2))
        cprintf(s, "low bits(Min/Max)=%d %d %d %d", f.low_bits[0], f.low_bits[1], f.low_bits[2], f.low_bits[3]);
    if (page_row(s, 28, p + 3)) cprintf(s, "Pixel rate(Min/Max)=%dMHz/%dMHz", f.pixel_min, f.pixel_max);
}

// --- page 3 ---

namespace {
// Columns a page row has from column 2.
constexpr size_t kRowRoom = 79;

// "Min: " or "Max: " and the limit's values; with the widest numbers the row would run past the
// last column (and the next row would cover its end): then the offset's label is shortened.
void put_range_limit(Station& s, const char* head, const RangeLimit& l) {
    char t[160];
    for (const char* offset : {"Sync.OFFSET", "OFFSET"}) {
        std::snprintf(t, sizeof t, "%sPix.CLK=%dMHz BLANK(H/V)=%d/%d %s(H/V)=%d/%d WIDTH(H/V)=%d/%d", head,
                      l.pixel_clock, l.blank_h, l.blank_v, offset, l.offset_h, l.offset_v, l.width_h, l.width_v);
        if (std::strlen(t) <= kRowRoom) break;
    }
    cputs(s, t);
}
}  // namespace

void Byte_27_Detail_Range_Limits(Station& s) {
    const Structures st = structures_of(s.data);
    if (st.nDet_Range_Limits == 0) return;
    // Only the first structure is read, whatever the count. headed_structure leaves the cursor on
    // row 7, where the "Min: " line goes.
    const int16_t* q = headed_structure(s, "<27-Detail Range Limits>", st.nDet_Range_Limits_data, 27);
    if (!q) return;
    const RangeLimits r = decode_range_limits(q);
    put_range_limit(s, "Min: ", r.min);
    gotoxy(s, 2, 8);
    put_range_limit(s, "Max: ", r.max);
    gotoxy(s, 2, 9);
    char t[96];
    std::snprintf(t, sizeof t, "SIZE(H/V)=%d/%d Active(H/V)=%d/%d BORDER(H/V)=%d/%d ", r.size_h, r.size_v, r.active_h,
                  r.active_v, r.border_h, r.border_v);
    cputs(s, t);
    // Flags that do not fit behind the sizes go on row 10, which the timing codes leave free.
    const std::string flags = timing_flags_text(r.flags);
    // The sizes take up to 62 characters. "N_INTERLACED/" brings that to 75 and stays on row 9;
    // with "SHFTCLK/" added it is 83, so the whole flag text moves down.
    if (std::strlen(t) + flags.size() > kRowRoom) gotoxy(s, 2, 10);
    put_text(s, flags);
}

void Byte_4_Timing_Code(Station& s) {
    const Structures st = structures_of(s.data);
    // Depends on the count alone: even when the range limits do not fit in the block, their
    // heading and note occupy rows 6 and 7.
    const int r0 = st.nDet_Range_Limits != 0 ? 11 : 6;
    for (int i = 0; i < st.nTiming_codes_listed; ++i) {
        // Four rows per code, three for text and one left blank. From row 11 the fourth code
        // starts on row 23 and shows just its first line; from row 6 the fifth starts on row 22
        // and loses its third.
        const int r = r0 + 4 * i;
        const int at = st.nTiming_codes_listed_data + 4 * i;
        if (!page_row(s, 2, r)) break;  // this code and every later one lie below the page
        cprintf(s, "4-Timing Code format(%.2d): ", i + 1);
        if (!in_block(at, 4)) {
            beyond_block(s, at, 4);
            // The loop goes on, so that each later code that has a row gets its own note with its
            // own byte numbers.
            continue;
        }
        const TimingCode c = decode_timing_code(s.data + at);
        cprintf(s, "Active pixels=%d/", c.active_pixels);
        cputs(s, B_com(c.flags, 7) ? "Reduced blank/" : "No reduced blank/");
        cputs(s, B_com(c.flags, 6) ? "Interlaced/" : "No interlaced/");
        if (page_row(s, 28, r + 1)) {
            cputs(s, B_com(c.flags, 5) ? "Stereo/" : "No stereo/");
            cputs(s, B_com(c.flags, 4) ? "Portait/" : "No portait/");
            cputs(s, B_com(c.flags, 3) ? "LP=High/" : "LP=Low/");
            cputs(s, B_com(c.flags, 2) ? "FLM=High/" : "FLM=Low/");
            cputs(s, B_com(c.flags, 1) ? "SHFCLK=Both/" : "SHFCLK=Single/");
        }
        if (page_row(s, 28, r + 2)) {
            cprintf(s, "Aspect ratio(H:V)=%d:100 ", c.aspect);
            cputs(s, aspect_text(c.aspect));
            cprintf(s, "Refresh rate=%dHz", c.refresh);
        }
    }
}

// --- page 4 ---

void Byte_18_Detail_Timing(Station& s) {
    const Structures st = structures_of(s.data);
    if (st.nDet_timing == 0) return;
    const int16_t* e = headed_structure(s, "< 18 - Detailed Timing >", st.nDet_timing_data, 18);
    // The note is already on screen at this point, so there is nothing more to draw.
    if (!e) return;
    // Only the first detailed timing is shown. Rows 7 and 8 use fixed columns 2, 28 and 52, so a
    // value does not shift the ones to its right; the clock needs no gotoxy because
    // headed_structure left the cursor in place.
    const DetailedTiming2 d = decode_detailed_timing2(e);
    const DetailedTiming& t = d.t;
    cprintf(s, "PIXEL Clock=%dMHz", d.pixel_clock_mhz);
    gotoxy(s, 28, 7);
    cprintf(s, "Active(H/V)=%d/%d", t.ha, t.va);
    gotoxy(s, 52, 7);
    cprintf(s, "BLANKING(H/V)=%d/%d", t.hb, t.vb);
    gotoxy(s, 2, 8);
    cprintf(s, "SYNC OFFSET(H/V)=%d/%d", t.h_offset, t.v_offset);
    gotoxy(s, 28, 8);
    cprintf(s, "SYNC WIDTH(H/V)=%d/%d", t.h_width, t.v_width);
    gotoxy(s, 52, 8);
    cprintf(s, "Image size(H/V)=%dmm/%dmm", t.size_h, t.size_v);
    gotoxy(s, 2, 9);
    cprintf(s, "BORDER(H/V)=%d/%d", t.border_h, t.border_v);
    gotoxy(s, 28, 9);
    cputs(s, "Flags=");
    put_text(s, timing_flags_text(t.flags));
}

// --- pages ---

void Dco_dtiming_edid2(Station& s, int n) {
    // Erasing comes first because pages differ in which rows they use, and the drawing functions
    // do not clear what they leave empty. A number outside 1-4 therefore ends with an erased page.
    Erase_edid2(s);
    switch (n) {
    case 1:
        Display_Interface_Parameters(s);
        Analog_Digital_Interface_DataFor(s);
        Color_Luminance_Encoding(s);
        Display_Tech_TypeSubtype(s);
        Major_Display_Char(s);
        Feature_Support(s);
        Display_Responce_Time(s);
        Display_Gamma(s);
        break;
    case 2:
        Luminance_Offset(s);
        Chromaticity_Default_WhitePointC(s);
        Max_ImageSize_Addressibility(s);
        GTF_Support(s);
        Number_TypeofTimingCodings(s);
        // The fixed rows 6 to 16 are done at this point; these last two calls share what remains,
        // and the frequency range gives way when the table is long.
        Luminance_Table(s);
        Display_Timing_Range_Limits(s);
        break;
    case 3:
        Byte_27_Detail_Range_Limits(s);
        Byte_4_Timing_Code(s);
        break;
    case 4:
        Byte_18_Detail_Timing(s);
        break;
    default:
        break;
    }
}

// The identification part is redrawn with every page, so showing any page, even an empty one, also
// recomputes the checksum in s.data.
void Display_EDID2(Station& s, int n) {
    Dco_MfrID_edid2(s);
    Dco_dtiming_edid2(s, n);
}

}  // namespace station
