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
#include "viewer/decoding2.h"

namespace station {

namespace {

// Loads one 256-byte data file into the station's working block, looks up its model and writes the
// production date into bytes 5 to 7. The dialogue and the preset path share the file reader, model
// lookup, adapter check and date store, and both call Keep_Lot_Buffers only once all of these have
// succeeded. Each takes a lot snapshot first and goes back to it through load_failed. The date
// entry can also run alone, under a snapshot of its own.
constexpr int kDateRow = 12;
// The prompt is 17 characters long and starts at column 21, so the typed digits begin at 38;
// blanking from here leaves the prompt standing.
constexpr int kDateColumn = 38;

// Low byte first: 2024 is 0x07E8, so byte 6 gets 0xE8 and byte 7 gets 0x07.
void store_year(Station& s, int year) {
    s.data[6] = static_cast<int16_t>(year & 0xFF);
    s.data[7] = static_cast<int16_t>(year >> 8);
}

void store_date(Station& s, int year, int month, int day) {
    // di_year counts from 1990 (2024 becomes 34), and Week_Of takes it in that form, while
    // store_year needs the whole year.
    s.di_year = year - 1990;
    s.Dmonth = s.di_month = month;
    s.di_day = day;
    s.data[5] = static_cast<int16_t>(Week_Of(s.di_year, month, day));
    store_year(s, year);
}

// A load that does not complete (a missing file, an unknown or unsupported model, Esc at the
// date) leaves the station as it was before it began: nothing of the new file can be written.
int load_failed(Station& s, const LotSnapshot& before) {
    // Restored before the redraw, so that the screen shows the old state again. Every kind of
    // failure, a -2 from R_file_edid2 included, ends as -1 here.
    Restore_Lot(s, before);
    clrscr(s);
    Display_data_edid2(s, s.tno);
    return -1;
}

}  // namespace

int R_file_edid2(Station& s, const char* name) {
    DataFileReading reading;
    if (!Read_Data_File(name, reading)) {
        Note_Load_Refusal(s, std::string(name ? name : "") + ": cannot be read");
        return -1;
    }
    // Tested before anything is copied, so a refused file leaves data and max_byte1 alone. The
    // reason has been flashed by the time -2 is returned.
    if (const std::string why = Data_File_Refusal(name, reading, true); !why.empty()) {
        Note_Load_Refusal(s, why);
        Flash_Refusal(s, why);
        return -2;
    }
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
    // Esc abandons the entry: the date stays as it was, whatever was typed or declined first.
    const LotSnapshot before = Save_Lot(s);
    // Only Esc or a confirmed week leaves this loop; a wrong date or an N asks again.
    for (;;) {
        Clr_buffer(s);
        gotoxy(s, 21, 11);
        cprintf(s, "DDC Data FILE  : %s", s.szDataFileName);
        gotoxy(s, 21, kDateRow);
        cprintf(s, "YEAR/MONTH/DAY : ");
        int digit[8] = {};
        int n = 0;
        if (!Read_Date_Digits(s, kDateRow, digit, n)) {
            Restore_Lot(s, before);
            return -1;
        }
        int year = 0, month = 0, day = 0;
        // Nothing is stored until the digits make a date, so this branch has nothing to restore.
        if (!Typed_Date(digit, year, month, day)) {
            Flash_Message(s, "Wrong Date!!");
            Blank_Field(s, kDateColumn, kDateRow, 25);
            continue;
        }
        // Stored before the question because the week shown is read back from byte 5: the operator
        // confirms the very value the block holds.
        store_date(s, year, month, day);
        const int week = s.data[5];
        cprintf(s, " (%d%s OF %d)", week, Week_Ordinal(week), year);
        gotoxy(s, 21, 14);
        cprintf(s, "A correct week ? (Y/N) ");
        const bool yes = Yes_No(s);
        clrscr(s);
        if (yes) {
            Display_data_edid2(s, s.tno);
            static constexpr int kDateBytes[] = {5, 6, 7};  // week, year
            Keep_Lot_Date(s, kDateBytes, 3);
            return 1;
        }
        // An N takes the stored date out again before the next round.
        Restore_Lot(s, before);
    }
}

int Load_File_edid2(Station& s) {
    if (s.preset_load.armed) {
        // Disarmed before the load, so a preset serves one call, whether it succeeds or not, and
        // the next call opens the dialogue.
        s.preset_load.armed = false;
        s.preset_load.running = true;
        const PresetLoad& p = s.preset_load;
        const int r = Load_Files_Direct_edid2(s, p.analog_path.c_str(), p.analog_name.c_str(), p.digital_path.c_str(),
                                              p.digital_name.c_str(), p.year, p.month, p.day);
        s.preset_load.running = false;
        s.preset_load.result = r;
        return r;
    }
    const LotSnapshot before = Save_Lot(s);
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
    // Only -1 needs this message; for -2 R_file_edid2 has shown its own.
    if (read == -1) {
        gotoxy(s, 15, 13);
        cprintf(s, "ERROR : Can not find !!!   any key to continue...");
        bioskey_read(s);
    }
    if (read != 1) return load_failed(s, before);
    if (R_Model_Info_edid2(s) == -1 || !Adapter_Serves_Model(s)) return load_failed(s, before);
    // The date entry's snapshot already contains the new file, so its Esc only undoes the date;
    // load_failed then takes the file back out as well.
    if (Week_Input_edid2(s) != 1) return load_failed(s, before);
    Keep_Lot_Buffers(s);
    return 1;
}

int Load_Files_Direct_edid2(Station& s, const char* path, const char* name, const char* digital_path,
                            const char*, int year, int month, int day) {
    const LotSnapshot before = Save_Lot(s);
    clrscr(s);
    // This copy may be cut to the field's size without harm to the load, since the file is opened
    // by path and not by this name.
    std::snprintf(s.szDataFileName, sizeof s.szDataFileName, "%s", name ? name : "");
    s.tno = 1;
    if (digital_path && *digital_path) {
        Note_Load_Refusal(s, "this build loads one file (no digital file)");
        return load_failed(s, before);
    }
    if (!Valid_Production_Date(year, month, day)) {
        Note_Load_Refusal(s, "not a production date the station takes");
        return load_failed(s, before);
    }
    if (R_file_edid2(s, path) != 1) return load_failed(s, before);
    // Tested apart from the adapter, unlike in the dialogue, so that each refusal leaves its own
    // reason.
    if (R_Model_Info_edid2(s) == -1) {
        Note_Load_Refusal(s, "this build cannot serve the model (not in its model table, or an MCU model in the video-card mode)");
        return load_failed(s, before);
    }
    if (!Adapter_Serves_Model(s)) {
        Note_Load_Refusal(s, "an MCU model needs the interface board (the I2C adapter writes EEPROM-only models)");
        return load_failed(s, before);
    }
    // Must follow R_file_edid2, which overwrites all 256 bytes, the date's among them.
    store_date(s, year, month, day);
    clrscr(s);
    Display_data_edid2(s, s.tno);
    Keep_Lot_Buffers(s);
    return 1;
}

void Unlabelled_Cycle_Buffers_edid2(Station& s) {
    std::memcpy(s.data, s.lot_data, sizeof s.data);
    std::memcpy(s.data2, s.lot_data2, sizeof s.data2);
    // Comes last, because the sum has to cover the bytes just copied in.
    Cal_Checksum(s);
}

}  // namespace station
