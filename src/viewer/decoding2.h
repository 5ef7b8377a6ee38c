#pragma once
// The EDID 2.0 field decoder of the EDID 2.0 build: the identification block on rows 3 and 4
// and the four pages of decoded fields in rows 6 to 23, all read from the 256-byte block in
// data. Each field is decoded into plain values first (namespace edid2 below, usable without
// a screen), then drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "station/station.h"
#include "viewer/decoding.h"  // B_com, bits, DetailedTiming

namespace station {

// The identification block, then page n (1-4) in its frame: what the EDID 2.0 build's
// refresh draws below its title rows, called with tno.
void Display_EDID2(Station& s, int n);

void Dco_MfrID_edid2(Station& s);        // rows 3 and 4; runs Cal_Checksum first
void Dco_dtiming_edid2(Station& s, int n);  // the page frame, then page n (other n: blank)
void Cal_Checksum(Station& s);           // byte 255 of data: the block sums to 0 modulo 256
int D_underpoint_edid2(int v);           // 10-bit binary fraction to thousandths, rounding up

// Page 1: display interface and display characteristics.
void Display_Interface_Parameters(Station& s);
void Analog_Digital_Interface_DataFor(Station& s);
void Color_Luminance_Encoding(Station& s);
void Display_Tech_TypeSubtype(Station& s);
void Major_Display_Char(Station& s);
void Feature_Support(Station& s);
void Display_Responce_Time(Station& s);
void Display_Gamma(Station& s);
// Page 2: luminance, colour, size, timing summary and frequency range.
void Luminance_Offset(Station& s);
void Chromaticity_Default_WhitePointC(Station& s);
void Max_ImageSize_Addressibility(Station& s);
void GTF_Support(Station& s);
void Number_TypeofTimingCodings(Station& s);
void Luminance_Table(Station& s);
void Display_Timing_Range_Limits(Station& s);
// Page 3: detailed range limits and timing codes.
void Byte_27_Detail_Range_Limits(Station& s);
void Byte_4_Timing_Code(Station& s);
// Page 4: the first detailed timing.
void Byte_18_Detail_Timing(Station& s);

namespace edid2 {

constexpr int kBlockBytes = 256;
constexpr int kFirstPageRow = 6, kLastPageRow = 23;  // rows 5 and 24 hold the page frame

// --- identification block ---

struct Identification {
    char mfr[4] = {};          // three letters
    int id_high = 0, id_low = 0;  // bytes 1 and 2
    int code_1 = 0, code_2 = 0;   // product code bytes 3 and 4
    int week = 0, year = 0;       // year stored whole in bytes 6 (low) and 7
    std::string name;          // bytes 8-39 up to the first 0x0A or 0x00
    std::string serial;        // bytes 40-55 up to the first 0x0A or 0x01
    int version = 0, revision = 0;
};
Identification decode_identification(const int16_t* b);
std::string week_text(int week, int year);  // "23rd OF 1999"

// --- the optional structures after byte 127 ---

// Counts from bytes 126-128 and the offsets where each structure starts, one after the other
// from byte 128 on. Offsets may point past the block when the counts are large.
struct Structures {
    int nLumi_table_list = 0;
    int Luminance_Count = 0;
    int nFreq_ranges_listed = 0;
    int nDet_Range_Limits = 0;
    int nTiming_codes_listed = 0;
    int nDet_timing = 0;
    int nFreq_ranges_listed_data = 128;
    int nDet_Range_Limits_data = 128;
    int nTiming_codes_listed_data = 128;
    int nDet_timing_data = 128;
};
Structures structures_of(const int16_t* b);
// size bytes from offset lie inside the 256 bytes of the block.
constexpr bool in_block(int offset, int size) { return offset >= 0 && size >= 0 && offset + size <= kBlockBytes; }

// --- page 1 ---

struct InterfaceValues {
    int connector = 0;         // high four bits of byte 64
    int interface = 0;         // high four bits of byte 65
    int enable_polarity = 0;   // bit 7 of byte 66
    bool rising_edge = false;  // bit 6
    int receiver_units = 0;    // bits 5-4
    int speed_exponent = 0;    // bits 3-0
    double speed_min = 0, speed_max = 0;  // MHz
    int data_format = 0;       // byte 69
};
InterfaceValues decode_interface(const int16_t* b);

struct Characteristics {
    int encoding = 0;          // high four bits of byte 74
    int p[4] = {};             // bit counts: nibbles of bytes 75 and 76, high first
    int tech_type = 0, tech_subtype = 0;  // byte 79
    double rise_ms = 0, fall_ms = 0;      // bytes 84, 85
    double gamma_w = 0;
    bool has_gamma[3] = {};    // R, G, B: left out when the byte is 255
    double gamma_rgb[3] = {};
};
Characteristics decode_characteristics(const int16_t* b);
double response_ms(int byte);  // (low four bits) x 1000 x 10^-(high four bits)

// Text tables; a code without a text gives "".
const char* connector_text(int code);
const char* interface_text(int code);
const char* data_format_text(int value);
const char* colour_encoding_text(int t);
std::string bits_per_colour_text(int t, const int p[4]);
const char* tech_type_text(int type);
const char* tech_subtype_text(int type, int subtype);
// Rows 17-18, 19-21: the characteristics of byte 80 and the features of bytes 81-83.
std::string major_text(int b80);           // after the row 17 label
std::string major_orientation_text(int b80);  // at (28, 18)
std::string dpms_text(int b81);
std::string audio_video_text(int b82);
std::string additional_features_text(int b83);

// --- page 2 ---

struct Page2Values {
    int max_luminance = 0;     // cd/m2
    int luminance_flags = 0;   // byte 92
    int offset = 0;            // byte 93 / 100
    int chroma[8] = {};        // Rx Ry Gx Gy Bx By Wx Wy in thousandths
    int size_h = 0, size_v = 0;      // mm
    int pixels_h = 0, pixels_v = 0;
    bool has_pitch_h = false, has_pitch_v = false;  // a zero pixel count has no pitch
    double pitch_h = 0, pitch_v = 0;
    int gtf = 0;               // high four bits of byte 125
    bool extension = false, preferred = false;  // bits 7 and 6 of byte 126
};
Page2Values decode_page2(const int16_t* b);
const char* gtf_text(int code);

struct LuminanceTable {
    bool sub_channels = false;  // bit 7 of byte 128: a table for each primary
    std::vector<int> entries;   // Luminance_Count of them, from byte 129
};
LuminanceTable decode_luminance_table(const int16_t* b, const Structures& st);
// First row of the frequency range below the luminance table.
int frequency_range_row(const Structures& st);

struct FrequencyRange {
    int frame_min = 0, frame_max = 0;  // Hz
    int line_min = 0, line_max = 0;    // kHz
    int low_bits[4] = {};
    int pixel_min = 0, pixel_max = 0;  // MHz
};
FrequencyRange decode_frequency_range(const int16_t* r);  // its 8 bytes

// --- page 3 ---

struct RangeLimit {  // one end (minimum or maximum) of the detailed range limits
    int pixel_clock = 0;  // MHz
    int blank_h = 0, blank_v = 0, offset_h = 0, offset_v = 0, width_h = 0, width_v = 0;
};
struct RangeLimits {
    RangeLimit min, max;
    int size_h = 0, size_v = 0, active_h = 0, active_v = 0, border_h = 0, border_v = 0;
    int flags = 0;  // byte 26
};
RangeLimits decode_range_limits(const int16_t* q);  // its 27 bytes

struct TimingCode {
    int active_pixels = 0;
    int flags = 0;     // byte 1
    int aspect = 0;    // byte 2: H:V x 100
    int refresh = 0;   // Hz
};
TimingCode decode_timing_code(const int16_t* c);  // its 4 bytes
const char* aspect_text(int aspect);  // "4:3/" for 133 ...

// Interlace and signal flags of range limits and detailed timings.
std::string timing_flags_text(int flags);

// --- page 4 ---

// The 18 bytes as the EDID 1.x detailed timing, with the pixel clock in whole MHz.
struct DetailedTiming2 {
    int pixel_clock_mhz = 0;
    DetailedTiming t;
};
DetailedTiming2 decode_detailed_timing2(const int16_t* d);

}  // namespace edid2

}  // namespace station
