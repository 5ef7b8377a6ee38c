// The EDID 2.0 build's set/box label check for buyer ZEL: after a good read the operator scans
// the other kind of ZEL label, whose code and number must be the ones the monitor carries.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/param2.h"
#include "platform/keyboard.h"
#include "serial_no/barcode2.h"
#include "station/video.h"

namespace station {

namespace {

constexpr int kColumn = 19;  // column 20
constexpr int kNumberLength = 5;

// The serial string read back: bytes 0x28 up to the first line feed, 0x37 at the most.
std::string read_back_serial(const Station& s) {
    std::string t;
    for (int k = 0x28; k <= 0x37 && s.data1[k] != 0x0A; ++k) t.push_back(static_cast<char>(s.data1[k] & 0xFF));
    return t;
}

// A refusal on rows 9 to 12 (a three-line one blanks row 12, the prompt that stood there).
void lines(Station& s, const char* r9, const char* r10, const char* r11, const char* r12 = nullptr) {
    WriteString(s, kColumn, 8, r9, 0x47);
    WriteString(s, kColumn, 9, r10, 0x47);
    WriteString(s, kColumn, 10, r11, 0x47);
    if (r12) WriteString(s, kColumn, 11, r12, 0x47);
    else WriteString(s, kColumn, 11, "                                     ", 0x07);
}

bool label_has(const Station& s, int n, int at, const char* text) {
    for (int k = 0; text[k]; ++k)
        if (at + k >= n || s.barcode[at + k] != static_cast<unsigned char>(text[k])) return false;
    return true;
}

// The ZEL serial string is the two-letter code and the five-digit number, with the hyphen of
// the set label when a set label was written ("55-12345") and without it after a box label
// ("5512345"). A box label carries its code at 9-10 and its number from 11, a set label its
// code at 0-1 and its number from 3.
bool same_serial(const Station& s, int n, bool box, const std::string& serial) {
    const int code_at = box ? 9 : 0, number_at = box ? 11 : 3;
    const size_t serial_number_at = serial.size() > 2 && serial[2] == '-' ? 3 : 2;
    if (serial.size() < serial_number_at + kNumberLength || n < number_at + kNumberLength) return false;
    if (s.barcode[code_at] != static_cast<unsigned char>(serial[0]) ||
        s.barcode[code_at + 1] != static_cast<unsigned char>(serial[1]))
        return false;
    for (int k = 0; k < kNumberLength; ++k)
        if (s.barcode[number_at + k] != static_cast<unsigned char>(serial[serial_number_at + k])) return false;
    return true;
}

}  // namespace

int ZEL_mismatch_check_edid2(Station& s) {
    const std::string serial = read_back_serial(s);
    const bool want_box = s.What_label == 2;  // a set label was scanned first
    clrscr(s);
    WriteString(s, kColumn, 8, "        DDC datas : OK....!          ", 0x20);
    char row[80];
    std::snprintf(row, sizeof row, "                 serial no. = %s  ", serial.c_str());
    WriteString(s, kColumn, 9, row, 0x20);
    WriteString(s, kColumn, 11, want_box ? " Mismatch check : Read BOX LABEL...! " : " Mismatch check : Read SET LABEL...! ",
                0x20);
    for (int reading = 1;; ++reading) {
        WriteString(s, 55, 23, "BARCODE", 0x70);
        bool too_long = false;
        const int n = Read_Label_edid2(s, too_long);
        const bool box = n >= 2 && s.barcode[1] == 'S';
        if (box != want_box) {
            lines(s, "        !!!   E R R O R   !!!        ", " Mismatch checking... :              ",
                  want_box ? "        Retry read BOX label...!     " : "        Retry read SET label...!     ");
        } else if ((box && n >= 11 && n <= 15) || (!box && n >= 3 && n <= 7)) {
            lines(s, "    ! ! !  . . E R R O R . . ! ! ! ", " Checking Barcode LABEL.......!    ",
                  " Mismatch checking....!  Retry...! ");
        } else if (too_long || !(box ? label_has(s, n, 0, "1S") && label_has(s, n, 9, "55")
                                     : label_has(s, n, 0, "55-")) ||
                   !same_serial(s, n, box, serial)) {
            std::snprintf(row, sizeof row, " DDC data(serial no.) = %s        ", serial.c_str());
            lines(s, "    ! ! !  . . E R R O R . . ! ! !   ", row, " Mismatch checking :     Retry...!   ",
                  "      Checking ZEL-Model OR Barcode! ");
        } else {
            return 1;
        }
        if (reading < 4) continue;
        ERROR_edid2(s);
        WriteString(s, kColumn, 19, "       Mismatch checked...!!!        ", 0x47);
        WriteString(s, kColumn, 20, want_box ? " BOX label check ..!                 " : " SET label check...!                 ",
                    0x47);
        WriteString(s, kColumn, 21, " Any key to continue.                ", 0x47);
        WriteString(s, 55, 23, "BARCODE", 0x70);
        bioskey_read(s);
        return -1;
    }
}

}  // namespace station
