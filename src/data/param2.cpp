// The EDID 2.0 build's frame around the decoder's pages, its title rows, key bar and result
// pictures.
#include "data/param2.h"

#include <cstdio>
#include <string>

#include "data/param.h"
#include "link/iic_com.h"
#include "pqs/serial.h"
#include "serial_no/buyer_table.h"
#include "station/record.h"
#include "station/video.h"
#include "viewer/decoding2.h"

namespace station {

namespace {

constexpr int kWidth = platform::TextScreen::kCols;
constexpr unsigned kCom1Base = 0x3F8;

// Pads with blanks, or cuts, to exactly the screen width, so a short title wipes what a longer one
// left on the row.
std::string full_row(const char* text) {
    std::string r(text);
    r.resize(kWidth, ' ');
    return r;
}

// Mode texts by work_method (rows) and storage (columns: both, EEPROM alone, MCU alone, other).
const char* const kModes[4][4] = {
    {" VERIFY EEPROM & MCU FOR DDC PROGRAM  ", " VERIFY EEPROM FOR DDC PROGRAM  ", " VERIFY MCU FOR DDC PROGRAM  ",
     " VERIFY DDC PROGRAM "},
    {" WRITE EEPROM & MCU FOR DDC PROGRAM      ", "  WRITE EEPROM FOR DDC PROGRAM ", "  WRITE MCU FOR DDC PROGRAM ",
     "  WRITE DDC PROGRAM "},
    {" DDC1/2B VERIFY EEPROM & MCU PROGRAM ", " DDC1/2B VERIFY EEPROM FOR DDC PROGRAM",
     " DDC1/2B VERIFY MCU FOR DDC PROGRAM ", "  DDC1/2B VERIFY DDC PROGRAM "},
    {" [Q] VERIFY EEPROM & MCU FOR DDC PROGRAM ", " [Q] VERIFY EEPROM FOR DDC PROGRAM ",
     " [Q] VERIFY MCU FOR DDC PROGRAM ", " [Q] VERIFY DDC PROGRAM "},
};

// 0xA0 marks a store in use, 0xAF one left out. EEPROM 0xA0 with MCU 0xAF gives column 1; both at
// 0xAF, or a flag at some other value, falls to the neutral text in column 3.
int store_column(const Station& s) {
    const bool e = s.EepromSave_FG == 0xA0, m = s.McuSave_FG == 0xA0;
    const bool e_off = s.EepromSave_FG == 0xAF, m_off = s.McuSave_FG == 0xAF;
    if (e && m) return 0;
    if (e && m_off) return 1;
    if (e_off && m) return 2;
    return 3;
}

struct Label {
    int col;
    const char* text;
};
// Columns count from 1, as for gotoxy; the drawing loop takes one off for WriteString, which
// counts from 0.
constexpr Label kKeys[] = {{2, "Load File[F5]"}, {16, "Week[F6]"}, {25, "START[F3]"},
                           {35, "Detail Data[PageUP/PageDN]"}, {62, "Info[F1]"}, {71, "Exit[F10]"}};

// The serial-number string of the block: bytes 40 to 55, up to a line feed.
std::string serial_string(const int16_t* b) {
    std::string t;
    for (int k = 40; k <= 55; ++k) {
        // Entries are 16 bits wide and only the low byte is the character; a zero ends the text as
        // well.
        const char c = static_cast<char>(b[k] & 0xFF);
        if (c == '\n' || c == 0) break;
        t.push_back(c);
    }
    return t;
}

}  // namespace

void Erase_edid2(Station& s) {
    for (int row = 6; row <= 23; ++row) {
        gotoxy(s, 1, row);
        cprintf(s, "%80s", "");
    }
    // 79 bars, so that the cursor never wraps off the frame row.
    const std::string bars(79, '\xCD');
    gotoxy(s, 1, 5);
    cputs(s, bars.c_str());
    gotoxy(s, 1, 24);
    cputs(s, bars.c_str());
    // WriteString's row 4 is gotoxy's row 5: the page number lies over the upper bars and has to
    // be drawn after them.
    char title[32];
    std::snprintf(title, sizeof title, " Detail Data #%d ", s.tno);
    WriteString(s, 1, 4, title, 0x20);
}

void Display_title_edid2(Station& s) {
    char release[32];
    std::snprintf(release, sizeof release, s.build.release, s.ModelCount & 0xFF);
    const char* mode = (s.work_method >= 0 && s.work_method <= 3) ? kModes[s.work_method][store_column(s)] : "";
    char row[256];
    std::snprintf(row, sizeof row, "%s BY ORBANEX ELEC.Co.,LTD %s", mode, release);
    WriteString(s, 0, 0, full_row(row).c_str(), 0x74);
    std::snprintf(row, sizeof row, " MODEL : %s [ DATA FILE : %s ]", szModel(s.build.program, s.WhatModel),
                  s.szDataFileName);
    WriteString(s, 0, 1, full_row(row).c_str(), 0x1E);

    // The labels leave gaps between them, so the whole row is blanked first.
    WriteString(s, 0, 24, std::string(kWidth, ' ').c_str(), 0x07);
    for (const Label& l : kKeys) WriteString(s, l.col - 1, 24, l.text, 0x74);
}

void Display_data_edid2(Station& s, int n) {
    Display_title_edid2(s);
    Display_EDID2(s, n);
}

// Both ends wrap: a step up from 4 arrives as 5 and shows page 1, a step down from 1 arrives as 0
// and shows page 4. The result is kept in tno, which later redraws use.
void Display_Tno(Station& s, int tno) {
    if (tno >= 5) tno = 1;
    if (tno <= 0) tno = 4;
    s.tno = tno;
    Dco_dtiming_edid2(s, s.tno);
    delay(s, 100);
}

int OK_edid2(Station& s) {
    delay(s, 500);
    OK_MSG(s, "");
    // The verify modes show the monitor's own serial number at their prompt instead.
    if (s.work_method != 2 && s.work_method != 3) {
        const std::string line = " SERIAL NO : " + serial_string(s.data) + " ";
        if (s.WhatModel != 0) WriteString(s, 25, 19, line.c_str(), 0x47);
        delay(s, (s.EepromSave_FG == 0xA0 && s.McuSave_FG == 0xA0) ? 1000 : 3000);
    }
    // The screen has stood 0.5 to 3.5 s since the verification: the pulse goes by what the
    // monitor holds now.
    if (const int r = Stores_Still_Hold(s)) return r;
    Record_Ok(s);
    Record_Ok_Pulse(s);
    UART_MCR_CONTROL(s, kCom1Base, 1);
    return 1;
}

// Calls Error_Picture because ERROR would also pulse the NG line.
void ERROR_edid2(Station& s) {
    Record_Ng(s, "");
    delay(s, 500);
    Error_Picture(s, "");
    delay(s, 30);
}

}  // namespace station
