#include "serial_no/barcode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/loaddata.h"
#include "data/param.h"
#include "platform/keyboard.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "serial_no/label_fields.h"
#include "station/record.h"
#include "station/video.h"

namespace station {

namespace {

constexpr uint16_t kEnter = platform::keys::Enter;
constexpr char kLabelPrompt[] =
    " '3' Key press and Enter to Show menu / [F5] to File Load, [F6] to change Weeks";

bool is_enter(uint16_t w) { return w == kEnter || w == 0xE00D; }

void set_checksum(EdidBuffer& b) {
    int sum = 0;
    for (int k = 0; k < 127; ++k) sum += b[k];
    sum &= 0xFF;
    b[127] = static_cast<int16_t>(sum == 0 ? 0 : 256 - sum);
}

uint8_t read_char_key(Station& s) { return static_cast<uint8_t>(bioskey_read(s) & 0xFF); }

enum class Entry { Label, F5, F6 };

// Step of the label prompt: key words up to Enter; i counts the accepted characters. With echo
// (the QC build) every accepted character is shown at the cursor, in upper case, and so kept.
Entry read_label_keys(Station& s, int& i, bool echo = false) {
    i = 0;
    for (;;) {
        uint16_t w = bioskey_read(s);
        if (w == platform::keys::F5) return Entry::F5;
        if (w == platform::keys::F6) return Entry::F6;
        if (is_enter(w)) {
            if (i < kLabelMax) s.barcode[i] = kEnter;
            return Entry::Label;
        }
        // A full label ends with the next key, which is dropped; later keys stay waiting.
        if (i == kLabelMax) return Entry::Label;
        int c = w & 0xFF;
        if (echo && c >= 'a' && c <= 'z') c -= 32;
        s.barcode[i] = c;
        if (c >= 0x30 || c == '-') {
            ++i;
            if (echo) cprintf(s, "%c", c);
        } else if (c == 0x08) {
            if (i > 0) {
                --i;
                if (echo) cputs(s, "\b \b");
            }
        }
    }
}

void finish(Station& s) {
    clrscr(s);
    if (s.work_method == 1) {
        s.key = 27;
    } else {
        if (s.work_method == 0 && s.Use_PQS_Count == 1) std::strcpy(s.szSetSerialNo, s.barbuff);
        s.key = 26;
    }
    Clr_buffer(s);
}

}  // namespace

namespace {

// The prompt and one reading: false when the reading asked for something else at once (F5,
// F6, or "3" for the menu: key is set), true with the label in barcode and barbuff (i
// characters). With echo (the QC build) the prompt blanks its line first and the reading is
// echoed from column 63 of row 18. With keep_typed the keys already waiting are read first.
bool prompt_and_read(Station& s, int& i, bool echo, bool keep_typed = false) {
    if (!keep_typed) Clr_buffer(s);
    char row[81];
    std::snprintf(row, sizeof row, "%-80s", kLabelPrompt);
    WriteString(s, 0, 24, row, 0x74);
    gotoxy(s, 60, 2);
    cputs(s, "Wait Rating label...");
    if (echo) {
        WriteString(s, 18, 22, "           ", 0x07);
        gotoxy(s, 63, 18);
    }
    switch (read_label_keys(s, i, echo)) {
    case Entry::F5: s.key = 24; return false;
    case Entry::F6: s.key = 4; return false;
    case Entry::Label: break;
    }
    s.barbuff[i] = '\0';
    s.start_t = clock(s);
    if (i >= 1 && i <= 2 && s.barcode[0] == '3') {
        Display_data(s, s.analog_digital);
        s.key = 0;
        return false;
    }
    std::string label;
    for (int k = 0; k < i && k < kLabelMax; ++k) label.push_back(static_cast<char>(s.barcode[k] & 0xFF));
    Record_Label(s, label);
    return true;
}

enum class Check { CharacterRefused, Refused, Taken, NoRule };

// The character check, then the buyer's rule on a label of i characters.
Check check_label(Station& s, int what_model, Buyer buyer, int i) {
    if (!Check_NUM_ALPABET(s, i)) return Check::CharacterRefused;
    // Each reading's rule patches the lot, not what a refused reading or the label of the
    // monitor before wrote: a rule that writes fewer bytes than another leaves the lot's.
    Cycle_Buffers_From_Lot(s);
    std::memcpy(s.data3, s.data, 128 * sizeof s.data[0]);
    if (buyer == Buyer::NEW_ARVEL) std::strcpy(s.szSetSerialNo, s.barbuff);
    int result = 0;
    // BASIC, NULL and indices outside the table have no analyser: the label is taken.
    if (!Analyse_Label(s, what_model, i, result)) return Check::NoRule;
    return result == 1 ? Check::Taken : Check::Refused;
}

bool skips_check(const Station& s, Buyer buyer) {
    const labels::ReleaseRules& rules = labels::release_rules(s);
    return s.flag_SN == 0 && (rules.sn_flag_skips_all || buyer == rules.sn_flag_buyer);
}

void start_reading(Station& s) {
    s.Old_Key = s.key;
    std::memset(s.barcode, 0, sizeof s.barcode);
    std::memset(s.barbuff, 0, sizeof s.barbuff);
}

}  // namespace

void Read_Barcode(Station& s, int what_model, bool keep_typed) {
    const Buyer buyer = buyer_of(s.build.program, what_model);
    start_reading(s);
    for (bool first = true;; first = false) {
        int i = 0;
        // A prompt after a refusal empties the keyboard: what was typed with the refused
        // label is not the next one.
        if (!prompt_and_read(s, i, false, keep_typed && first)) return;
        // In read-only mode the label is the set serial number the host gets with the
        // monitor's report: one that no frame holds is refused now, and the box says why.
        if (s.work_method == 0 && s.Use_PQS_Count == 1 && Enable_PQS_MODEL(s) && i > kPqsTextMax) {
            char label[kLabelMax + 1] = {};
            for (int k = 0; k < i && k < kLabelMax; ++k) label[k] = static_cast<char>(s.barcode[k]);
            Show_Too_Long_For_PQS(s, label);
            continue;
        }
        if (skips_check(s, buyer)) {
            // Not checked, but in read-only mode with the PQS link it is still the set serial
            // number the host gets: its text as scanned (letters upper case).
            if (s.work_method == 0 && s.Use_PQS_Count == 1)
                for (int k = 0; k < i && k < kLabelMax; ++k) {
                    const int c = s.barcode[k] & 0xFF;
                    s.barbuff[k] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
                }
            Cycle_Buffers_From_Lot(s);  // a label that is not checked leaves the lot as it is
            break;
        }
        const Check c = check_label(s, what_model, buyer, i);
        if (c == Check::CharacterRefused) {
            Record_Refused(s, "label", true);
            continue;
        }
        if (c == Check::Refused) {
            Record_Refused(s, "label", true);
            if (s.Use_PQS_Count == 1 && s.work_method == 0) OutSignal_Cue(s);
            continue;
        }
        if (c == Check::Taken) Label_Accepted(s);
        break;
    }
    finish(s);
}

// The QC build: each label read twice alike (unless option 1, or an ARVELO or ZEL label in
// read-only mode), echoed as it is typed; in QC mode only read; a refusal shows its message
// and asks again at once; no duplicate check, and the screen stays as it is.
void Read_Barcode_qc(Station& s, int what_model) {
    const Buyer buyer = buyer_of(s.build.program, what_model);
    const bool read_once = s.Read_Count == 1 || (s.work_method == 0 && (buyer == Buyer::ARVELO || buyer == Buyer::ZEL));
    start_reading(s);
    // The reading before this one; -1: none. A reading must equal it in length as well as in
    // its characters: a scan broken off early is not the same reading.
    int reference[kLabelMax] = {};
    int reference_len = -1;
    for (;;) {
        int i = 0;
        if (!prompt_and_read(s, i, true)) return;
        if (!read_once && (reference_len != i || !std::equal(s.barcode, s.barcode + i, reference))) {
            std::copy(s.barcode, s.barcode + i, reference);
            reference_len = i;
            continue;
        }
        if (s.work_method == 3 || skips_check(s, buyer)) {
            Cycle_Buffers_From_Lot(s);  // a label that is not checked leaves the lot as it is
            break;
        }
        const Check c = check_label(s, what_model, buyer, i);
        if (c == Check::CharacterRefused || c == Check::Refused) {
            Record_Refused(s, "label", true);
            WriteString(s, 39, 22, " Retry scaning.(or '31' Enter to Exit)  ", 0x07);
            reference_len = -1;  // the next label is read twice again
            continue;
        }
        if (c == Check::Taken) {
            set_checksum(s.data);
            set_checksum(s.data2);
        }
        break;
    }
    s.key = s.work_method == 1 ? 27 : 26;
    Clr_buffer(s);
}

void Label_Accepted(Station& s) {
    set_checksum(s.data);
    set_checksum(s.data2);
    if (std::strcmp(s.OldBarcode, s.barbuff) == 0) {
        WARNING(s, "!!! Check : Duplication Serial No. !!!");
        gotoxy(s, 18, 20);
        cprintf(s, "A check ? (press 'Y' key) %s", s.OldBarcode);
        for (;;) {
            uint8_t c = read_char_key(s);
            if (c == 'y' || c == 'Y') break;
        }
    }
}

int Check_NUM_ALPABET(Station& s, int bar_len) {
    if (bar_len > kLabelMax) bar_len = kLabelMax;
    for (int k = 0; k < bar_len; ++k) {
        int c = s.barcode[k];
        if (c >= 'a' && c <= 'z') s.barcode[k] = c = c - 32;
        s.barbuff[k] = static_cast<char>(c);
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return labels::refuse_showing_label(s, "  .......... CHECK : BARCODE DATA ......!!!!   ", bar_len);
    }
    return 1;
}

int Error_Return(Station& s) {
    // The refused label's row is kept before the wait: the station may be ended while it waits.
    Record_Refused(s, "label", true);
    Clr_buffer(s);
    WriteString(s, 56, 24, " Enter key to continue. ", 0x70);
    while (!InSignal_Reset(s, 0)) {
    }
    Display_data(s, s.analog_digital);
    Clr_buffer(s);
    return 0;
}

int Check_SerialNo(Station& s) {
    if (std::strcmp(s.barbuff, s.OldBarcode) == 0 || std::strcmp(s.barbuff, s.szCompare) == 0) return 1;
    WARNING(s, "!! Check : Serial no. out of sequence !!");
    gotoxy(s, 48, 20);
    cprintf(s, "Estimate: %s", s.szCompare);
    gotoxy(s, 48, 21);
    cprintf(s, "Current : %s", s.barbuff);
    gotoxy(s, 18, 22);
    cputs(s, "Press 'Y' key to continue ");
    gotoxy(s, 18, 23);
    cputs(s, "   or 'N' key to Error ");
    for (;;) {
        uint8_t c = read_char_key(s);
        if (c == 'Y' || c == 'y') return 1;
        if (c == 'N' || c == 'n') return 0;
    }
}

void DtH_fold(int digits[10], uint8_t bytes[4]) {
    int* d = digits;
    // Fold the decimal positions into hexadecimal ones, pair by pair from the top.
    for (int k = 9; k >= 1; --k) {
        for (int j = 9; j >= 10 - k; --j) {
            int v = d[j] * 10 + d[j - 1];
            d[j] = v / 16;
            d[j - 1] = v % 16;
        }
    }
    for (int b = 0; b < 4; ++b) bytes[b] = static_cast<uint8_t>((d[2 * b + 1] * 16 + d[2 * b]) & 0xFF);
}

void DtH(Station& s, int digits[10]) {
    uint8_t bytes[4];
    DtH_fold(digits, bytes);
    for (int b = 0; b < 4; ++b) {
        s.data[12 + b] = bytes[b];
        s.data2[12 + b] = bytes[b];
    }
}

}  // namespace station

namespace station {

void Empty_OldBarcode(Station& s) { s.OldBarcode[0] = '\0'; }

}  // namespace station
