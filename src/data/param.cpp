// The station's frame screens: the two title rows, the main EDID screen and its refresh, the
// three result pictures and the end-of-cycle screen. Field values come from the decoder.
#include "data/param.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "link/iic_com.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "serial_no/buyer_table.h"
#include "station/record.h"
#include "station/video.h"
#include "viewer/decoding.h"

namespace station {

namespace {

constexpr int kWidth = platform::TextScreen::kCols;

// Text padded with blanks (or cut) to the full width of a row.
std::string full_row(const char* text) {
    // Resizing does both jobs: a short text gains trailing blanks that overwrite whatever the row
    // held before, and a long one loses its tail instead of running into the next row.
    std::string r(text);
    r.resize(kWidth, ' ');
    return r;
}

// --- title rows ---

int store_column(const Station& s) {
    // The flags are tested against both 0xA0 and 0xAF, so a value that is neither counts as
    // neither kept nor absent. EEPROM 0xA0 with MCU 0xAF gives column 1, but EEPROM 0xA0 with MCU
    // 0x00 falls through to column 3, as does 0xAF in both.
    bool e = s.EepromSave_FG == 0xA0, m = s.McuSave_FG == 0xA0;
    bool e_off = s.EepromSave_FG == 0xAF, m_off = s.McuSave_FG == 0xAF;
    if (e && m) return 0;
    if (e && m_off) return 1;
    if (e_off && m) return 2;
    return 3;
}

// Mode texts by work_method (rows) and storage (columns: both, EEPROM alone, MCU alone, other).
// The video-card mode verifies the EEPROM only: the other columns have no text.
const char* const kStamperModes[4][4] = {
    {"[AUTO]VERIFY EEPROM & MCU FOR DDC PROGRAM", "[AUTO] VERIFY EEPROM FOR DDC PROGRAM",
     "[AUTO] VERIFY MCU FOR DDC PROGRAM", "[AUTO] VERIFY DDC PROGRAM"},
    {"[AUTO]WRITE EEPROM & MCU FOR DDC PROGRAM", "[AUTO] WRITE EEPROM FOR DDC PROGRAM",
     "[AUTO] WRITE MCU FOR DDC PROGRAM", "[AUTO] WRITE DDC PROGRAM"},
    {"", "[AUTO]DDC1/2B VERIFY EEPROM FOR DDC PROGRAM", "", ""},
    {"[AUTO] VERIFY EEPROM & MCU FOR DDC PROGRAM", "[AUTO] VERIFY EEPROM FOR DDC PROGRAM",
     "[AUTO] VERIFY MCU FOR DDC PROGRAM", "[AUTO] VERIFY DDC PROGRAM"},
};

// Indexed exactly like kStamperModes, so rows and columns must stay in the same order in both
// tables. Here the video-card row has a text in every column.
const char* const kQcModes[4][4] = {
    {" VERIFY EEPROM & MCU FOR DDC PROGRAM", " VERIFY EEPROM FOR DDC PROGRAM", " VERIFY MCU FOR DDC PROGRAM",
     " VERIFY DDC PROGRAM"},
    {" WRITE EEPROM & MCU FOR DDC PROGRAM", "  WRITE EEPROM FOR DDC PROGRAM", "  WRITE MCU FOR DDC PROGRAM",
     "  WRITE DDC PROGRAM"},
    {" DDC1/2B VERIFY EEPROM & MCU PROGRAM", " DDC1/2B VERIFY EEPROM FOR DDC PROGRAM",
     " DDC1/2B VERIFY MCU FOR DDC PROGRAM", "  DDC1/2B VERIFY DDC PROGRAM"},
    {" [Q] VERIFY EEPROM & MCU FOR DDC PROGRAM", " [Q] VERIFY EEPROM FOR DDC PROGRAM",
     " [Q] VERIFY MCU FOR DDC PROGRAM", " [Q] VERIFY DDC PROGRAM"},
};

// What the programs' title rows and good-result screens differ in (one switch point:
// screen_rules).
struct ScreenRules {
    // Points at a table's first row of four texts, so it is indexed [work_method][store_column]
    // and every table needs that same shape.
    const char* const (*modes)[4];  // mode texts by work_method and storage
    const char* morvat_mark;        // appended to the file name for the 3.0 s read-back wait
    bool pqs_box;                   // the PQS data box outside write mode
    int mismatch_mode;              // the mode whose title marks the label mismatch check
    const char* mismatch_row;
    bool right_button_hint;
    bool short_ok;                  // the QC build's good result (OK_qc)
};

// The rule sets are static, so the returned reference stays valid after the call. Program values
// without a return of their own leave the switch and get k445, which is also what a newly added
// program would get until it has its own case.
const ScreenRules& screen_rules(const Station& s) {
    static constexpr ScreenRules k445 = {kStamperModes, "", true, 1,
                                         "Buyer: %s(Chk S/N mismatch) [DATA FILE: %s]", false, false};
    static constexpr ScreenRules k440 = {kStamperModes, " (MV)", true, 1,
                                         "Buyer: %s(Chk S/N mismatch) [DATA FILE: %s]", false, false};
    // The QC build marks the mismatch check when only reading (it checks there).
    static constexpr ScreenRules kQc = {kQcModes, " (MV: 3.0sec)", false, 0,
                                        "Buyer: %s(Check S/N mismatch) [DATA FILE: %s]", true, true};
    switch (s.build.program) {
    case Program::Stamp440: return k440;
    case Program::QcStamp: return kQc;
    case Program::Stamper:
    case Program::Stamper2: break;
    }
    return k445;
}

const char* mode_text(const Station& s) {
    // work_method is checked before it indexes the four-row table. Outside 0 to 3 the title row is
    // still drawn, just without a mode text.
    if (s.work_method < 0 || s.work_method > 3) return "";
    return screen_rules(s).modes[s.work_method][store_column(s)];
}

// The QC build's hint that the right mouse button starts a cycle.
void right_button_hint(Station& s) {
    // The hint and its eraser are both 11 characters at the same place, so hiding it removes an
    // earlier one completely. Modes 0 and 1 return early and leave the row alone when neither
    // store is in use; mode 3 writes the blanks in that case.
    bool kept = s.EepromSave_FG == 0xA0 || s.McuSave_FG == 0xA0;
    bool not_f3 = s.key != 33;
    int row = 24;
    bool show;
    switch (s.work_method) {
    case 0:
    case 1:
        if (!kept) return;
        show = (buyer_of(s.build.program, s.WhatModel) == Buyer::BASIC && not_f3) || s.flag_SN == 0;
        break;
    case 3: show = kept && not_f3; break;
    // Row 25 is the function-key row that Display_main fills. With the single-port labels the hint
    // exactly covers BARCODE[F3], which starts at the same column and is also 11 characters long.
    case 2: show = true; row = 25; break;
    default: return;
    }
    if (show)
        WriteString(s, 19, row - 1, " Right Btn ", 0x74);
    else
        WriteString(s, 19, row - 1, "           ", 0x07);
}

// --- main screen ---

struct Label { int col; const char* text; };

// Label columns and rows count from 1, as gotoxy does, while WriteString counts from 0; the
// subtraction here is the only conversion. Label {2, "Mfr"} on row 3 is therefore written at
// column 1, row 2.
void labels(Station& s, int row, const Label* l, int n, int attr) {
    for (int i = 0; i < n; ++i) WriteString(s, l[i].col - 1, row - 1, l[i].text, attr);
}

// Takes the count from the array type, so adding a label to a table needs no other change. Each
// entry must have a text, because neither overload tests for null.
template <size_t N> void labels(Station& s, int row, const Label (&l)[N], int attr) {
    labels(s, row, l, static_cast<int>(N), attr);
}

constexpr Label kRow3Id[] = {{2, "Mfr"}, {11, "Name"}, {21, "No"}, {36, "Week"}};
constexpr Label kRow5[] = {{2, "Signal"}, {41, "DPMS support"}};
constexpr Label kRow7[] = {{2, "Gamma"}, {13, "Size(H/V)"}, {36, "Sync support"}};
constexpr Label kRow9[] = {{2, "Rx"}, {9, "Ry"}, {16, "Gx"}, {23, "Gy"}, {30, "Bx"},
                           {37, "By"}, {44, "Wx"}, {51, "Wy"}, {59, "Black Level ?"}};
// Columns count from 1, as in the other label tables. The last row has one real entry; the null
// ones only fill the array, and Display_main tests for them before drawing.
constexpr Label kEstablished[5][4] = {
    {{2, "720x400  @70Hz"}, {21, "720x400  @88Hz"}, {41, "640x480  @60Hz"}, {61, "640x480   @67Hz"}},
    {{2, "640x480  @72Hz"}, {21, "640x480  @75Hz"}, {41, "800x600  @56Hz"}, {61, "800x600   @60Hz"}},
    {{2, "800x600  @72Hz"}, {21, "800x600  @75Hz"}, {41, "832x624  @75Hz"}, {61, "1024x768 i@87Hz"}},
    {{2, "1024x768 @60Hz"}, {21, "1024x768 @70Hz"}, {41, "1024x768 @75Hz"}, {61, "1280x1024 @75Hz"}},
    {{2, "1152x870 @75Hz"}, {0, nullptr}, {0, nullptr}, {0, nullptr}},
};
constexpr Label kKeysDual[] = {{1, "File[F5]"},   {10, "Week[F6]"},     {19, "BAR[F3]"}, {27, "Det.T[P/UP,Dn]"},
                               {42, "S/Time[Home]"}, {55, "Info[F1]"}, {64, "A/D[F8]"}, {72, "Exit[F10]"}};
constexpr Label kKeysSingle[] = {{2, "File[F5]"},       {11, "Week[F6]"},      {20, "BARCODE[F3]"},
                                 {32, "Det.T[P/UP,Dn]"}, {47, "Stand.T[Home]"}, {61, "Info[F1]"},
                                 {71, "Exit[F10]"}};

// Byte 127 (and 255) made so that each block sums to 0 modulo 256.
void cal_checksums(int16_t* buf) {
    // Both blocks are always processed, so the buffer must hold 256 entries even for a 128-byte
    // EDID. Entries are 16 bits wide, hence the mask to the low byte.
    for (int block = 0; block < 2; ++block) {
        int sum = 0;
        for (int k = 128 * block; k < 128 * block + 127; ++k) sum += buf[k] & 0xFF;
        // The outer modulo handles a sum that is already a multiple of 256. A sum of 300 leaves 44
        // and gives 212; a sum of 512 leaves 0 and would give 256, which does not fit a byte, so
        // it becomes 0.
        buf[128 * block + 127] = static_cast<int16_t>((256 - sum % 256) % 256);
    }
}

// --- result pictures ---

constexpr int kBannerRows = 12;

// The banners cell by cell: '#' is a full block in the banner's attribute, ' ' a blank.
const char* const kOkBanner[kBannerRows] = {
    "                                               ",
    "             ###            ##   ##            ",
    "            ## ##           ##  ##             ",
    "           ##   ##          ##  ##             ",
    "           ##   ##          ##  #              ",
    "           ##   ##    #     ####               ",
    "           ##   ##    #     ## ##              ",
    "           ##   ##          ##  ##             ",
    "           ##   ##          ##  ##             ",
    "            ## ##           ##  ##             ",
    "             ###            ##   ##            ",
    "                                               ",
};
const char* const kErrorBanner[kBannerRows] = {
    "                                               ",
    "    #####  #####    #####     ###    #####     ",
    "    ##     ##  ##   ##  ##   ## ##   ##  ##    ",
    "    ##     ##  ##   ##  ##  ##   ##  ##  ##    ",
    "    ##     ##  #    ##  #   ##   ##  ##  #     ",
    "    #####  ####     ####    ##   ##  ####      ",
    "    ##     ## ##    ## ##   ##   ##  ## ##     ",
    "    ##     ##  ##   ##  ##  ##   ##  ##  ##    ",
    "    ##     ##  ##   ##  ##  ##   ##  ##  ##    ",
    "    ##     ##  ##   ##  ##   ## ##   ##  ##    ",
    "    #####  ##   ##  ##   ##   ###    ##   ##   ",
    "                                               ",
};
// These rows are 48 cells wide against 47 in the other two banners. result_picture writes each row
// at its own length, so the widths need not agree, but the row count must.
const char* const kWarningBanner[kBannerRows] = {
    "                                                ",
    "  #   #   ###   ####   ##  #  ##  ##  #   ####  ",
    "  #   #  ## ##  #  ##  ##  #  ##  ##  #  ##  #  ",
    "  #   #  ## ##  #  ##  ##  #  ##  ##  #  ##     ",
    "  #   #  ## ##  #  #   # # #  ##  # # #  ##     ",
    "  # # #  #####  ###    # # #  ##  # # #  ## ### ",
    "  # # #  ## ##  # ##   # # #  ##  # # #  ##  #  ",
    "  # # #  ## ##  #  ##  # # #  ##  # # #  ##  #  ",
    "  # # #  ## ##  #  ##  #  ##  ##  #  ##  ##  #  ",
    "  #####  ## ##  #  ##  #  ##  ##  #  ##  ##  #  ",
    "  #####  ## ##  #  ##  #  ##  ##  #  ##   ###   ",
    "                                                ",
};

// The banner is taken as a reference to an array of kBannerRows, so one with a different number of
// rows does not compile. The screen is cleared first: callers must add their own lines, such as
// the serial number or the time, after this returns.
void result_picture(Station& s, const char* title, int title_attr, const char* const (&banner)[kBannerRows],
                    int banner_attr) {
    clrscr(s);
    WriteString(s, 17, 4, title, title_attr);
    for (int r = 0; r < kBannerRows; ++r) {
        std::string cells(banner[r]);
        // 0xDB is the full block of the PC character set. Any banner character other than '#'
        // comes out as a blank in the banner's attribute.
        for (char& c : cells) c = (c == '#') ? '\xDB' : ' ';
        WriteString(s, 17, 6 + r, cells.c_str(), banner_attr);
    }
    // Drawn after the clear, which would otherwise wipe the notice.
    show_record_notice(s);
}

// The serial-number text of descriptor d (a display descriptor tagged 0xFF): from its byte 5,
// up to the line feed, 13 characters at most.
std::string descriptor_serial(const int16_t* d) {
    std::string t;
    // Indexes 5 to 17 are the 13 text bytes of an 18-byte descriptor. A zero byte ends the text as
    // well as a line feed; trailing blanks before either are kept.
    for (int i = 5; i < 18; ++i) {
        char c = static_cast<char>(d[i] & 0xFF);
        if (c == '\n' || c == 0) break;
        t.push_back(c);
    }
    return t;
}


int OK_qc(Station& s, bool pulse) {
    delay(s, 500);
    OK_MSG(s, "  EDID data Write and Verify ... Good...!!!    ");
    std::string line = " SERIAL NO : ";
    for (int n = 0; n < 4; ++n) {
        const int16_t* d = s.data + 54 + 18 * n;
        if (is_serial_number_descriptor(d)) line += descriptor_serial(d) + " ";
    }
    GetSerialNo(s);
    gotoxy(s, 39, 21);
    cprintf(s, "%s", s.szSerial);
    if (s.WhatModel != 0) WriteString(s, 25, 19, line.c_str(), 0x47);
    delay(s, (s.EepromSave_FG == 0xA0 && s.McuSave_FG == 0xA0) ? 1000 : 2000);
    if (!pulse) return 1;
    // The screen has stood 1.5 to 2.5 s since the verification: the pulse goes by what the
    // monitor holds now.
    if (const int r = Stores_Still_Hold(s)) return r;
    Record_Ok(s);
    Record_Ok_Pulse(s);
    OutSignal_Ok_Error(s, 0, 1);
    return 1;
}

}  // namespace

void Display_title(Station& s) {
    char release[32];
    // The build's release text is itself the format string, so it may contain at most one
    // conversion and that one must take an int.
    std::snprintf(release, sizeof release, s.build.release, s.ModelCount - 137);
    const char* mode = mode_text(s);
    const ScreenRules& rules = screen_rules(s);
    if (rules.pqs_box && s.work_method != 1) PQS_Data_Display(s);

    char row[256];
    if (s.flag_CMS)
        std::snprintf(row, sizeof row, "CMS3:%s BY ORBANEX ELEC.Co. %s", mode, release);
    else
        std::snprintf(row, sizeof row, "%s BY ORBANEX ELEC.Co.,LTD %s", mode, release);
    WriteString(s, 0, 0, full_row(row).c_str(), 0x74);

    // A negative index is replaced before szModel and buyer_of use it. The replacement is stored
    // in the station, so later code sees it too.
    if (s.WhatModel < 0) s.WhatModel = buyer_table(s.build.program).last();
    const char* buyer = szModel(s.build.program, s.WhatModel);
    std::string file = s.analog_digital ? s.szDataFileName2 : s.szDataFileName;
    // The long read-back wait for the old MORVAT chassis is marked behind the file name.
    if (s.flag_Morvat == 2) file += rules.morvat_mark;
    // The mismatch text takes precedence over "No Serial", so a model with flag_SN 0 still shows
    // the mismatch mark in the rule set's mode. ARVELO_K is excluded and goes on to the two plain
    // forms.
    if (s.MISMATCH_CHECK == 1 && s.work_method == rules.mismatch_mode &&
        buyer_of(s.build.program, s.WhatModel) != Buyer::ARVELO_K)
        std::snprintf(row, sizeof row, rules.mismatch_row, buyer, file.c_str());
    else if (s.flag_SN == 0)
        std::snprintf(row, sizeof row, "Buyer: %s(No Serial) [DATA FILE: %s]", buyer, file.c_str());
    else
        std::snprintf(row, sizeof row, "Buyer: %s [DATA FILE: %s]", buyer, file.c_str());
    std::string r2 = row;
    if (s.nUseJigPortNo == 3) r2 += " DUAL Monitor";
    WriteString(s, 0, 1, full_row(r2.c_str()).c_str(), 0x1E);

    if (rules.right_button_hint) right_button_hint(s);
}

// Draws the fixed labels and the key row; the decoders called by Display_data fill in the values.
// Display_title has to follow, since its right-button hint can lie on the key row that is blanked
// and rewritten here.
void Display_main(Station& s) {
    labels(s, 3, kRow3Id, 0x2E);
    WriteString(s, 55, 2, "Ver/Rev", 0x20);
    labels(s, 5, kRow5, 0x20);
    labels(s, 7, kRow7, 0x20);
    labels(s, 9, kRow9, 0x20);
    WriteString(s, 1, 10, "Established timing support", 0x20);
    for (int r = 0; r < 5; ++r)
        for (const Label& l : kEstablished[r])
            if (l.text) WriteString(s, l.col - 1, 11 + r, l.text, 0x07);

    // Keeps the pointer within the four descriptors whatever tno holds: 3 gives 54 + 36 = 90, and
    // 0 or 7 falls back to the first at 54.
    int tno = (s.tno >= 1 && s.tno <= 4) ? s.tno : 1;
    WriteString(s, 1, 17, descriptor_title(s.tmp_data + 54 + 18 * (tno - 1), s.tno).c_str(), 0x20);
    WriteString(s, 20, 17, "\x1E", 0x20);
    WriteString(s, 22, 17, "\x1F", 0x20);
    WriteString(s, 26, 17, "Standard timing", 0x20);
    WriteString(s, 42, 17, "*", 0x20);
    WriteString(s, 49, 17, "Checksum", 0x70);

    // The labels leave gaps between them and the two key sets use different columns, so the row is
    // blanked first to remove remains of the other set.
    WriteString(s, 0, 24, std::string(kWidth, ' ').c_str(), 0x07);
    if (s.nUseJigPortNo == 3)
        labels(s, 25, kKeysDual, 0x74);
    else
        labels(s, 25, kKeysSingle, 0x74);
}

// Clears columns 1 to 58 of rows 19 to 23, the descriptor details; whatever stands from column 59
// on is kept.
void Erase(Station& s) {
    for (int row = 19; row <= 23; ++row) {
        gotoxy(s, 1, row);
        cprintf(s, "%58s", "");
    }
}

// Refreshes the whole main screen from one of the two data buffers. The chosen buffer is copied to
// tmp_data, which the title and checksum fields here read, so the copy must precede the drawing.
void Display_data(Station& s, int digital_data) {
    // Paging wraps round: stepping past 4 returns to 1 and stepping below 1 goes to 4. The
    // descriptor pointer further down relies on this range.
    if (s.tno >= 5) s.tno = 1;
    if (s.tno <= 0) s.tno = 4;

    cal_checksums(s.data);
    cal_checksums(s.data2);

    int16_t* shown = digital_data ? s.data2 : s.data;
    int count = digital_data ? s.max_byte2 : s.max_byte1;
    // The limits protect both the unsigned conversion and the 256-entry copy. The count is in
    // entries, each an int16_t, hence the sizeof in the copy.
    if (count < 0) count = 0;
    if (count > 256) count = 256;
    std::memcpy(s.tmp_data, shown, sizeof(int16_t) * static_cast<size_t>(count));

    // The screen is cleared only when the descriptor number is unchanged since the last refresh.
    // Paging to another descriptor draws over the existing screen, so old_tno must be updated
    // after this test, not before it.
    if (s.tno == s.old_tno) clrscr(s);
    s.old_tno = s.tno;

    Display_main(s);
    Display_title(s);
    Dco_MfrID(s);
    Dco_basic(s);
    Dco_gamma(s);
    Dco_color(s);
    Dco_etiming(s);

    const int16_t* d = s.tmp_data + 54 + 18 * (s.tno - 1);
    // Bytes 3 and 4 both zero, or a first byte of 1, mean there is nothing to decode. The area is
    // then blanked, because after paging it would still show the previous descriptor's details.
    if (((d[3] & 0xFF) == 0 && (d[4] & 0xFF) == 0) || (d[0] & 0xFF) == 1)
        Erase(s);
    else
        Dco_dtiming(s, s.tno);

    cal_checksums(s.tmp_data);
    shown[127] = s.tmp_data[127];
    shown[255] = s.tmp_data[255];

    // %X prints no leading zero, so 5 appears as "5h" and would leave part of an older "D4h"
    // behind without the blanks. Writing them moves the cursor, hence the second gotoxy.
    gotoxy(s, 59, 18);
    cputs(s, "    ");
    gotoxy(s, 59, 18);
    cprintf(s, "%Xh", s.tmp_data[127] & 0xFF);
    if (count == 256) cprintf(s, ", %Xh", s.tmp_data[255] & 0xFF);
}

void show_record_notice(Station& s) {
    if (s.record_notice.empty()) return;
    std::string row = " " + s.record_notice;
    row.resize(kWidth, ' ');
    WriteString(s, 0, 23, row.c_str(), 0x47);
}

void OK_MSG(Station& s, const char* msg_title) { result_picture(s, msg_title, 0x2E, kOkBanner, 0x27); }

// Does the full failure sequence: record, signal, then picture. Use Error_Picture for the screen
// alone, without a record or a signal to the jig.
void ERROR(Station& s, const char* msg_title) {
    Record_Ng(s, msg_title);
    delay(s, 500);
    OutSignal_Ok_Error(s, 0, 2);
    Error_Picture(s, msg_title);
    delay(s, 30);
}

void Error_Picture(Station& s, const char* msg_title) { result_picture(s, msg_title, 0x1E, kErrorBanner, 0x47); }

void WARNING(Station& s, const char* msg_title) { result_picture(s, msg_title, 0x1E, kWarningBanner, 0x2E); }

int OK(Station& s) {
    // After a write step the read-back follows: its verified result gives the jig the OK.
    const bool pulse = s.key != 27 || !s.build.readback_follows_write;
    if (screen_rules(s).short_ok) return OK_qc(s, pulse);
    if (pulse) Record_Ok(s);
    Clr_buffer(s);
    if (s.key != 27) delay(s, 100);
    if (pulse) Record_Ok_Pulse(s);
    if (pulse) OutSignal_Ok_Error(s, 0, 1);

    if (s.key == 26 || s.key == 30) {
        double elapsed = static_cast<double>(clock(s) - s.start_t) / 18.2;
        Record_Time_Shown(s, std::round(elapsed * 100) / 100);
        char time_line[64];
        std::snprintf(time_line, sizeof time_line, " The time was: %.2f sec.", elapsed);
        OK_MSG(s, s.work_method == 1 ? "  EDID data Write and Verify ... Good...!!!    "
                                     : "   ... !!! EDID data Verify ... Good...!!!     ");
        WriteString(s, 25, 21, time_line, 0x07);
        std::memcpy(s.OldBarcode, s.barbuff, sizeof s.OldBarcode);
        s.OldBarcode[sizeof s.OldBarcode - 1] = 0;

        char line[64];
        std::snprintf(line, sizeof line, " SERIAL NO : ");
        size_t head = std::strlen(line);
        if ((s.work_method == 0 || s.work_method == 3) && Enable_PQS_MODEL(s)) {
            PQS_Good_Report(s, line + head, sizeof line - head);
        } else {
            const int16_t* serial = nullptr;
            for (int n = 0; n < 4 && !serial; ++n)
                if (is_serial_number_descriptor(s.data + 54 + 18 * n)) serial = s.data + 54 + 18 * n;
            if (serial) {
                std::string t = descriptor_serial(serial);
                std::snprintf(s.szSerial, sizeof s.szSerial, "%s", t.c_str());
                std::snprintf(line + head, sizeof line - head, "%s", t.c_str());
            } else {
                GetSerialNo(s);
                std::snprintf(line + head, sizeof line - head, "%s ", s.szSerial);
            }
        }
        if (s.WhatModel != 0) WriteString(s, 23, 19, line, 0x47);
    } else if (s.EepromSave_FG == 0xA0) {
        gotoxy(s, 21, 11);
        cputs(s, "Write EDID to EEPROM...  Good...!!!");
    }

    if (s.key == 27)
        delay(s, 400);
    else if (s.work_method == 0 && s.Use_PQS_Count == 1)
        delay(s, 500);
    else
        delay(s, 1000);
    return 1;
}

}  // namespace station
