// The EDID 2.0 build's loading dialogue and date entry. No checksum is computed here: the
// screen's refresh keeps byte 255 valid (Cal_Checksum).
#include "data/loaddata2.h"

#include <cstdio>
#include <cstring>

#include "data/loaddata.h"
#include "data/modelinf2.h"
#include "data/param2.h"
#include "link/adapter_bus.h"
#include "station/record.h"
#include "station/video.h"

namespace station {

namespace {

// Loads one 256-byte EDID block from a hex text file into data and stamps a production date into
// bytes 5 to 7. Both ways in, the typed dialogue and the preset load, run the same sequence: read
// the file, look up the model, check the adapter, then store the date. The lookup comes after the
// read because it needs the new block. szDataFileName doubles as the "file loaded" flag: a failed
// load empties it, and the date entry refuses to run while it is empty.
constexpr int kDateRow = 12;
constexpr int kDateColumn = 38;

// Low byte first: 2004 is 0x07D4, so byte 6 becomes 0xD4 and byte 7 becomes 0x07.
void store_year(Station& s, int year) {
    s.data[6] = static_cast<int16_t>(year & 0xFF);
    s.data[7] = static_cast<int16_t>(year >> 8);
}

// Does not check the date, so callers validate it first. Week_Of takes the year counted from 1990
// (2004 gives 14), while bytes 6 and 7 hold the whole year.
void store_date(Station& s, int year, int month, int day) {
    s.di_year = year - 1990;
    s.Dmonth = s.di_month = month;
    s.di_day = day;
    s.data[5] = static_cast<int16_t>(Week_Of(s.di_year, month, day));
    store_year(s, year);
}

// An unknown or unsupported model: the block is blanked so that nothing of it can be written.
void blank_buffers(Station& s) {
    for (int i = 0; i < 256; ++i) s.data[i] = s.data1[i] = s.data2[i] = 0x20;
}

// Leaves data as it stands, so a caller that must not keep the block calls blank_buffers first;
// the redraw then shows the blanked bytes.
int load_failed(Station& s) {
    s.szDataFileName[0] = '\0';
    clrscr(s);
    s.tno = 1;
    Display_data_edid2(s, s.tno);
    return -1;
}

}  // namespace

// The two failure codes differ in who tells the operator: -2 has already been shown here, while -1
// is left to the caller.
int R_file_edid2(Station& s, const char* name) {
    DataFileReading reading;
    if (!Read_Data_File(name, reading)) return -1;
    if (const int at = reading.not_hex_at()) {
        Flash_Refusal(s, Not_Hex_Message(name, at));
        return -2;
    }
    // As in the production station: only the checksum pair may be missing (the screen makes
    // it again); a file cut shorter would reach the monitor with zeros.
    if (reading.digits() < 2 * 256 - 2) {
        char message[48];
        std::snprintf(message, sizeof message, "Too short: %d of %d digits", reading.digits(), 2 * 256);
        Flash_Message(s, message);
        return -2;
    }
    // Copied only after both refusals, so a rejected file leaves the previous block in data.
    for (int i = 0; i < 256; ++i) s.data[i] = reading.assembled[i];
    s.max_byte1 = 256;
    Record_Data_File(s, name, 0);
    return 1;
}

int Week_Input_edid2(Station& s) {
    if (s.szDataFileName[0] == '\0') {
        gotoxy(s, 11, 11);
        cprintf(s, "ERROR :");
        gotoxy(s, 16, 12);
        cprintf(s, " Not loded DDC data file... any key to continue...");
        bioskey_read(s);
        return -1;
    }
    for (;;) {
        Clr_buffer(s);
        gotoxy(s, 21, 11);
        cprintf(s, "DDC Data FILE  : %s", s.szDataFileName);
        gotoxy(s, 21, kDateRow);
        cprintf(s, "YEAR/MONTH/DAY : ");
        int digit[8] = {};
        int n = 0;
        // Esc ends the entry. Only a stop after exactly four digits can still change the block;
        // with any other count nothing is stored.
        if (!Read_Date_Digits(s, kDateRow, digit, n)) {
            if (n == 4) {
                const int year = digit[0] * 1000 + digit[1] * 100 + digit[2] * 10 + digit[3];
                // The year alone, week 0; a year outside the week rule's range is left out.
                if (Valid_Production_Year(year)) {
                    s.data[5] = 0;
                    store_year(s, year);
                }
            }
            return -1;
        }
        int year = 0, month = 0, day = 0;
        if (!Typed_Date(digit, year, month, day)) {
            Flash_Message(s, "Wrong Date!!");
            Blank_Field(s, kDateColumn, kDateRow, 25);
            continue;
        }
        // Stored before the question because the week shown is read back from byte 5. On N the
        // loop asks again, and the next accepted date overwrites these bytes.
        store_date(s, year, month, day);
        const int week = s.data[5];
        cprintf(s, " (%d%s OF %d)", week, Week_Ordinal(week), year);
        gotoxy(s, 21, 14);
        cprintf(s, "A correct week ? (Y/N) ");
        const bool yes = Yes_No(s);
        clrscr(s);
        if (yes) {
            Display_data_edid2(s, s.tno);
            return 1;
        }
    }
}

int Load_File_edid2(Station& s) {
    if (s.preset_load.armed) {
        // Disarmed before the load runs, so a preset that fails is not repeated and the next call
        // opens the dialogue.
        s.preset_load.armed = false;
        const PresetLoad& p = s.preset_load;
        return Load_Files_Direct_edid2(s, p.analog_path.c_str(), p.analog_name.c_str(), p.digital_path.c_str(),
                                       p.digital_name.c_str(), p.year, p.month, p.day);
    }
    for (;;) {
        Clr_buffer(s);
        clrscr(s);
        gotoxy(s, 21, 11);
        cprintf(s, "LOAD FILE NAME : ");
        const int len = Read_Word(s, s.szDataFileName, sizeof s.szDataFileName);
        gotoxy(s, 21, 14);
        cprintf(s, "A correct DDC file ? (Y/N) ");
        if (!Yes_No(s)) continue;
        // A name longer than the field would open another file than the one typed.
        if (len > s.build.data_file_name_max) {
            clrscr(s);
            Flash_Message(s, "Wrong File Name!!");
            continue;
        }
        break;
    }
    Blank_Field(s, 21, 14, 27);
    s.tno = 1;
    const int read = R_file_edid2(s, s.szDataFileName);
    if (read == -1) {
        gotoxy(s, 15, 13);
        cprintf(s, "ERROR : Can not find !!!   any key to continue...");
        bioskey_read(s);
    }
    // A -2 arrives here without the prompt above, its message having been shown by the reader.
    if (read != 1) return load_failed(s);
    // The adapter is asked only once the model has been found.
    if (R_Model_Info_edid2(s) == -1 || !Adapter_Serves_Model(s)) {
        blank_buffers(s);
        return load_failed(s);
    }
    if (Week_Input_edid2(s) != 1) return load_failed(s);
    return 1;
}

int Load_Files_Direct_edid2(Station& s, const char* path, const char* name, const char* digital_path,
                            const char*, int year, int month, int day) {
    clrscr(s);
    std::snprintf(s.szDataFileName, sizeof s.szDataFileName, "%s", name ? name : "");
    s.tno = 1;
    // Tested left to right, so a second file or an invalid date is refused before the file is
    // opened and data stays untouched.
    if ((digital_path && *digital_path) || !Valid_Production_Date(year, month, day) ||
        R_file_edid2(s, path) != 1)
        return load_failed(s);
    if (R_Model_Info_edid2(s) == -1 || !Adapter_Serves_Model(s)) {
        blank_buffers(s);
        return load_failed(s);
    }
    store_date(s, year, month, day);
    clrscr(s);
    Display_data_edid2(s, s.tno);
    return 1;
}

}  // namespace station
