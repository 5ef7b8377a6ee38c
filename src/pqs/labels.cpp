// Labels for the PQS host scanned while the station waits for the jig, the PQS data box, the
// PO range check and the report of a good monitor.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/param.h"
#include "platform/keyboard.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "serial_no/buyer_table.h"
#include "station/record.h"
#include "station/video.h"
#include "viewer/decoding.h"

namespace station {

namespace {

constexpr int kPqsLabelMax = 30;

bool capital(char c) { return c >= 'A' && c <= 'Z'; }
bool is_enter(uint16_t w) { return w == platform::keys::Enter || w == 0xE00D; }

enum class LabelClass { Monitor, Query, Menu, None };

// The monitor test runs first, so it wins over the 8 to 20 character query range: "1234567A" is a
// monitor label, "12345678" a query. The length tests also guard the indexed reads.
LabelClass classify(const char* t, int L) {
    if ((L == 14 && (capital(t[8]) || t[8] == '9')) || (L > 7 && capital(t[7]))) return LabelClass::Monitor;
    if (L >= 8 && L <= 20) return LabelClass::Query;
    if (L == 1 && t[0] == '3') return LabelClass::Menu;
    return LabelClass::None;
}

// Text helpers for the set serial number: C strings taken up to their terminator.
std::string first(const char* p, size_t k) { return std::string(p, strnlen(p, k)); }
std::string cut(std::string t, size_t k) {
    if (t.size() > k) t.resize(k);
    return t;
}
// Characters a to b of t, as far as t has them.
std::string chars(const std::string& t, size_t a, size_t b) {
    if (a >= t.size()) return "";
    return t.substr(a, b - a + 1);
}

void set_text(char* into, size_t size, const std::string& t) { std::snprintf(into, size, "%s", t.c_str()); }

// The set serial number of a monitor verified for automatic operation, composed by buyer
// from the PO number, the ID serial number's text and the serial number read back (made);
// returns what the serial-number line shows.
std::string compose(Station& s, std::string& made) {
    const std::string S = first(s.szSetSerialNo, sizeof s.szSetSerialNo);
    const char* P = s.PO_Start_No;
    const char year_digit = static_cast<char>('0' + (s.data[17] & 0xFF) % 10);
    char week[8];
    std::snprintf(week, sizeof week, "%.2d", s.data[16] & 0xFF);
    // Refreshes s.szSerial as a side effect, so a branch that calls R changes the station's state
    // even if it drops the text.
    auto R = [&] {
        GetSerialNo(s);
        return first(s.szSerial, sizeof s.szSerial);
    };
    std::string shown;
    switch (buyer_of(s.build.program, s.WhatModel)) {
    case Buyer::ARVELO:
        made = s.flag_CMS ? cut(first(P, 8) + R(), 12) : S;
        shown = made;
        break;
    case Buyer::ARVELO_K: case Buyer::TIBRA: case Buyer::BRON_K: case Buyer::NORVILE: case Buyer::JX_Korea:
    case Buyer::ZEL_KR: case Buyer::ORBANEX: case Buyer::TELVANO: case Buyer::TFT:
        made = cut(R() + S, 14);
        shown = made;
        break;
    case Buyer::NEW_ARVEL:
        made = cut(first(P, 4) + R(), 12);
        shown = made;
        break;
    case Buyer::BRON_New:
        made = cut(first(P, 16) + R(), 20);
        shown = made;
        break;
    case Buyer::MUV: {
        const std::string r = R();
        // With r "ABC12345", year digit 4 and week 07 this makes "SA4071234", while the line shows
        // r unchanged.
        made = "S" + chars(r, 0, 0) + year_digit + week + chars(r, 3, 6);
        shown = r;
        break;
    }
    case Buyer::WINTAR:
        R();
        made = S;
        shown = S;
        break;
    case Buyer::FOSKEL:
        made = cut(first(P, 10) + R(), 18);
        shown = made;
        break;
    case Buyer::GALVORINE:
        made = cut(first(P, 6) + S, 15);
        shown = made;
        break;
    case Buyer::RUDEN:
    case Buyer::QUANDERIX:
        // A dash as the eighth character ends the PO part there, dash included; otherwise nine
        // characters are taken.
        made = first(P, P[7] != '-' ? 9 : 8) + S;
        shown = S;
        break;
    case Buyer::VEK:
        made = first(P, 9) + year_digit + week + chars(R(), 0, 5);
        shown = made;
        break;
    case Buyer::YAB:
        // The serial number is inserted after the sixth character of S; with 8 characters read
        // back and 11 in S, the cut to 15 leaves one of the last five.
        made = cut(chars(S, 0, 5) + R() + chars(S, 6, 10), 15);
        shown = made;
        break;
    default:
        made = S;
        shown = S;
        break;
    }
    return shown;
}

// Replaces szSetSerialNo, which compose also reads as its input, so it must run once per monitor:
// a second call would build on the composed text and, for some buyers, add the prefix again.
std::string compose_set_serial(Station& s) {
    std::string made;
    const std::string shown = compose(s, made);
    // The buffer holds a label's 30 characters; a longer composition keeps its first 30 (and
    // does not fit a frame: PQS_Report_Fits keeps such a monitor from its OK).
    set_text(s.szSetSerialNo, sizeof s.szSetSerialNo, made);
    return shown;
}

bool fits_frame(const std::string& t) { return t.size() <= static_cast<size_t>(kPqsTextMax); }

void po_range_warning(Station& s, int result) {
    WARNING(s, result == -1 ? "!!! Check SERIAL NO : PO Over .." : "!!! Check SERIAL NO : PO Under..");
    char line[96];
    std::snprintf(line, sizeof line, "PO_START(%s) END(%s)", s.PO_Start_No, s.PO_End_No);
    WriteString(s, 17, 18, line, 0x74);
    std::snprintf(line, sizeof line, "Compare 'Label Rating S/N' and %s", s.szSetSerialNo);
    WriteString(s, 17, 19, line, 0x74);
    gotoxy(s, 18, 21);
    cputs(s, "A check ? (press 'Y' key) ");
    for (;;) {
        const uint8_t c = static_cast<uint8_t>(bioskey_read(s) & 0xFF);
        if (c == 'y' || c == 'Y') break;
    }
}

}  // namespace

int Enable_PQS_MODEL(Station& s) {
    if (!s.build.has_pqs_link || s.Use_PQS_Count == 0) return 0;
    if (s.build.pqs_labels_need_serial && s.flag_SN == 0) return 0;
    switch (buyer_of(s.build.program, s.WhatModel)) {
    case Buyer::BASIC:
    case Buyer::PELTRA:
    case Buyer::NUL:
    case Buyer::None: return 0;
    default: return 1;
    }
}

// Reads keys until Enter or the 30th character, upper-cases the text, then lets its class and
// send_command decide. Result 2 means the text was handed to PQS_Token_Process, whatever the host
// answered.
int GetBarcode_PQSLabel(Station& s, int id, char* scan_data, int send_command) {
    std::memset(scan_data, 0, kPqsLabelMax + 1);
    int L = 0;
    while (L < kPqsLabelMax) {
        const uint16_t w = bioskey_read(s);
        const char c = static_cast<char>(w & 0xFF);
        // Stored before it is judged: unless L advances, the next key or the final terminator
        // overwrites it.
        scan_data[L] = c;
        if (is_enter(w)) break;
        if (File_Or_Week_Key(s, w)) return 3;
        // The unsigned compare lets bytes from 0x80 up count as text; space, '.' and '/' lie below
        // 0x30 and are dropped.
        if (static_cast<unsigned char>(c) >= 0x30 || c == '-') {
            ++L;
        } else if (c == 0x08 && L > 0) {
            scan_data[L] = 0;
            --L;
        }
    }
    scan_data[L] = 0;
    // Must come before classify, whose letter tests know capitals only, as does the 'H' test
    // below.
    for (int i = 0; i < L; ++i)
        if (scan_data[i] >= 'a' && scan_data[i] <= 'z') scan_data[i] = static_cast<char>(scan_data[i] - 32);

    switch (classify(scan_data, L)) {
    case LabelClass::Monitor:
        if (send_command == 1) {
            if (s.work_method == 0 || scan_data[4] == 'H') return 4;
            PQS_Token_Process(s, id, scan_data, 0);
            return 2;
        }
        if (scan_data[4] == 'H') return 4;
        // The monitor's PQS label goes to the host with its report: one that no frame holds
        // is refused now, before the cycle, and the box says why.
        if (L > kPqsTextMax) {
            Show_Too_Long_For_PQS(s, scan_data);
            return 4;
        }
        return 1;
    case LabelClass::Query:
        if (send_command != 1) return -1;
        if (L >= 10) {
            if (s.work_method == 0) return 4;
            PQS_Token_Process(s, id, scan_data, 1);
            return 2;
        }
        // With 8 or 9 characters, a leading capital or a dash in third place makes a kind 1 query;
        // others, such as "12345678", go as kind 2, whose second reply fills the PO range.
        PQS_Token_Process(s, id, scan_data, (capital(scan_data[0]) || scan_data[2] == '-') ? 1 : 2);
        return 2;
    case LabelClass::Menu:
        s.key = 0;
        return 3;
    case LabelClass::None: break;
    }
    return -1;
}

void PQS_Data_Display(Station& s) {
    if (Enable_PQS_MODEL(s) != 1) return;
    gotoxy(s, 68, 18);
    cprintf(s, "[%.3d/%.3d]", s.Token, s.Buff_Token);

    // Code page 437 double lines.
    const bool wide = std::strlen(s.Dis_Buff1) > 16;
    // Both widths end at column 79: 58 plus 22 characters, or 62 plus 18.
    const int left = wide ? 59 : 63;
    const std::string rule(wide ? 20 : 16, '\xCD');
    const std::string space(rule.size(), ' ');
    const char* title = wide ? "\xBA  PQS DATA DISPLAY  \xBA" : "\xBAPQS DATA DISPLAY\xBA";
    const std::string rows[6] = {"\xC9" + rule + "\xBB", title, "\xCC" + rule + "\xB9",
                                 "\xBA" + space + "\xBA", "\xBA" + space + "\xBA", "\xC8" + rule + "\xBC"};
    for (int i = 0; i < 6; ++i) WriteString(s, left - 1, 18 + i, rows[i].c_str(), 0x07);

    const int attr = (s.PQS_ResultOk == 1 && std::strncmp(s.Dis_Buff2, "OK", 2) != 0) ? 0x2E : 0x07;
    WriteString(s, left, 21, s.Dis_Buff1, attr);
    WriteString(s, left, 22, s.Dis_Buff2, attr);
}

// Compares text, not numbers, over the length of temp. With a range of A100 to A199, A150 gives 1,
// A099 gives -2 and A200 gives -1; an empty temp matches the start and gives 1.
int Check_PO_SerialNo(Station& s, const char* temp) {
    const size_t n = std::strlen(temp);
    const int start = std::strncmp(s.PO_Start_No, temp, n);
    if (start == 0) return 1;
    if (start > 0) return -2;
    if (std::strncmp(s.PO_End_No, temp, n) < 0) return -1;
    return 1;
}

// Follows the report's own path without sending: first the label, then the composed number. The JX
// fallback and the five-character limit must stay in step with PQS_Good_Report, or this answer no
// longer matches what is sent.
bool PQS_Report_Fits(Station& s, std::string& too_long) {
    too_long.clear();
    const bool auto_verify = s.work_method == 3;
    if (!(s.key == 26 || s.key == 30) || !(s.work_method == 0 || auto_verify) || !Enable_PQS_MODEL(s)) return true;
    const std::string label = first(s.PQS_Barcode, sizeof s.PQS_Barcode);
    if (!fits_frame(label)) {
        too_long = label;
        return false;
    }
    std::string made = first(s.szSetSerialNo, sizeof s.szSetSerialNo);
    if (auto_verify) {
        // As the report composes it, from a copy: the report itself composes it again.
        char serial[sizeof s.szSerial];
        std::memcpy(serial, s.szSerial, sizeof serial);
        compose(s, made);
        if (made.size() < 5 && buyer_of(s.build.program, s.WhatModel) == Buyer::JX) {
            GetSerialNo(s);
            made = "KR" + first(s.szSerial, sizeof s.szSerial);
        }
        // compose and the fallback may refill szSerial through GetSerialNo; restoring it hides
        // that from later readers of the field.
        std::memcpy(s.szSerial, serial, sizeof serial);
    }
    if (made.size() >= 5 && !fits_frame(made)) {
        too_long = made;
        return false;
    }
    return true;
}

// Sends the label as kind 0, then the set serial number as kind 1, recording each outcome. The
// number is composed before either is sent, and line is filled on both exits.
void PQS_Good_Report(Station& s, char* line, size_t size) {
    const bool auto_verify = s.work_method == 3;
    std::string shown = auto_verify ? compose_set_serial(s) : first(s.szSetSerialNo, sizeof s.szSetSerialNo);
    shown += " ";

    // The ring is delivered oldest first, so this is the result of the last exchange tried; 6 and
    // 98 mean that the host took the frame.
    const int first_sent = PQS_Token_Process(s, s.MY_ID, s.PQS_Barcode, 0);
    Record_Pqs(s, first_sent == 6 || first_sent == 98);

    // A number this short is not reported, except for JX in automatic operation, which gets "KR"
    // and the serial number read back instead.
    if (std::strlen(s.szSetSerialNo) < 5) {
        if (!(auto_verify && buyer_of(s.build.program, s.WhatModel) == Buyer::JX)) {
            set_text(line, size, shown);
            return;
        }
        GetSerialNo(s);
        set_text(s.szSetSerialNo, sizeof s.szSetSerialNo, "KR" + first(s.szSerial, sizeof s.szSerial));
        shown += first(s.szSerial, sizeof s.szSerial);
    }

    // An out-of-range number only warns: once the operator presses Y, it is sent all the same.
    if (auto_verify && s.PO_SerialNoCheck) {
        const int r = Check_PO_SerialNo(s, s.szSetSerialNo);
        if (r < 0) po_range_warning(s, r);
    }

    const int sent = PQS_Token_Process(s, s.MY_ID, s.szSetSerialNo, 1);
    Record_Pqs(s, sent == 6 || sent == 98);
    // Emptied after sending, or a later composition would take this monitor's text as its input.
    s.szSetSerialNo[0] = 0;
    set_text(line, size, shown);
}

}  // namespace station
