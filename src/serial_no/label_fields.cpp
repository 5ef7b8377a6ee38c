#include "serial_no/label_fields.h"

#include <cstdio>

#include "data/param.h"
#include "serial_no/barcode.h"
#include "station/video.h"
#include "viewer/decoding.h"

namespace station::labels {

namespace {

constexpr char kMonthCodes[] = "123456789ABC";
constexpr char kYearCodes[] = "YABCDFGHJKNRTWX";
constexpr char kYabMonths[] = "JFMAYELGPCNR";

char by_month(const Station& s, const char* table) {
    return s.Dmonth >= 1 && s.Dmonth <= 12 ? table[s.Dmonth - 1] : 0;
}

}  // namespace

const char kYabForbidden[] = "BDIOSUVZ";

bool Label::digits(int a, int b) const {
    for (int k = a; k <= b; ++k)
        if (!is_digit(k)) return false;
    return true;
}

int edid_week(const Station& s) { return s.data[16] & 0xFF; }
int edid_year(const Station& s) { return s.data[17] & 0xFF; }

bool year_digit_ok(const Station& s, const Label& L, int k) { return L.digit(k) == edid_year(s) % 10; }
bool week_ok(const Station& s, const Label& L, int a) { return L.number2(a) == edid_week(s); }
bool two_digit_year_ok(const Station& s, const Label& L, int a) {
    return L.number2(a) == (edid_year(s) + 90) % 100;
}
char month_code(const Station& s) { return by_month(s, kMonthCodes); }
char year_code(const Station& s) { return kYearCodes[edid_year(s) % 15]; }
char yab_month_letter(const Station& s) { return by_month(s, kYabMonths); }

void put(Station& s, int k, int value) {
    const auto v = static_cast<int16_t>(value & 0xFF);
    s.data[k] = v;
    s.data2[k] = v;
}

void put_chars(Station& s, const Label& L, int b12, int b13, int b14, int b15) {
    put(s, 12, L[b12]);
    put(s, 13, L[b13]);
    put(s, 14, L[b14]);
    put(s, 15, L[b15]);
}

void put_number(Station& s, const Label& L, int a, int b) {
    int digits[10] = {};
    for (int k = b, i = 0; k >= a && i < 9; --k, ++i) digits[i] = L.digit(k);
    DtH(s, digits);
}

int descriptor_base(int number) { return 54 + 18 * (number - 1); }

int serial_descriptor(const Station& s) {
    // No pixel clock, and the tag: a detailed timing whose byte 3 happens to be 0xFF is never
    // taken for the serial number.
    for (int d = 1; d <= 4; ++d)
        if (is_serial_number_descriptor(s.data + descriptor_base(d))) return d;
    return 0;
}

SerialText::SerialText(Station& s) : s_(s), number_(serial_descriptor(s)) {}

void SerialText::set(int byte, int value) {
    if (number_ == 0 || byte < 5 || byte > 17) return;
    put(s_, descriptor_base(number_) + byte, value);
}

SerialText& SerialText::chars(const Label& L, int a, int b) {
    for (int k = a; k <= b; ++k) set(pos_++, L[k]);
    return *this;
}

void SerialText::end(bool lf) {
    if (lf && pos_ <= 17) set(pos_++, 0x0A);
    while (pos_ <= 17) set(pos_++, 0x20);
}

int refuse(Station& s, const char* message) {
    ERROR(s, message);
    return release_rules(s).refusal_pauses ? Error_Return(s) : 0;
}

int refuse_showing_label(Station& s, const char* message, int n) {
    ERROR(s, message);
    char label[kLabelMax + 1] = {};
    for (int j = 0; j < n && j < kLabelMax; ++j) label[j] = static_cast<char>(s.barcode[j]);
    char line[64];
    std::snprintf(line, sizeof line, " BARCODE DATA : %s ", label);
    WriteString(s, 30, 19, line, 0x70);
    return release_rules(s).refusal_pauses ? Error_Return(s) : 0;
}

int refuse_at_once(Station& s, const char* message) {
    ERROR(s, message);
    return 0;
}

Buyer buyer(const Station& s) { return buyer_of(s.build.program, s.WhatModel); }
bool is_buyer(const Station& s, Buyer b) { return buyer(s) == b; }
void set_buyer(Station& s, Buyer b) { s.WhatModel = buyer_index(s.build.program, b); }

int handed_over(Station& s, int result, Buyer b) {
    if (result == 1) set_buyer(s, b);
    return result;
}

const ReleaseRules& release_rules(const Station& s) {
    static constexpr ReleaseRules k445 = {
        .analysers = true, .sn_flag_skips_all = true, .sn_flag_buyer = Buyer::None,
        .arvelo_hands_to_jx = true, .jx_s_prefix = true, .jx_new_form = true,
        .jx_countries = "KRGBBRHUMYMXCN", .zel_without_hyphen = true,
    };
    // Release 4.40: fewer JX forms and countries, the ZEL labels with the hyphen only, and
    // every label checked and analysed except VEK's when the model has no serial number.
    static constexpr ReleaseRules k440 = {
        .analysers = true, .sn_flag_skips_all = false, .sn_flag_buyer = Buyer::VEK,
        .arvelo_hands_to_jx = false, .jx_s_prefix = false, .jx_new_form = false,
        .jx_countries = "KRGBMYMXCN", .zel_without_hyphen = false,
    };
    // The QC build: release 4.40's rules without the sequence rules and without the pause after
    // a refusal (the operator scans again at once), some forms checked more closely.
    static constexpr ReleaseRules kQc = {
        .analysers = true, .sn_flag_skips_all = false, .sn_flag_buyer = Buyer::VEK,
        .arvelo_hands_to_jx = false, .jx_s_prefix = false, .jx_new_form = false,
        .jx_countries = "KRGBMYMXCN", .zel_without_hyphen = false,
        .sequence_rules = false, .refusal_pauses = false,
        .new_arvelo_refusal = msg::NEW_ARVELO_TENTH_DIGIT, .colour_refusal_restores = false,
        .bron_fifth_last = 'Z', .orbanex_digits = true, .poldare_digits = true, .yab_digits = true,
        .wintar_checked = false, .merax_date_refusal = msg::YEAR_WEEK,
    };
    // The EDID 2.0 build reads labels by rules of its own; until those are built the label is
    // taken as scanned and the EDID written as loaded.
    static constexpr ReleaseRules kOwnRules = {
        .analysers = false, .sn_flag_skips_all = true, .sn_flag_buyer = Buyer::None,
        .arvelo_hands_to_jx = false, .jx_s_prefix = false, .jx_new_form = false,
        .jx_countries = "", .zel_without_hyphen = false,
    };
    switch (s.build.program) {
    case Program::Stamper: return k445;
    case Program::Stamp440: return k440;
    case Program::QcStamp: return kQc;
    case Program::Stamper2: return kOwnRules;
    }
    return k445;
}

}  // namespace station::labels
