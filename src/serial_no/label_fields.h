#pragma once
// What the buyer rules share: the label read by position, the date codes, the serial-number
// fields of both EDID buffers, the refusal messages, the buyer rows by name, and what the
// releases' rules differ in. Used inside serial_no only.
#include "serial_no/buyer_table.h"
#include "station/station.h"

namespace station::labels {

// The label as scanned (upper case, one character code per position). A position outside
// the label reads as 0, which no date or text comparison takes for a character, so no rule
// ever looks past the characters that were scanned.
struct Label {
    const int* c;
    int n;
    int operator[](int k) const { return k >= 0 && k < n ? c[k] : 0; }
    bool is_digit(int k) const { return (*this)[k] >= '0' && (*this)[k] <= '9'; }
    bool is_letter(int k) const { return (*this)[k] >= 'A' && (*this)[k] <= 'Z'; }
    bool digits(int a, int b) const;  // every position a..b holds a digit
    // Digit arithmetic on the character codes, as the labels' dates are read: a letter in a
    // digit position counts its code minus "0".
    int digit(int k) const { return (*this)[k] - '0'; }
    int number2(int a) const { return digit(a) * 10 + digit(a + 1); }  // positions a, a+1
};
inline Label label_of(const Station& s, int n) { return Label{s.barcode, n < kLabelMax ? n : kLabelMax}; }

// --- the date codes against the production date of the loaded EDID ---
int edid_week(const Station& s);  // byte 16
int edid_year(const Station& s);  // byte 17, year - 1990
bool year_digit_ok(const Station& s, const Label& L, int k);     // last digit of the year
bool week_ok(const Station& s, const Label& L, int a);           // two digits a, a+1
bool two_digit_year_ok(const Station& s, const Label& L, int a);  // year mod 100 in a, a+1
char month_code(const Station& s);      // "123456789ABC" by Dmonth; 0 outside the months
char year_code(const Station& s);       // "YABCDFGHJKNRTWX" by byte 17 mod 15
char yab_month_letter(const Station& s);  // "JFMAYELGPCNR" by Dmonth; 0 outside
extern const char kYabForbidden[];      // letters a YAB label may not carry at position 10

// --- the serial-number fields, written to data and data2 alike ---
void put(Station& s, int k, int value);  // kept to 8 bits
// Bytes 12 to 15 from four label characters, byte 12 first.
void put_chars(Station& s, const Label& L, int b12, int b13, int b14, int b15);
// Positions a..b read as decimal digits (at most nine), as a 32-bit number into bytes 12-15.
void put_number(Station& s, const Label& L, int a, int b);

// The serial-number descriptor of the loaded EDID: the first display descriptor tagged 0xFF.
// Its text is written label piece by label piece, then ended.
class SerialText {
public:
    explicit SerialText(Station& s);
    int number() const { return number_; }  // 1 to 4; 0: the EDID has none (nothing is written)
    SerialText& at(int byte) { pos_ = byte; return *this; }  // descriptor byte to go on at
    SerialText& chars(const Label& L, int a, int b);         // positions a..b
    // Line feed behind the text when it fits, blanks up to byte 17.
    void end_with_lf() { end(true); }
    void end_with_blanks() { end(false); }

private:
    void end(bool lf);
    void set(int byte, int value);
    Station& s_;
    int number_ = 0;
    int pos_ = 5;
};
int serial_descriptor(const Station& s);  // 1 to 4, 0 when none
int descriptor_base(int number);           // EDID byte of descriptor 1 to 4

// --- refusals: the error box with the message, then the pause (or none) and 0 ---
namespace msg {
inline constexpr char LABEL[] = "  ....... Checking Barcode LABEL .......!!!!   ";
inline constexpr char YEAR_WEEK[] = "  .......... YEAR / WEEK CHECK   .......!!!!   ";
inline constexpr char YEAR_MONTH[] = "  .......... YEAR / MONTH CHECK  .......!!!!   ";
inline constexpr char YEAR_OR_WEEK[] = "  .......... YEAR or Week Check .......!!!!   ";
inline constexpr char YEAR_OR_MONTH[] = "  .......... YEAR or Month Check .......!!!!   ";
inline constexpr char TENTH_DIGIT[] = "  ......... Barcode 10th digi. Error....!!!!   ";
inline constexpr char OLD_NEW[] = "  ... Checking Barcode LABEL(OLD/NEW)...!!!!   ";
inline constexpr char ELEVENTH_DIGIT[] = "  .. Checking Barcode: 11 digit was Wrong ..!! ";
inline constexpr char YEAR[] = "  .............. YEAR CHECK  ...........!!!!   ";
inline constexpr char MONTH[] = "  .............  MONTH CHECK  ..........!!!!   ";
inline constexpr char NEW_ARVELO_TENTH_DIGIT[] = "  ....... Barcode 10th digi. Error......!!!!   ";
// A colour-data model takes only the label that runs its colour step.
inline constexpr char COLOUR_MODEL_LABEL[] = " .. Colour-data model: its 12-character label only !! ";
}  // namespace msg
int refuse(Station& s, const char* message);          // error box, pause until the reset (if the
                                                      // release pauses)
int refuse_at_once(Station& s, const char* message);  // error box only
// The error box with the first n characters of the label shown at column 30, row 19, then the
// pause (if the release pauses) and 0.
int refuse_showing_label(Station& s, const char* message, int n);

// --- buyers by name, so that both tables' numbering give the same rules ---
Buyer buyer(const Station& s);                 // the buyer of WhatModel
bool is_buyer(const Station& s, Buyer b);
void set_buyer(Station& s, Buyer b);           // WhatModel = the program's row of b
// A label that another rule read: on success the buyer index becomes b.
int handed_over(Station& s, int result, Buyer b);

// --- what the releases' label rules differ in (one switch point: release_rules) ---
struct ReleaseRules {
    bool analysers;             // the buyer analysers of this file serve the program
    bool sn_flag_skips_all;     // flag_SN 0 skips the check and the analysis for every buyer
    Buyer sn_flag_buyer;        // otherwise only this buyer is finished without analysis
    bool arvelo_hands_to_jx;    // 10- and 11-character labels at an ARVELO station go to JX
    bool jx_s_prefix;           // JX labels of 11 characters led by "S"
    bool jx_new_form;           // JX labels with two letters in the running number
    const char* jx_countries;   // JX country codes, two letters each
    bool zel_without_hyphen;    // the 7-character ZEL set label and the OLD/NEW refusal
    bool sequence_rules = true;     // labels are compared with the last good monitor's
    bool refusal_pauses = true;     // a refusal waits for the reset (else it returns at once)
    // New ARVELO's own refusal text (shown by it, the ARVELO rule then refuses without a text
    // of its own); nullptr: the ARVELO rule shows the 10th-digit refusal.
    const char* new_arvelo_refusal = nullptr;
    bool colour_refusal_restores = true;  // a refused colour step gives data back its bytes
    char bron_fifth_last = 'N';     // the fifth character of a 12-character BRON label: A to this
    bool orbanex_digits = false;    // the running number L[9..13] of an ORBANEX label in digits
    bool poldare_digits = false;    // L[8..12] of a POLDARE label in digits
    bool yab_digits = false;        // L[11..13] of a YAB label in digits
    bool wintar_checked = true;     // a 12-character WINTAR label starts with "M", and the label
                                    // gives bytes 12-15 and nSerialIndex
    const char* merax_date_refusal = msg::YEAR_OR_WEEK;
};
const ReleaseRules& release_rules(const Station& s);

}  // namespace station::labels
