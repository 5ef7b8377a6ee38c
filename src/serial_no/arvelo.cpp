// ARVELO labels: the 12-character form with its week and year, the packed ID serial number
// of the NEW_ARVEL models, and the colour step of the colour-data models.
#include <cstdint>
#include <cstring>

#include "colour/color_v2.h"
#include "serial_no/analysers.h"
#include "serial_no/label_fields.h"

namespace station {

using namespace labels;

int Analysis_Barcode_ARVELO(Station& s, int n) {
    const Label L = label_of(s, n);
    const bool jx_form = release_rules(s).arvelo_hands_to_jx && (n == 10 || (n == 11 && L[0] == 'S'));
    // A colour-data model: the rules of the other forms run no colour step, so the monitor's own
    // colour data would be overwritten with the data file's nominal values and no CMS line
    // written. Such a label is refused, and shown.
    if (s.flag_CMS && (n == 14 || jx_form)) return refuse_showing_label(s, msg::COLOUR_MODEL_LABEL, n);
    if (n == 14) return handed_over(s, Analysis_Barcode_ORBANEX(s, n), Buyer::ARVELO_K);
    if (jx_form) return Analysis_Barcode_JX(s, n);
    if (n != 12) return refuse(s, msg::LABEL);
    if (!week_ok(s, L, 1) || !year_digit_ok(s, L, 0)) return refuse(s, msg::YEAR_WEEK);
    if (is_buyer(s, Buyer::NEW_ARVEL)) {
        if (!Analysis_Barcode_New_ARVELO(s, n))
            return release_rules(s).new_arvelo_refusal ? 0 : refuse(s, msg::TENTH_DIGIT);
    } else {
        set_buyer(s, Buyer::ARVELO);
        put_chars(s, L, 11, 10, 9, 8);
    }
    if (s.flag_CMS) {
        // The descriptors then carry the monitor's own colour data instead of the label text.
        if (GetColorData(s) == 1) return 1;
        if (release_rules(s).colour_refusal_restores) std::memcpy(s.data, s.data3, 128 * sizeof s.data[0]);
        return 0;
    }
    SerialText text(s);
    s.nSerialIndex = text.number();
    text.chars(L, 0, 11).end_with_lf();
    return 1;
}

int Analysis_Barcode_New_ARVELO(Station& s, int n) {
    const Label L = label_of(s, n);
    set_buyer(s, Buyer::NEW_ARVEL);
    if (L[9] > '9') {
        if (const char* refusal = release_rules(s).new_arvelo_refusal) refuse_at_once(s, refusal);
        return 0;
    }
    // Three 5-bit letters and a 17-bit number, most significant bit first. The positions are
    // not tested: any character enters the arithmetic with its code.
    const auto N = static_cast<uint32_t>(L.digit(5) * 10000 + L.digit(6) * 1000 + L.digit(9) * 100 +
                                         L.digit(10) * 10 + L.digit(11));
    const int l1 = L[4] - 64, l2 = L[7] - 64, l3 = L[8] - 64;
    put(s, 12, l1 * 8 + (l2 >> 2));
    put(s, 13, ((l2 & 3) << 6) + l3 * 2 + static_cast<int>(N >> 16));
    put(s, 14, static_cast<int>(N >> 8));
    put(s, 15, static_cast<int>(N));
    put(s, 23, (s.data[23] & 0xE0) | ((L[3] - 64) & 0x1F));
    return 1;
}

}  // namespace station
