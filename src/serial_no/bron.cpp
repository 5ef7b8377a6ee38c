// BRON labels: the 12-character form with a month code and a base-34 running number, the
// 20-character New BRON form, and 14-character labels through the ORBANEX rule.
#include "serial_no/analysers.h"
#include "serial_no/barcode.h"
#include "serial_no/increment.h"
#include "serial_no/label_fields.h"

namespace station {

using namespace labels;

int Analysis_Barcode_BRON(Station& s, int n) {
    const Label L = label_of(s, n);
    if (n == 20) return Analysis_Barcode_New_BRON(s, n);
    if (n == 14) return handed_over(s, Analysis_Barcode_ORBANEX(s, n), Buyer::BRON_K);
    if (n != 12 || L[5] < 'A' || L[5] > release_rules(s).bron_fifth_last) return refuse(s, msg::LABEL);
    if (L[10] != month_code(s) || !year_digit_ok(s, L, 11)) return refuse(s, msg::YEAR_MONTH);
    set_buyer(s, Buyer::BRON);
    if (!Bron_IncreaseSerial(s, n)) return Error_Return(s);
    put_chars(s, L, 9, 8, 7, 6);
    SerialText(s).chars(L, 0, 11).end_with_lf();
    return 1;
}

int Analysis_Barcode_New_BRON(Station& s, int n) {
    const Label L = label_of(s, n);
    if (!L.is_letter(0) || !L.is_letter(1)) return refuse(s, msg::LABEL);
    if (!year_digit_ok(s, L, 13) || L[14] != month_code(s)) return refuse(s, msg::YEAR_MONTH);
    set_buyer(s, Buyer::BRON_New);
    if (!New_Bron_IncreaseSerial(s, n)) return Error_Return(s);
    put_chars(s, L, 19, 18, 17, 16);
    SerialText(s).chars(L, 3, 7).chars(L, 13, 19).end_with_lf();
    return 1;
}

}  // namespace station
