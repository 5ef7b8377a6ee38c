// The EDID data file: its reader, the loading dialogue and the production-date entry.
#include "data/loaddata.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "data/modelinf.h"
#include "data/param.h"
#include "link/adapter_bus.h"
#include "platform/files.h"
#include "serial_no/analysers.h"
#include "station/record.h"
#include "station/video.h"

namespace station {

namespace {

constexpr int kDescriptorStart[4] = {54, 72, 90, 108};
constexpr int kNameMax = 12;      // a DOS 8.3 name
constexpr int kFirstYear = 1990;  // EDID byte 17 counts from here
// The week rule counts in 16 bits; from 2080 on its product Y * 365 no longer fits.
constexpr int kLastYear = 2079;
constexpr int kDateRow = 13;
constexpr int kDateColumn = 38;

void blank(Station& s, int column, int row, int count) {
    gotoxy(s, column, row);
    cprintf(s, "%*s", count, "");
}

// Shows a message at (51, 23) for 1.5 s and takes it away again.
void flash(Station& s, const char* text) {
    gotoxy(s, 51, 23);
    cprintf(s, "%s", text);
    delay(s, 1500);
    blank(s, 51, 23, static_cast<int>(std::strlen(text)));
}

// A typed name, echoed at the cursor, ended by Enter; it goes into field (at most
// field_size - 1 characters). Only the first word counts: blanks before it are not taken and a
// blank after it ends what is taken, so the row shows exactly the name that is opened
// (Backspace takes the last character shown and goes on with the word). Returns the length of
// the word as typed, so that a caller can refuse one too long for the field. The word is held
// to the rest of the screen row.
int read_word(Station& s, char* field, size_t field_size) {
    char line[81] = {};
    int len = 0;
    bool ended = false;  // a blank followed the word
    const int room = platform::TextScreen::kCols - s.m.screen.cursor_col();
    for (;;) {
        const int c = bioskey_read(s) & 0xFF;
        if (c == '\r') {
            if (len == 0) continue;
            const size_t kept = static_cast<size_t>(len) < field_size - 1 ? static_cast<size_t>(len) : field_size - 1;
            std::memcpy(field, line, kept);
            field[kept] = '\0';
            return len;
        }
        if (c == '\b') {
            if (len > 0) {
                --len;
                ended = false;
                cprintf(s, "\b \b");
            }
        } else if (c == ' ') {
            ended = len > 0;
        } else if (c > 0x20 && c < 0x7F && !ended && len < room - 1 && len < 80) {
            line[len++] = static_cast<char>(c);
            cprintf(s, "%c", c);
        }
    }
}

bool yes_no(Station& s) {
    for (;;) {
        const int c = bioskey_read(s) & 0xFF;
        if (c == 'Y' || c == 'y') return true;
        if (c == 'N' || c == 'n') return false;
    }
}

int choice(Station& s, char last) {
    for (;;) {
        const int c = bioskey_read(s) & 0xFF;
        if (c >= '1' && c <= last) return c - '0';
    }
}

template <size_t N> void copy_name(char (&field)[N], const char* name) {
    std::snprintf(field, sizeof field, "%s", name ? name : "");
}

bool valid_year(int year) { return year >= kFirstYear && year <= kLastYear; }


// The date as accepted: year, month and day into the variables and bytes 16 and 17.
void store_date(Station& s, int year, int month, int day) {
    const int y = year - kFirstYear;
    s.data[17] = s.data2[17] = static_cast<int16_t>(y);
    s.di_year = y;
    s.Dmonth = s.di_month = month;
    s.di_day = day;
    Cal_week(s, y, month, day);
}

// After an accepted date: the date block, and the screen opens on the colour or serial page.
void date_accepted(Station& s) {
    Production_Date_Block(s);
    for (int i = 0; i < 4; ++i) {
        const int tag = s.data[kDescriptorStart[i] + 3];
        if (tag == 0x0D || tag == 0x0F || tag == 0xFF) {
            s.tno = i + 1;
            break;
        }
    }
}

const char* ordinal(int week) {
    if (week % 100 >= 11 && week % 100 <= 13) return "th";
    switch (week % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
    }
}

// The port choice exists for EEPROM-only models without colour data.
bool offers_port_choice(const Station& s) {
    return s.EepromSave_FG == 0xA0 && s.McuSave_FG == 0xAF && s.flag_CMS == 0;
}

// A load that does not complete leaves the station as it was before it began.
int load_failed(Station& s, const LotSnapshot& before) {
    Restore_Lot(s, before);
    clrscr(s);
    Display_data(s, s.analog_digital);
    return -1;
}

// The end of every load: year and week into the digital EDID, date block, checksums, screen.
void finish_load(Station& s) {
    s.data2[17] = s.data[17];
    s.data2[16] = s.data[16];
    clrscr(s);
    Production_Date_Block(s);
    Calc_Checksums(s);
    Display_data(s, s.analog_digital);
    Zel_Label_Of_File(s);
    Keep_Lot_Buffers(s);
}

// Step 9 for a dual-input model: the digital file; false when it could not be read.
bool load_digital(Station& s) {
    for (;;) {
        blank(s, 21, 15, 33);
        blank(s, 21, 16, 47);
        gotoxy(s, 21, 12);
        cprintf(s, "Load file for digital : ");
        const int len = read_word(s, s.szDataFileName2, sizeof s.szDataFileName2);
        if (len > kNameMax) {
            flash(s, "Wrong File Name!!");
            blank(s, 45, 12, len < 35 ? len : 35);
            Clr_buffer(s);
            continue;
        }
        if (std::strcmp(s.szDataFileName2, s.szDataFileName) == 0) {
            gotoxy(s, 21, 15);
            cprintf(s, "Warning : Analog and Digital file names are the same... ");
            gotoxy(s, 31, 16);
            cprintf(s, "Any key press to re-load for digital file... ");
            bioskey_read(s);
            blank(s, 31, 16, 45);
            blank(s, 45, 12, len);
            continue;
        }
        gotoxy(s, 21, 15);
        cprintf(s, "A correct DDC file ? (Y/N) ");
        if (!yes_no(s)) {
            blank(s, 45, 12, 12);
            Clr_buffer(s);
            continue;
        }
        blank(s, 21, 15, 27);
        if (R_file(s, s.szDataFileName2, 1) == -1) return false;
        s.nUseJigPortNo = 3;
        return true;
    }
}

}  // namespace

LotSnapshot Save_Lot(const Station& s) {
    LotSnapshot k{static_cast<const LotVars&>(s), static_cast<const DataVars&>(s), static_cast<const ColourVars&>(s),
                  {}, {}, s.tno, s.analog_digital};
    std::memcpy(k.data, s.data, sizeof k.data);
    std::memcpy(k.data2, s.data2, sizeof k.data2);
    return k;
}

void Keep_Lot_Buffers(Station& s) {
    std::memcpy(s.lot_data, s.data, sizeof s.lot_data);
    std::memcpy(s.lot_data2, s.data2, sizeof s.lot_data2);
}

void Keep_Lot_Date(Station& s, const int* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        s.lot_data[bytes[i]] = s.data[bytes[i]];
        s.lot_data2[bytes[i]] = s.data2[bytes[i]];
    }
}

void Cycle_Buffers_From_Lot(Station& s) {
    std::memcpy(s.data, s.lot_data, sizeof s.data);
    std::memcpy(s.data2, s.lot_data2, sizeof s.data2);
    Calc_Checksums(s);
}

void Unlabelled_Cycle_Buffers(Station& s) { Cycle_Buffers_From_Lot(s); }

void Restore_Lot(Station& s, const LotSnapshot& before) {
    PresetLoad preset = std::move(s.preset_load);
    static_cast<LotVars&>(s) = before.lot;
    static_cast<DataVars&>(s) = before.files;
    static_cast<ColourVars&>(s) = before.colour;
    s.preset_load = std::move(preset);
    std::memcpy(s.data, before.data, sizeof s.data);
    std::memcpy(s.data2, before.data2, sizeof s.data2);
    s.tno = before.tno;
    s.analog_digital = before.analog_digital;
}

bool Read_Date_Digits(Station& s, int row, int (&digit)[8], int& n) {
    n = 0;
    while (n < 8) {
        const int c = bioskey_read(s) & 0xFF;
        if (c == 0x1B) return false;
        if (c == '\b') {
            if (n > 0) {
                --n;
                gotoxy(s, kDateColumn + n + (n >= 4) + (n >= 6), row);
            }
        } else if (c >= '0' && c <= '9') {
            digit[n++] = c - '0';
            cprintf(s, "%c", c);
            if (n == 4 || n == 6) cprintf(s, "/");
        }
    }
    return true;
}

bool Typed_Date(const int (&digit)[8], int& year, int& month, int& day) {
    year = digit[0] * 1000 + digit[1] * 100 + digit[2] * 10 + digit[3];
    month = digit[4] * 10 + digit[5];
    day = digit[6] * 10 + digit[7];
    return Valid_Production_Date(year, month, day);
}

void Blank_Field(Station& s, int column, int row, int count) { blank(s, column, row, count); }
void Flash_Message(Station& s, const char* text) { flash(s, text); }
int Read_Word(Station& s, char* field, size_t field_size) { return read_word(s, field, field_size); }
bool Yes_No(Station& s) { return yes_no(s); }
bool Valid_Production_Year(int year) { return valid_year(year); }
const char* Week_Ordinal(int week) { return ordinal(week); }

bool Valid_Production_Date(int year, int month, int day) {
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!valid_year(year) || month < 1 || month > 12 || day < 1) return false;
    if (month == 2 && year % 4 != 0) return day <= 28;
    return day <= kDays[month - 1];
}

bool DataFileReading::take(int c) {
    if (ended) return false;
    if (c == 0x1A) {  // Ctrl-Z ends a text file
        ended = true;
        return false;
    }
    if (c == '\r') return true;  // text mode drops carriage returns
    trailing_line_ends_ = c == '\n' ? trailing_line_ends_ + 1 : 0;
    const bool lower = c >= 'a' && c <= 'f';
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || lower) last_digit_ = count + 1;
    else if (first_other_ == 0) first_other_ = count + 1;
    // Digits are 0-9 and A-F (a-f alike); other characters, after the last digit, enter the
    // same arithmetic as ever.
    const int value = c < ':' ? c - '0' : lower ? c - 'a' + 10 : c - 55;
    if (count % 2 == 0)
        high_ = static_cast<int16_t>((static_cast<unsigned>(value) << 4) & 0xF0);
    else
        assembled[count / 2] = static_cast<int16_t>((value + high_) & 0xFF);
    if (++count == DataFileReading::kWorkChars) ended = true;
    return !ended;
}

void Store_Data_File(Station& s, const DataFileReading& r, int dual) {
    const int bytes = r.count > 258 ? 256 : 128;
    EdidBuffer& target = dual ? s.data2 : s.data;
    for (int i = 0; i < bytes; ++i) target[i] = r.assembled[i];
    (dual ? s.max_byte2 : s.max_byte1) = bytes;
    // Every load takes the white-point low bits of the analog EDID it leaves (a 256-byte file's
    // own, not those of the last 128-byte file), for the colour step's byte 26.
    s.nWhiteLowBit = s.data[0x1A] & 0x0F;
    if (bytes == 128) s.iVeltrinus_Option = r.assembled[128];
}

bool Read_Data_File(const char* name, DataFileReading& reading) {
    bool readable = false;
    // Only a regular file is a data file; a named pipe or a device must not hang the station.
    std::string why;
    const int fd = name ? platform::open_regular_file(name, why) : -1;
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0) reading.file_bytes = static_cast<long long>(st.st_size);
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f) close(fd);
    if (f) {
        int c = 0;
        while (!reading.ended && (c = std::fgetc(f)) != EOF) reading.take(c);
        readable = !std::ferror(f);
        std::fclose(f);
    }
    return readable;
}

namespace {

// "NAME: what", held to the 80 columns of the row: a long name keeps its end. Without a name,
// what alone.
std::string named(const char* name, const std::string& what) {
    if (!name) return what;
    std::string base = name ? name : "";
    base = base.substr(base.find_last_of('/') + 1);
    const std::string text = ": " + what;
    if (base.size() + text.size() > 80) base = base.substr(base.size() + text.size() - 80);
    return base + text;
}

}  // namespace

std::string Not_Hex_Message(const char* name, int at) {
    return named(name, "Not a hex digit at character " + std::to_string(at));
}

std::string Data_File_Refusal(const char* name, const DataFileReading& r, bool edid2) {
    if (r.file_bytes > DataFileReading::kMostFileBytes)
        return named(name, "Too long for a data file (" + std::to_string(r.file_bytes) + " bytes)");
    // A line end or another character inside the digits would shift every later byte.
    if (const int at = r.not_hex_at()) return Not_Hex_Message(name, at);
    // Only the last pair, the checksum, may be missing (it is made again); a file that lacks
    // more is cut short, and its missing bytes would reach the monitor as zeros.
    const int bytes = edid2 || r.count > 258 ? 256 : 128;
    if (r.digits() < 2 * bytes - 2) {
        char message[48];
        std::snprintf(message, sizeof message, "Too short: %d of %d digits", r.digits(), 2 * bytes);
        return message;
    }
    if (edid2) {
        if ((r.assembled[0] >> 4) != 2) {
            char what[64];
            std::snprintf(what, sizeof what, "Not EDID 2.0 (version byte %02Xh, not 2xh)", r.assembled[0] & 0xFF);
            return named(name, what);
        }
        return "";
    }
    static constexpr int16_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 8; ++i)
        if (r.assembled[i] != kHeader[i]) return named(name, "Not an EDID (no header 00 FF FF FF FF FF FF 00)");
    return "";
}

void Note_Load_Refusal(Station& s, const std::string& why) {
    if (s.preset_load.running && s.preset_load.refusal.empty()) s.preset_load.refusal = why;
}

void Flash_Refusal(Station& s, const std::string& text) {
    const int len = static_cast<int>(text.size() > 80 ? 80 : text.size());
    const int column = len <= 30 ? 51 : 81 - len;
    gotoxy(s, column, 23);
    cprintf(s, "%.*s", len, text.c_str());
    delay(s, 1500);
    blank(s, column, 23, len);
}

int R_file(Station& s, const char* name, int dual) {
    DataFileReading reading;
    if (!Read_Data_File(name, reading)) {
        Note_Load_Refusal(s, std::string(name ? name : "") + ": cannot be read");
        gotoxy(s, 51, 23);
        cprintf(s, "Can not find!");
        delay(s, 1500);
        blank(s, 51, 23, 13);
        return -1;
    }
    if (const std::string why = Data_File_Refusal(name, reading, false); !why.empty()) {
        Note_Load_Refusal(s, why);
        Flash_Refusal(s, why);
        return -1;
    }
    Store_Data_File(s, reading, dual);
    Record_Data_File(s, name, dual);
    return 1;
}

int Week_Input(Station& s) {
    if (s.szDataFileName[0] == '\0') {
        gotoxy(s, 11, 11);
        cprintf(s, "ERROR:");
        gotoxy(s, 17, 12);
        cprintf(s, " Not loded DDC data file... any key to continue...");
        bioskey_read(s);
        return 0;
    }
    // Esc abandons the entry: the date stays as it was, whatever was typed or declined first.
    const LotSnapshot before = Save_Lot(s);
    for (;;) {
        Clr_buffer(s);
        gotoxy(s, 21, 11);
        cprintf(s, "Loaded file for analog: %s", s.szDataFileName);
        if (s.szDataFileName2[0]) {
            gotoxy(s, 21, 12);
            cprintf(s, "Loaded file for digital: %s", s.szDataFileName2);
        }
        gotoxy(s, 21, kDateRow);
        cprintf(s, "YEAR/MONTH/DAY : ");

        int digit[8] = {};
        int n = 0;
        if (!Read_Date_Digits(s, kDateRow, digit, n)) {
            Restore_Lot(s, before);
            return 0;
        }
        int year = 0, month = 0, day = 0;
        if (!Typed_Date(digit, year, month, day)) {
            // Nothing is stored for a date that does not exist; the operator types it again.
            flash(s, "Wrong Date!!");
            blank(s, kDateColumn, kDateRow, 25);
            continue;
        }
        store_date(s, year, month, day);
        const int week = s.data[16];
        cprintf(s, " (%d%s OF %d)", week, ordinal(week), year);
        gotoxy(s, 21, 15);
        cprintf(s, "A correct week ? (Y/N) ");
        if (!yes_no(s)) {
            Restore_Lot(s, before);
            blank(s, kDateColumn, kDateRow, 25);
            blank(s, 21, 15, 23);
            continue;
        }
        date_accepted(s);
        static constexpr int kDateBytes[] = {16, 17, 131, 132, 133, 134};  // week, year, date block
        Keep_Lot_Date(s, kDateBytes, 6);
        return 1;
    }
}

int Load_File(Station& s) {
    if (s.preset_load.armed) {
        s.preset_load.armed = false;
        s.preset_load.running = true;
        const PresetLoad& p = s.preset_load;
        const int r = Load_Files_Direct(s, p.analog_path.c_str(), p.analog_name.c_str(),
                                        p.digital_path.empty() ? nullptr : p.digital_path.c_str(),
                                        p.digital_name.c_str(), p.year, p.month, p.day);
        s.preset_load.running = false;
        s.preset_load.result = r;
        return r;
    }
    const LotSnapshot before = Save_Lot(s);
    for (;;) {
        s.nUseJigPortNo = 0;
        s.analog_digital = 0;
        Clr_buffer(s);
        clrscr(s);
        gotoxy(s, 21, 11);
        cprintf(s, "Load file for analog : ");
        const int len = read_word(s, s.szDataFileName, sizeof s.szDataFileName);
        gotoxy(s, 21, 15);
        cprintf(s, "A correct DDC file ? (Y/N)");
        if (!yes_no(s)) continue;
        if (len > kNameMax) {
            clrscr(s);
            flash(s, "Wrong File Name!!");
            continue;
        }
        break;
    }
    blank(s, 21, 15, 26);
    s.tno = 1;
    if (R_file(s, s.szDataFileName, 0) == -1) return load_failed(s, before);
    R_Model_Info(s);
    if (!Adapter_Serves_Model(s)) return load_failed(s, before);
    if (Week_Input(s) == 0) return load_failed(s, before);

    if (offers_port_choice(s)) {
        gotoxy(s, 21, 16);
        cprintf(s, "Ex) 1: Analog(port1) / 2: Digi(port2) / 3: Dual");
        gotoxy(s, 21, 15);
        cprintf(s, "What do you want?( 1, 2 or 3 ): ");
        int port = choice(s, '3');
        while (!Adapter_Serves_Port(s, port)) port = choice(s, '3');
        if (port == 3) {
            if (!load_digital(s)) return load_failed(s, before);
        } else {
            s.szDataFileName2[0] = '\0';
            blank(s, 21, 15, 33);
            if (port == 2) s.nUseJigPortNo = 1;
        }
    }
    finish_load(s);
    return 1;
}

int Load_Files_Direct(Station& s, const char* analog_path, const char* analog_name, const char* digital_path,
                      const char* digital_name, int year, int month, int day) {
    const LotSnapshot before = Save_Lot(s);
    s.nUseJigPortNo = 0;
    s.analog_digital = 0;
    clrscr(s);
    copy_name(s.szDataFileName, analog_name);
    s.szDataFileName2[0] = '\0';
    s.tno = 1;
    if (!Valid_Production_Date(year, month, day)) {
        Note_Load_Refusal(s, "not a production date the station takes");
        return load_failed(s, before);
    }
    if (R_file(s, analog_path, 0) == -1) return load_failed(s, before);
    R_Model_Info(s);
    if (!Adapter_Serves_Model(s)) {
        Note_Load_Refusal(s, "an MCU model needs the interface board (the I2C adapter writes EEPROM-only models)");
        return load_failed(s, before);
    }
    store_date(s, year, month, day);
    date_accepted(s);
    if (digital_path && *digital_path) {
        // As the dialogue: a dual pair is two files of an EEPROM-only model, by two names.
        if (!offers_port_choice(s)) {
            Note_Load_Refusal(s, "a second (digital) file is for an EEPROM-only model without colour data");
            return load_failed(s, before);
        }
        if (!Adapter_Serves_Port(s, 3)) {
            Note_Load_Refusal(s, "a dual-input pair needs the interface board (the I2C adapter reaches port 1 only)");
            return load_failed(s, before);
        }
        if (std::strcmp(digital_name, analog_name) == 0) {
            Note_Load_Refusal(s, "the analog and the digital file have the same name");
            return load_failed(s, before);
        }
        copy_name(s.szDataFileName2, digital_name);
        if (R_file(s, digital_path, 1) == -1) return load_failed(s, before);
        s.nUseJigPortNo = 3;
    }
    finish_load(s);
    return 1;
}

}  // namespace station
