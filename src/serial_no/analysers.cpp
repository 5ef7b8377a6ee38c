// Which analyser reads a buyer's labels, and the analysers of the buyers with one label form
// each. The ORBANEX rule is the common frame: it also reads every 14-character label that
// another buyer's rule hands over.
#include "serial_no/analysers.h"

#include "serial_no/barcode.h"
#include "serial_no/increment.h"
#include "serial_no/label_fields.h"

namespace station {

using namespace labels;

namespace {

using Analyser = int (*)(Station&, int);

// Buyers listed together share one entry function, which tells their label forms apart by length
// and fixed marks. WEDA_KAS and MUV both enter at Analysis_Barcode_MUV, for example, which passes
// a 10-character label on to the KASTEMO rule.
Analyser analyser_of(Buyer b) {
    switch (b) {
    case Buyer::ARVELO: case Buyer::ARVELO_K: case Buyer::NEW_ARVEL: return Analysis_Barcode_ARVELO;
    case Buyer::TIBRA: case Buyer::NORVILE: case Buyer::POLDARE: case Buyer::ORBANEX:
    case Buyer::TELVANO: case Buyer::TFT: return Analysis_Barcode_ORBANEX;
    case Buyer::BRON: case Buyer::BRON_K: case Buyer::BRON_New: return Analysis_Barcode_BRON;
    case Buyer::WEDA_KAS: case Buyer::MUV: return Analysis_Barcode_MUV;
    case Buyer::JX: case Buyer::JX_New: case Buyer::JX_ARVELO: case Buyer::JX_Korea: return Analysis_Barcode_JX;
    case Buyer::ZEL: case Buyer::ZEL_KR: return Analysis_Barcode_ZEL;
    case Buyer::WINTAR: return Analysis_Barcode_WINTAR;
    case Buyer::FOSKEL: return Analysis_Barcode_FOSKEL;
    case Buyer::GALVORINE: return Analysis_Barcode_GALVORINEX;
    case Buyer::RUDEN: case Buyer::QUANDERIX: return Analysis_Barcode_RUDEN;
    case Buyer::KASTEMO: return Analysis_Barcode_KASTEMO;
    case Buyer::VEK: return Analysis_Barcode_VEK;
    case Buyer::MERAX: return Analysis_Barcode_MERAX;
    case Buyer::PELTRA: return Analysis_Barcode_PELTRA;
    case Buyer::YAB: return Analysis_Barcode_YAB;
    // The null result makes Analyse_Label return false, and the reading loops then take the label
    // without patching a serial number or renewing the checksums.
    case Buyer::BASIC: case Buyer::NUL: case Buyer::JX_NoSerial: case Buyer::None: break;
    }
    return nullptr;
}

}  // namespace

// The return value says only whether a rule ran; the rule's verdict goes into result, which stays
// untouched on false.
bool Analyse_Label(Station& s, int what_model, int bar_len, int& result) {
    if (!release_rules(s).analysers) return false;
    const Analyser a = analyser_of(buyer_of(s.build.program, what_model));
    if (!a) return false;
    result = a(s, bar_len);
    return true;
}

int Analysis_Barcode_ORBANEX(Station& s, int n) {
    const Label L = label_of(s, n);
    // The 13-character form must branch off here, since the next test refuses every length but 14.
    if (n == 13) return Analysis_Barcode_POLDARE(s, n);
    if (n != 14 || (L[4] != 'H' && L[4] != '3') || !L.is_letter(6) ||
        (release_rules(s).orbanex_digits && !L.digits(9, 13)))
        return refuse(s, msg::LABEL);
    if (L[7] != year_code(s) || L[8] != month_code(s)) return refuse(s, msg::YEAR_MONTH);
    if (!KoreaARVnJXnOrbanex_IncreaseSeri(s, n)) return Error_Return(s);
    // A 13-character label may have left the variant at POLDARE; a 14-character one switches it
    // back. Other buyers that borrow this rule keep their variant here.
    if (is_buyer(s, Buyer::POLDARE)) set_buyer(s, Buyer::ORBANEX);
    // The positions run backwards because EDID stores the ID serial number least significant byte
    // first.
    put_chars(s, L, 3, 2, 1, 0);
    SerialText(s).chars(L, 4, 13).end_with_lf();
    return 1;
}

// The length is not tested here, so the caller must pass a 13-character label, as the ORBANEX rule
// does. No date is checked, and bytes 12 to 15 are not patched here.
int Analysis_Barcode_POLDARE(Station& s, int n) {
    const Label L = label_of(s, n);
    if (release_rules(s).poldare_digits && !L.digits(8, 12)) return refuse(s, msg::LABEL);
    if (!KoreaARVnJXnOrbanex_IncreaseSeri(s, n)) return Error_Return(s);
    set_buyer(s, Buyer::POLDARE);
    SerialText(s).chars(L, 0, 12).end_with_lf();  // 13 characters fill the text: no line feed
    return 1;
}

int Analysis_Barcode_MUV(Station& s, int n) {
    const Label L = label_of(s, n);
    if (n == 10) {
        // The variant is set before the call because the KASTEMO rule sets none itself.
        set_buyer(s, Buyer::WEDA_KAS);
        return Analysis_Barcode_KASTEMO(s, n);
    }
    if (n != 9 || L[0] != 'S') return refuse(s, msg::LABEL);
    for (int k = 5; k <= 8; ++k)
        if (L[k] > 'G') return refuse(s, msg::LABEL);
    set_buyer(s, Buyer::MUV);
    if (!week_ok(s, L, 3) || !year_digit_ok(s, L, 2)) return refuse(s, msg::YEAR_WEEK);
    if (!MUV_IncreaseSerial(s, n)) return Error_Return(s);
    // The last four characters are hexadecimal digits, stored low byte first: "1A2F" gives h = 1,
    // 10, 2, 15, so byte 12 becomes 0x2F and byte 13 becomes 0x1A.
    int h[4];
    for (int i = 0; i < 4; ++i) {
        const int c = L[5 + i];
        h[i] = (c >= 'A' ? c - 55 : c - '0') & 0x0F;
    }
    put(s, 12, h[2] * 16 + h[3]);
    put(s, 13, h[0] * 16 + h[1]);
    put(s, 14, 0);
    put(s, 15, L[1]);
    SerialText(s).chars(L, 1, 8).end_with_lf();
    return 1;
}

int Analysis_Barcode_WINTAR(Station& s, int n) {
    const Label L = label_of(s, n);
    const bool checked = release_rules(s).wintar_checked;
    int o = 0;  // a 13-character label carries one more character in front
    if (n == 12 && (L[0] == 'M' || !checked)) o = 0;
    else if (n == 13) o = 1;
    else return refuse_at_once(s, msg::LABEL);
    // With o = 0 the year digit is at position 4 and the week starts at 5; the extra front
    // character moves both up by one.
    if (!week_ok(s, L, o + 5) || !year_digit_ok(s, L, o + 4)) return refuse_at_once(s, msg::YEAR_OR_WEEK);
    SerialText text(s);
    if (checked) {
        put_chars(s, L, o + 3, o + 2, o + 1, o);
        s.nSerialIndex = text.number();
    }
    // The whole label is kept, front character included, so the 13-character form leaves no room
    // for the line feed.
    text.chars(L, 0, n - 1).end_with_lf();
    return 1;
}

int Analysis_Barcode_FOSKEL(Station& s, int n) {
    const Label L = label_of(s, n);
    // The ORBANEX rule runs to its end first, as an argument, and handed_over then receives its
    // verdict.
    if (n == 14) return handed_over(s, Analysis_Barcode_ORBANEX(s, n), Buyer::ORBANEX);
    if (n != 18 || L[0] != 'S') return refuse_at_once(s, msg::LABEL);
    // The year is compared modulo 10: only "00" to "09" can ever match.
    if (!week_ok(s, L, 4) || L.number2(6) != edid_year(s) % 10) return refuse_at_once(s, msg::YEAR_OR_WEEK);
    put_number(s, L, 10, 17);
    return 1;
}

// In the 9-character form "503E00042", 5 is the year digit, 03 the month, E the fixed mark and
// 00042 the serial number.
int Analysis_Barcode_GALVORINEX(Station& s, int n) {
    const Label L = label_of(s, n);
    if (n == 14) return handed_over(s, Analysis_Barcode_ORBANEX(s, n), Buyer::ORBANEX);
    if (n != 9 || L[3] != 'E') return refuse(s, msg::LABEL);
    if (L.number2(1) != s.Dmonth || !year_digit_ok(s, L, 0)) return refuse(s, msg::YEAR_OR_MONTH);
    if (!KoreaARVnJXnOrbanex_IncreaseSeri(s, n)) return Error_Return(s);
    put_number(s, L, 4, 8);
    SerialText(s).chars(L, 0, 8).end_with_lf();
    return 1;
}

int Analysis_Barcode_RUDEN(Station& s, int n) {
    const Label L = label_of(s, n);
    // The length is tested first so that L[n - 11] is never read with a negative index. Positions
    // count from the end, so one set of offsets serves both lengths: with 18 characters the hyphen
    // is at 7, the year digit at 9, the week at 10 and the number at 12 to 17; with 19 each lies
    // one further on.
    if ((n != 18 && n != 19) || L[n - 11] != '-') return Analysis_Barcode_QUANDERIX(s, n);
    if (!week_ok(s, L, n - 8) || !year_digit_ok(s, L, n - 9)) return refuse(s, msg::YEAR_WEEK);
    set_buyer(s, Buyer::RUDEN);
    if (!RUDENnKastemo_IncreaseSerial(s, n)) return Error_Return(s);
    put_number(s, L, n - 6, n - 1);
    SerialText(s).chars(L, n - 10, n - 1).end_with_lf();
    return 1;
}

int Analysis_Barcode_QUANDERIX(Station& s, int n) {
    const Label L = label_of(s, n);
    if (n != 20 || L[7] != '-') return refuse(s, msg::LABEL);
    if (L[8] != '3' || L[9] != '1' || L[10] != 'A') return refuse(s, msg::LABEL);
    set_buyer(s, Buyer::QUANDERIX);
    if (!two_digit_year_ok(s, L, 11) || !week_ok(s, L, 13)) return refuse(s, msg::YEAR_WEEK);
    if (!KoreaARVnJXnOrbanex_IncreaseSeri(s, n)) return Error_Return(s);
    put_number(s, L, 15, 19);
    // The text starts behind the hyphen; its 12 characters and the line feed exactly fill the 13
    // bytes of the descriptor text.
    SerialText(s).chars(L, 8, 19).end_with_lf();
    return 1;
}

int Analysis_Barcode_KASTEMO(Station& s, int n) {
    const Label L = label_of(s, n);
    if (n != 10 && !(n == 8 && L[0] == 'P')) return refuse(s, msg::LABEL);
    // The last six characters must be digits, as they become the number: positions 4 to 9 of a
    // 10-character label, 2 to 7 of an 8-character one. This form has no date check.
    if (!L.digits(n - 6, n - 1)) return refuse(s, msg::LABEL);
    if (!RUDENnKastemo_IncreaseSerial(s, n)) return Error_Return(s);
    put_number(s, L, n - 6, n - 1);
    SerialText(s).chars(L, 0, n - 1).end_with_lf();
    return 1;
}

int Analysis_Barcode_VEK(Station& s, int n) {
    const Label L = label_of(s, n);
    int j = 0;  // an 18-character label has a 7-character prefix
    if (n == 11) j = 0;
    else if (n == 18) j = 7;
    else return refuse(s, msg::LABEL);
    if (!Vek_IncreaseSerial(s, n)) return Error_Return(s);
    if (!week_ok(s, L, j + 3) || !year_digit_ok(s, L, j + 2)) return refuse(s, msg::YEAR_WEEK);
    put(s, 12, L[j + 5]);
    put(s, 13, L[j + 6]);
    // DtH_fold wants the least significant digit first, and the six positions not listed start at
    // zero. "1234" enters as 4, 3, 2, 1 and comes back as 0xD2, 0x04. Four digits reach at most
    // 9999 (0x270F), so the first two bytes hold the whole number.
    int digits[10] = {L.digit(j + 10), L.digit(j + 9), L.digit(j + 8), L.digit(j + 7)};
    uint8_t bytes[4];
    DtH_fold(digits, bytes);
    put(s, 14, bytes[0]);
    put(s, 15, bytes[1]);
    SerialText(s).chars(L, j + 1, j + 10).end_with_lf();
    return 1;
}

int Analysis_Barcode_MERAX(Station& s, int n) {
    const Label L = label_of(s, n);
    if (n != 12 || L[0] != 'S' || L[1] != 'A' || L[11] != 'R') return refuse(s, msg::LABEL);
    // The refusal text depends on the release, so it comes from the rules table.
    if (!two_digit_year_ok(s, L, 2) || !week_ok(s, L, 4)) return refuse(s, release_rules(s).merax_date_refusal);
    if (!Merax_IncreaseSerial(s, n)) return Error_Return(s);
    put_number(s, L, 6, 10);
    SerialText(s).chars(L, 0, 11).end_with_lf();
    return 1;
}

int Analysis_Barcode_PELTRA(Station& s, int n) {
    const Label L = label_of(s, n);
    // The length is the only test: this rule checks no date, runs no sequence rule and sets no
    // variant.
    if (n != 9) return refuse(s, msg::LABEL);
    put_number(s, L, 0, 8);  // nine positions, not checked for digits
    SerialText(s).chars(L, 0, 8).end_with_lf();
    return 1;
}

int Analysis_Barcode_YAB(Station& s, int n) {
    const Label L = label_of(s, n);
    if (n != 15 || L[14] != 'M' || (release_rules(s).yab_digits && !L.digits(11, 13))) return refuse(s, msg::LABEL);
    // The eleventh character is compared with each character of the list up to its terminator.
    for (const char* f = kYabForbidden; *f; ++f)
        if (L[10] == *f) return refuse(s, msg::ELEVENTH_DIGIT);
    if (!two_digit_year_ok(s, L, 1)) return refuse(s, msg::YEAR);
    if (L[3] != yab_month_letter(s)) return refuse(s, msg::MONTH);
    if (!YAB_IncreaseSerial(s, n)) return Error_Return(s);
    put_chars(s, L, 9, 8, 7, 6);
    // Positions 6 to 9 are left out because they went into the ID serial number above. The
    // remaining 6 + 5 = 11 characters are followed by blanks, not by a line feed as in the other
    // rules.
    SerialText(s).chars(L, 0, 5).chars(L, 10, 14).end_with_blanks();
    return 1;
}

}  // namespace station
