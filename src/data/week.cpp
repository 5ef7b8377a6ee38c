// The production week and what the date stamps into the EDID buffers.
#include <cstdint>

#include "data/loaddata.h"

namespace station {

namespace {
constexpr int16_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
}  // namespace

int Week_Of(int year, int month, int day) {
    // The station has always counted the week in 16-bit integers; every step is kept to that
    // width so that the stored week is the one the line has always stamped (the product
    // Y * 365 leaves 16 bits only from 2080 on).
    const int16_t y = static_cast<int16_t>(year);
    const int16_t days = static_cast<int16_t>(y * 365);
    const int16_t leap_days = static_cast<int16_t>((y - 3) / 4);
    const int16_t d = static_cast<int16_t>(static_cast<int16_t>(days + leap_days + 2) % 7);  // weekday of 1 January
    // An unknown month counts no days before it rather than reading past the table.
    const int16_t c = (month >= 1 && month <= 12) ? kDaysBeforeMonth[month - 1] : 0;
    const int16_t leap = (month > 2 && (y + 1990) % 4 == 0) ? 1 : 0;
    const uint16_t t = static_cast<uint16_t>(c + day + d + leap);
    uint16_t week = static_cast<uint16_t>(t / 7 + 1);
    if (t % 7 == 0) --week;
    if (d == 5 || d == 6) --week;  // 1 January on a Friday or Saturday: those days are week 0
    return week;
}

int Cal_week(Station& s, int year, int month, int day) {
    const int week = Week_Of(year, month, day) & 0xFF;
    s.data[16] = static_cast<int16_t>(week);
    s.data2[16] = static_cast<int16_t>(week);
    return 1;
}

void Production_Date_Block(Station& s) {
    s.data[131] = static_cast<int16_t>(s.data2[131] & 0xC0);
    if (s.data[131] != 0xC0) return;
    for (EdidBuffer* b : {&s.data, &s.data2}) {
        (*b)[132] = static_cast<int16_t>(s.di_year & 0xFF);
        (*b)[133] = static_cast<int16_t>(s.di_month & 0xFF);
        (*b)[134] = static_cast<int16_t>(s.di_day & 0xFF);
    }
}

void Calc_Checksums(Station& s) {
    for (EdidBuffer* b : {&s.data, &s.data2}) {
        for (int block = 0; block < 256; block += 128) {
            int sum = 0;
            for (int i = block; i < block + 127; ++i) sum += (*b)[i] & 0xFF;
            (*b)[block + 127] = static_cast<int16_t>((256 - sum % 256) % 256);
        }
    }
}

}  // namespace station
