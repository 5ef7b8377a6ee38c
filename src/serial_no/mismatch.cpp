#include "serial_no/mismatch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/param.h"
#include "platform/keyboard.h"
#include "pqs/serial.h"
#include "serial_no/label_fields.h"
#include "station/record.h"
#include "station/video.h"
#include "viewer/decoding.h"

namespace station {

using namespace labels;

namespace {

constexpr char kMismatch[] = " .............  Mismatch checked  ..........!! ";
constexpr int kRetries = 3;  // wrong readings that get another try

bool is_enter(uint16_t w) { return w == platform::keys::Enter || w == 0xE00D; }

// One reading of the second label into barcode, up to Enter, each key word cut to its low
// byte and passed through upper(). A key that carries no character (F1, an arrow) is no part
// of the label: it is dropped, so that no NUL can end the reading early. The buffer holds 30
// characters: a longer reading keeps its first 30 and the rest of it, up to its Enter, is read
// and dropped, so that none of it is taken for the next reading. Returns the number of
// characters kept.
template <typename Upper> int read_second_label(Station& s, Upper upper) {
    WriteString(s, 56, 24, "BARCODE", 0x70);
    int n = 0;
    for (;;) {
        const uint16_t w = bioskey_read(s);
        if (is_enter(w)) break;
        if (n < kLabelMax && platform::keys::is_character(w)) s.barcode[n++] = upper(w & 0xFF);
    }
    std::string label;
    for (int k = 0; k < n; ++k) label.push_back(static_cast<char>(s.barcode[k]));
    Record_Box_Label(s, label);
    return n;
}

void retry_line(Station& s) {
    WriteString(s, 20, 23, " Mismatch checking....!  Retry...! ", 0x07);
    Clr_buffer(s);
}

int upper_letters(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// What the production and QC builds' checks differ in.
struct Form {
    const char* zel_first_row;  // row 9 of the ZEL check
    bool any_key;               // the final refusal waits for any key (the QC build has no reset)
};
constexpr Form kProduction = {" DDC data  : Writing OK...! ", false};
constexpr Form kQc = {" DDC data  : OK....!        ", true};

int final_refusal(Station& s, const Form& f) {
    if (!f.any_key) return Mismatch_Error_Message(s);
    ERROR(s, kMismatch);
    WriteString(s, 20, 23, " Any(Reset) key to continue.", 0x07);
    bioskey_read(s);
    return -1;
}

// What the checks against a reference label differ in.
struct Against {
    const char* first_row;      // row 9
    const char* serial_row;     // row 10, with the reference
    int length;                 // a reading of another length is not the buyer's label; 0: any
    const char* checking_row;   // row 22 after a wrong label
};

// The second label compared with reference, character for character after conversion to upper
// case; it overwrites barbuff.
int compare_with(Station& s, const char* reference, const Against& a, const Form& f) {
    clrscr(s);
    char line[96];
    WriteString(s, 20, 9, a.first_row, 0x20);
    std::snprintf(line, sizeof line, a.serial_row, reference);
    WriteString(s, 20, 10, line, 0x20);
    WriteString(s, 20, 11, std::string(33, ' ').c_str(), 0x20);
    WriteString(s, 20, 12, " MISMATCH CHECK : Read LABEL !!! ", 0x20);
    std::memset(s.barcode, 0, sizeof s.barcode);
    for (int attempts = 0;; ++attempts) {
        const int n = read_second_label(s, upper_letters);
        for (int k = 0; k < n; ++k) s.barbuff[k] = static_cast<char>(s.barcode[k]);
        s.barbuff[n] = '\0';
        if (a.length && n != a.length) {
            WARNING(s, "  Mismatch checked : No format of Arvelo S/No.  ");
            WriteString(s, 20, 21, "  Retry : Read label ...!!! ", 0x47);
        } else if (static_cast<size_t>(n) == std::strlen(reference) && std::memcmp(s.barbuff, reference, n) == 0) {
            return 1;
        } else {
            WARNING(s, kMismatch);
            std::snprintf(line, sizeof line, "Set S/No : Barcode = %s : %s", reference, s.barbuff);
            WriteString(s, 15, 21, line, 0x47);
            WriteString(s, 15, 22, a.checking_row, 0x47);
        }
        if (attempts >= kRetries) return final_refusal(s, f);
        retry_line(s);
    }
}

// No label was taken for this monitor (a model without serial numbers, whose label is not
// read, or a cycle the right button started): there is nothing the second label could be
// compared with, and an empty reference must never let an empty reading pass. The check does
// not apply; the label prompt empties barbuff before every reading.
bool no_label_taken(const Station& s) { return s.barbuff[0] == '\0'; }

int else_buyer_check(Station& s, const Form& f) {
    if (s.MISMATCH_CHECK != 1 || no_label_taken(s)) return 1;
    char reference[kLabelMax + 1];
    std::memcpy(reference, s.barbuff, sizeof reference);
    reference[kLabelMax] = '\0';
    return compare_with(s, reference,
                        {" DDC data   : Writing OK...!!!   ", " Serial no. :   %s    ", 0, " Checking Barcode? and retry ... "},
                        f);
}

int zel_check(Station& s, const Form& f) {
    if (s.MISMATCH_CHECK != 1) return 1;
    // Without a ZEL label analysed since start-up there is no descriptor to compare with:
    // the second label is then checked against the first, as for every other buyer.
    if (s.nSerialIndex < 1 || s.nSerialIndex > 4) return else_buyer_check(s, f);

    const bool without_hyphen = release_rules(s).zel_without_hyphen && s.ZEL_label == 2;
    const int16_t* R = s.data1 + descriptor_base(s.nSerialIndex);
    const bool after_set = s.What_label == 2;  // the second label must be the other kind
    // The read-back serial text: the code and the number, 7 or 8 characters by the format.
    std::string serial;
    for (int k = 5; k <= (without_hyphen ? 11 : 12); ++k) {
        const char c = static_cast<char>(R[k] & 0xFF);
        serial.push_back(c ? c : ' ');
    }
    const std::string serial_line =
        without_hyphen ? "   Serial no. :  " + serial + "    " : "   Serial no. :  " + serial + "   ";

    clrscr(s);
    WriteString(s, 20, 9, f.zel_first_row, 0x20);
    WriteString(s, 20, 10, serial_line.c_str(), 0x20);
    WriteString(s, 20, 11, std::string(28, ' ').c_str(), 0x20);
    if (after_set) WriteString(s, 20, 12, "      Read BOX LABEL ...!!! ", 0x20);
    else WriteString(s, 20, 13, "      Read SET LABEL ...!!! ", 0x20);
    std::memset(s.barcode, 0, sizeof s.barcode);

    auto wrong_label = [&] {
        WARNING(s, kMismatch);
        WriteString(s, 20, 21, serial_line.c_str(), 0x47);
        WriteString(s, 20, 22, " Checking ZEL Barcode ? !!! ", 0x47);
    };
    for (int attempts = 0;; ++attempts) {
        const int n = read_second_label(s, [](int c) { return c >= 'a' ? c - 32 : c; });
        const Label L = label_of(s, n);
        if (after_set ? n < 15 : n >= 10) {
            WARNING(s, kMismatch);
            WriteString(s, 20, 21, after_set ? "      Read BOX label ...!!! " : "      Read SET label ...!!! ", 0x47);
        } else if (after_set ? (L[0] != '1' || L[1] != 'S')
                             : (without_hyphen ? n != 7 : L[2] != '-')) {
            wrong_label();
        } else {
            const int16_t* written = s.data + descriptor_base(s.nSerialIndex);
            if (!is_serial_number_descriptor(written)) return 1;
            const int code = after_set ? 9 : 0;
            const int p = after_set ? 11 : (without_hyphen ? 2 : 3);
            const int first = without_hyphen ? 7 : 8;  // the number's first text byte
            bool same = L[code] == (R[5] & 0xFF) && L[code + 1] == (R[6] & 0xFF);
            for (int i = 0; i < 5 && same; ++i) same = L[p + i] == (R[first + i] & 0xFF);
            if (same) return 1;
            wrong_label();
        }
        if (attempts >= kRetries) return final_refusal(s, f);
        retry_line(s);
    }
}

}  // namespace

int ElseBuyer_mismatch_check(Station& s) { return else_buyer_check(s, kProduction); }
int ZEL_mismatch_check(Station& s) { return zel_check(s, kProduction); }
int ZEL_mismatch_check_qc(Station& s) { return zel_check(s, kQc); }

int ARVELO_mismatch_check(Station& s) {
    if (s.MISMATCH_CHECK != 1) return 1;
    // The reference: the label scanned before when the descriptors carry colour data (no label
    // text was written), else the serial text read back from the monitor. Without a descriptor
    // that took the text there is nothing read back to compare with: the label scanned before.
    char reference[kLabelMax + 1] = {};
    if (s.flag_CMS || s.nSerialIndex < 1 || s.nSerialIndex > 4) {
        if (no_label_taken(s)) return 1;
        std::memcpy(reference, s.barbuff, kLabelMax);
    } else {
        const int16_t* R = s.data1 + descriptor_base(s.nSerialIndex);
        for (int k = 0; k < 13; ++k) {
            const char c = static_cast<char>(R[5 + k] & 0xFF);
            if (c == 0x0A) break;
            reference[k] = c;
        }
    }
    return compare_with(s, reference,
                        {" DDC  data      : OK....!        ", " Serial no. :  %s      ", 12, " Checking ARVELO Barcode ? !!! "},
                        kQc);
}

int Mismatch_Error_Message(Station& s) {
    ERROR(s, kMismatch);
    WriteString(s, 20, 23, " Any(Reset) key to continue.", 0x07);
    while (InSignal_Reset(s, 0) == 0) {
    }
    return -1;
}

}  // namespace station
