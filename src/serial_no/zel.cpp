// ZEL labels: the carton (box) label and the set label, whose two-letter code and
// five-character number go into the serial text in the data file's format (with or without
// the hyphen), and 14-character labels through the ORBANEX rule.
#include "serial_no/analysers.h"
#include "serial_no/label_fields.h"

namespace station {

using namespace labels;

int Analysis_Barcode_ZEL(Station& s, int n) {
    const ReleaseRules& rules = release_rules(s);
    const Label L = label_of(s, n);
    const bool without_hyphen = rules.zel_without_hyphen && s.ZEL_label == 2;
    int p = 0;  // where the five-character number starts
    if (n == 16 && L[1] == 'S') {
        s.What_label = 1;
        p = 11;
    } else if (n == 8 && L[2] == '-') {
        if (without_hyphen) return refuse(s, msg::OLD_NEW);
        s.What_label = 2;
        p = 3;
    } else if (n == 7 && rules.zel_without_hyphen) {
        if (s.ZEL_label == 1) return refuse(s, msg::OLD_NEW);
        s.What_label = 2;
        p = 2;
    } else if (n == 14) {
        return handed_over(s, Analysis_Barcode_ORBANEX(s, n), Buyer::ZEL_KR);
    } else {
        return refuse(s, msg::LABEL);
    }
    SerialText text(s);
    s.nSerialIndex = text.number();
    const int code = s.What_label == 1 ? 9 : 0;  // the two-letter code
    text.chars(L, code, code + 1);
    // The older format keeps the data file's hyphen in byte 7.
    if (!without_hyphen) text.at(8);
    text.chars(L, p, p + 4).end_with_lf();
    return 1;
}

void Zel_Label_Of_File(Station& s) {
    if (!release_rules(s).zel_without_hyphen || !is_buyer(s, Buyer::ZEL)) return;
    s.ZEL_label = 2;
    for (int d = 1; d <= 4; ++d)
        if (s.data[descriptor_base(d) + 7] == 0x2D) s.ZEL_label = 1;
}

}  // namespace station
