// JX labels: a country code, the year digit and week, and a running number in digits (the
// old form) or with two letters (the new form, production release only); labels with "A"
// after the country code count weeks from 2000 in a letter pair (New JX).
#include <cstring>

#include "serial_no/analysers.h"
#include "serial_no/barcode.h"
#include "serial_no/increment.h"
#include "serial_no/label_fields.h"

namespace station {

using namespace labels;

namespace {

bool is_country(const char* codes, int a, int b) {
    for (const char* c = codes; c[0] && c[1]; c += 2)
        if (c[0] == a && c[1] == b) return true;
    return false;
}

}  // namespace

int Analysis_Barcode_JX(Station& s, int n) {
    const ReleaseRules& rules = release_rules(s);
    const Label L = label_of(s, n);
    const bool jx_form = rules.jx_s_prefix ? (n == 10 || n == 11 || L[0] == 'S') : n == 10;
    // An 11-character label is the 10-character form led by "S": read without it, its last
    // character would be dropped unseen.
    if (rules.jx_s_prefix && n == 11 && L[0] != 'S') return refuse(s, msg::LABEL);
    if (!jx_form) {
        if (n == 12 && is_buyer(s, Buyer::JX_ARVELO)) return Analysis_Barcode_ARVELO(s, n);
        if (n == 14) return handed_over(s, Analysis_Barcode_ORBANEX(s, n), Buyer::JX_Korea);
        return refuse(s, msg::LABEL);
    }
    const int o = (rules.jx_s_prefix && n == 11 && L[0] == 'S') ? 1 : 0;  // the "S" is skipped
    if (!is_country(rules.jx_countries, L[o], L[o + 1])) return refuse(s, msg::LABEL);
    if (L[o + 2] == 'A') return Analysis_Barcode_New_JX(s, n);
    const bool new_form = rules.jx_new_form && L[o + 5] >= 'A' && L[o + 6] >= 'A';
    if (new_form) {
        if (!L.digits(o + 7, o + 9)) return refuse(s, msg::LABEL);
        set_buyer(s, Buyer::JX_ARVELO);
        if (s.nAllMismatchCheck != 1) s.MISMATCH_CHECK = 0;
    } else {
        if (!L.digits(o + 5, o + 9)) return refuse(s, msg::LABEL);
        set_buyer(s, Buyer::JX);
    }
    if (!week_ok(s, L, o + 3) || !year_digit_ok(s, L, o + 2)) return refuse(s, msg::YEAR_WEEK);
    if (!new_form && !KoreaARVnJXnOrbanex_IncreaseSeri(s, n)) return Error_Return(s);
    if (new_form) put_chars(s, L, o + 9, o + 8, o + 7, o + 6);
    else put_number(s, L, o + 2, o + 9);
    SerialText(s).chars(L, o, o + 9).end_with_lf();
    return 1;
}

int Analysis_Barcode_New_JX(Station& s, int n) {
    const Label L = label_of(s, n);
    // The letter pair counts weeks in 52-week years from 2000: "AA" is week 1 of 2000.
    const int p = (L[3] - 'A') * 26 + (L[4] - 'A');
    if (edid_week(s) != p % 52 + 1 || edid_year(s) != p / 52 + 10) return refuse(s, msg::YEAR_WEEK);
    set_buyer(s, Buyer::JX_New);
    if (!KoreaARVnJXnOrbanex_IncreaseSeri(s, n)) return Error_Return(s);
    for (int k = 12; k <= 15; ++k) put(s, k, 0);
    SerialText(s).chars(L, 0, 9).end_with_lf();
    return 1;
}

}  // namespace station
