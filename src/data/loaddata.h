#pragma once
// The EDID data file and the production week.
#include <cstddef>
#include <cstdint>
#include <string>

#include "station/station.h"

namespace station {

// 1 when new data files were loaded, -1 cancelled or unreadable; an armed preset load is
// taken instead of the dialogue.
int Load_File(Station& s);
int Week_Input(Station& s);  // 1 when a date was accepted; 0 no file loaded or Esc

}  // namespace station

namespace station {

// Reads a data file into data (dual 0) or data2 (dual non-zero); -1 when it cannot be opened,
// holds a character other than a hex digit before its last digit, or is cut short (more than
// the checksum pair missing), with nothing read into the buffer.
int R_file(Station& s, const char* name, int dual);

// The reader's arithmetic over a data file's characters as they are read: carriage returns
// dropped, Ctrl-Z ends the file, byte k from characters 2k and 2k+1, at most 514 characters
// (later ones are ignored); digits in either case. R_file reads through it, and so does
// edidview.
struct DataFileReading {
    static constexpr int kWorkChars = 514;
    // A data file is a few hundred characters; one far longer is something else, whatever its
    // first 514 characters read as.
    static constexpr long long kMostFileBytes = 64 * 1024;
    int16_t assembled[kWorkChars] = {};
    int count = 0;       // characters counted
    bool ended = false;  // Ctrl-Z seen, or kWorkChars counted
    long long file_bytes = 0;  // the size of the file read (Read_Data_File), 0 when not known
    // Takes one character of the file; false once the reading has ended.
    bool take(int c);
    // Characters counted, less the line ends after the last other character (not data).
    int digits() const { return count - trailing_line_ends_; }
    // The position (from 1, as counted) of the first character that is not a hex digit when a
    // digit follows it: a line end or any other character inside the digits would shift every
    // later byte. 0 when there is none (what follows the last digit is read as always).
    int not_hex_at() const { return first_other_ != 0 && first_other_ < last_digit_ ? first_other_ : 0; }

private:
    int16_t high_ = 0;
    int trailing_line_ends_ = 0;
    int first_other_ = 0;  // position of the first character that is no hex digit
    int last_digit_ = 0;   // position of the last hex digit
};
// The refusal of a data file with a character other than a hex digit inside its digits,
// naming the file: "NAME: Not a hex digit at character N".
std::string Not_Hex_Message(const char* name, int at);
// Why the reading is no data file the build can write, as the message place shows it; empty
// when it is one. In this order: far longer than a data file, a character other than a hex
// digit inside the digits, cut short (more than the checksum pair missing), and not an EDID:
// an EDID 1.x block without the header 00 FF FF FF FF FF FF 00, or (edid2) a 256-byte block
// whose version byte is not 2x. Nothing of such a file may reach a monitor. name null: the
// reason without the file's name.
std::string Data_File_Refusal(const char* name, const DataFileReading& r, bool edid2);
// A load refused while the bench's preload runs it: the reason is kept for the start-up to
// tell (the first one given), besides what the screen shows.
void Note_Load_Refusal(Station& s, const std::string& why);
// Shows a refusal of the reader on row 23 (from column 51, or so that it ends at column 80)
// for 1.5 s and takes it away again.
void Flash_Refusal(Station& s, const std::string& text);
// Opens a regular file and reads it through the reading; false when it cannot be read.
bool Read_Data_File(const char* name, DataFileReading& reading);
// What R_file does with a reading: 256 bytes for more than 258 characters, else 128 (with the
// option byte and the white-point bits), into data or data2; entries past the last pair are 0.
void Store_Data_File(Station& s, const DataFileReading& r, int dual);

// Pieces of the loading and date dialogues, shared with the EDID 2.0 build's own.
void Blank_Field(Station& s, int column, int row, int count);
void Flash_Message(Station& s, const char* text);  // at (51, 23) for 1.5 s
// A typed word (echoed, ended by Enter) into field; returns its length as typed.
int Read_Word(Station& s, char* field, size_t field_size);
bool Yes_No(Station& s);                           // waits for Y or N, either case
bool Valid_Production_Year(int year);              // 1990 to 2079
const char* Week_Ordinal(int week);                // "st", "nd", "rd", "th"
// YYYYMMDD typed from column 38 of row, a "/" echoed after the year and the month, Backspace
// takes the previous digit again. true with all eight digits; false on Esc, n the digits typed.
bool Read_Date_Digits(Station& s, int row, int (&digit)[8], int& n);
// The date the eight digits give; true when it is one the date entry takes.
bool Typed_Date(const int (&digit)[8], int& year, int& month, int& day);

// A date the date entry takes: years 1990 to 2079 (the week rule counts in 16 bits), a month
// from 1 to 12 and a day that the month has.
bool Valid_Production_Date(int year, int month, int day);

// Stores the week of year (year - 1990, month, day) into byte 16 of both buffers; returns 1.
int Cal_week(Station& s, int year, int month, int day);
// The week number alone, as Cal_week counts it.
int Week_Of(int year, int month, int day);
// Bytes 131-134: the production-date block that the digital EDID's byte 131 asks for.
void Production_Date_Block(Station& s);
// Bytes 127 and 255 of both buffers.
void Calc_Checksums(Station& s);

// Everything a load or a date entry may change: the lot (model, flags, date, port choice),
// both EDID buffers, the file names and what the reader takes from a file, and the page shown.
// A load or a date entry that does not complete puts it back, so the station is exactly as it
// was before: nothing is ever written from a half-loaded file or a date that was not accepted.
struct LotSnapshot {
    LotVars lot;
    DataVars files;
    ColourVars colour;
    int16_t data[256];
    int16_t data2[256];
    int tno, analog_digital;
};
LotSnapshot Save_Lot(const Station& s);
// Puts the lot back; an armed preset load stays as it is now (it has been taken).
void Restore_Lot(Station& s, const LotSnapshot& before);

// Keeps both EDIDs as the completed load leaves them.
void Keep_Lot_Buffers(Station& s);
// An accepted date: its bytes (the given positions) into the kept EDIDs, and nothing else, so
// that no label's serial number joins the lot.
void Keep_Lot_Date(Station& s, const int* bytes, int count);
// Every cycle starts from the lot: both EDIDs as the completed load (and its accepted date) left
// them, with nothing an earlier label's rule wrote into them, checksums made again. A label's
// rule then patches only what its own form carries.
void Cycle_Buffers_From_Lot(Station& s);
// A cycle without a label (the right button): the lot as it is.
void Unlabelled_Cycle_Buffers(Station& s);

// Loads data files without the dialogue (a preset load): the same reading,
// model lookup and date stamping as Load_File, with the date given (year as typed, e.g. 2004)
// and the port choice 0, or 3 when a digital file is given. display_name* is what the
// screens show (at most 12 characters). Returns 1, or -1 when a file could not be read.
int Load_Files_Direct(Station& s, const char* analog_path, const char* analog_name, const char* digital_path,
                      const char* digital_name, int year, int month, int day);

}  // namespace station
