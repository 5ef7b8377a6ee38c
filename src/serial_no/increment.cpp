// The sequence rules. Each estimate comes from the previous good label alone; the new label is
// only compared with it (Check_SerialNo), never changed.
#include "serial_no/increment.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "serial_no/barcode.h"
#include "serial_no/label_fields.h"

namespace station {

namespace {

// The BRON alphabet: digits and letters without I and O.
constexpr char kBase34[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int kBase34Top = 33;
// The YAB letter cycle: the letters a YAB label may carry, in order.
constexpr char kYabCycle[] = "ACEFGHJKLMNPQRTWXY";

// The first label after a data-file load (or after a change to a longer form) and option S
// are never questioned, nor any label in a program without sequence rules.
bool unchecked(const Station& s, int n) {
    return static_cast<int>(std::strlen(s.OldBarcode)) < n || s.SerialNoCheck == 0 ||
           !labels::release_rules(s).sequence_rules;
}

std::string old_part(const Station& s, int from, int to) { return std::string(s.OldBarcode + from, s.OldBarcode + to + 1); }

int old_digit(const Station& s, int k) { return s.OldBarcode[k] - '0'; }

int estimate(Station& s, const char* fmt, const std::string& prefix, auto... more) {
    std::snprintf(s.szCompare, sizeof s.szCompare, fmt, prefix.c_str(), more...);
    return Check_SerialNo(s);
}

// places base-34 characters of OldBarcode from `from` on, plus one with carry; all "Z" stays.
// False when a character is not in the alphabet: there is no estimate then.
bool base34_next(const Station& s, int from, int places, std::string& out) {
    int p[4] = {};
    bool all_top = true;
    for (int i = 0; i < places; ++i) {
        const char c = s.OldBarcode[from + i];
        const char* at = c ? std::strchr(kBase34, c) : nullptr;
        if (!at) return false;
        p[i] = static_cast<int>(at - kBase34);
        all_top = all_top && p[i] == kBase34Top;
    }
    if (!all_top) {
        for (int i = places - 1; i >= 0; --i) {
            if (++p[i] <= kBase34Top) break;
            p[i] = 0;
        }
    }
    out.clear();
    for (int i = 0; i < places; ++i) out.push_back(kBase34[p[i]]);
    return true;
}

// A running number outside the alphabet gives no estimate: the operator decides.
int base34_rule(Station& s, const std::string& prefix, int from, int places, const std::string& suffix) {
    std::string run;
    if (!base34_next(s, from, places, run)) {
        s.szCompare[0] = '\0';
        return Check_SerialNo(s);
    }
    return estimate(s, "%s%s%s", prefix, run.c_str(), suffix.c_str());
}

// The last `places` characters of the first n of OldBarcode as a decimal number plus one, in
// 32-bit arithmetic (so the estimate may grow a digit). Characters count their code minus "0".
uint32_t decimal_next(const Station& s, int from, int to) {
    uint32_t v = 0;
    for (int k = from; k <= to; ++k) v = v * 10 + static_cast<uint32_t>(old_digit(s, k));
    return v + 1;
}

int decimal_rule(Station& s, int n, int places) {
    if (unchecked(s, n)) return 1;
    const int from = n > places ? n - places : 0;
    const uint32_t v = decimal_next(s, from, n - 1);
    return estimate(s, "%s%.*lu", old_part(s, 0, from - 1), places, static_cast<unsigned long>(v));
}

int hex_digit(char c) { return c >= 'A' ? c - 55 : c - '0'; }

}  // namespace

int Bron_IncreaseSerial(Station& s, int n) {
    if (unchecked(s, n)) return 1;
    return base34_rule(s, old_part(s, 0, 5), 6, 4, old_part(s, 10, 11));
}

int New_Bron_IncreaseSerial(Station& s, int n) {
    if (unchecked(s, n)) return 1;
    return base34_rule(s, old_part(s, 0, 16), 17, 3, "");
}

int MUV_IncreaseSerial(Station& s, int n) {
    if (unchecked(s, n)) return 1;
    int v = 0;
    for (int k = 5; k <= 8; ++k) v = v * 16 + hex_digit(s.OldBarcode[k]);
    v += 1;  // printed modulo 0x10000: FFFF is followed by 0000
    return estimate(s, "%s%.4X", old_part(s, 0, 4), static_cast<unsigned>(v) & 0xFFFF);
}

int KoreaARVnJXnOrbanex_IncreaseSeri(Station& s, int n) { return decimal_rule(s, n, 5); }

int RUDENnKastemo_IncreaseSerial(Station& s, int n) { return decimal_rule(s, n, 6); }

int Vek_IncreaseSerial(Station& s, int n) {
    if (unchecked(s, n)) return 1;
    // The VEK number is kept in 16 bits.
    uint16_t v = 0;
    const int from = n > 4 ? n - 4 : 0;
    for (int k = from; k < n; ++k) v = static_cast<uint16_t>(v * 10 + old_digit(s, k));
    v = static_cast<uint16_t>(v + 1);
    return estimate(s, "%s%.4u", old_part(s, 0, from - 1), static_cast<unsigned>(v));
}

int Merax_IncreaseSerial(Station& s, int n) {
    if (unchecked(s, n)) return 1;
    // The last character is not read: every MERAX label ends in "R".
    const int from = n > 6 ? n - 6 : 0;
    const uint32_t v = decimal_next(s, from, n - 2);
    return estimate(s, "%s%.5luR", old_part(s, 0, from - 1), static_cast<unsigned long>(v));
}

int YAB_IncreaseSerial(Station& s, int n) {
    if (unchecked(s, n)) return 1;
    char letter = s.OldBarcode[10];
    int v = old_digit(s, 11) * 100 + old_digit(s, 12) * 10 + old_digit(s, 13) + 1;
    if (v >= 1000) {
        v = 0;
        // A letter outside the cycle stays as it is.
        if (const char* at = letter ? std::strchr(kYabCycle, letter) : nullptr)
            letter = at[1] ? at[1] : kYabCycle[0];
    }
    return estimate(s, "%s%c%.3d%c", old_part(s, 0, 9), letter, v, s.OldBarcode[14]);
}

}  // namespace station
