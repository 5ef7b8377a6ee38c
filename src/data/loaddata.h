#pragma once
// The EDID data file and the production week.
#include <cstddef>
#include <cstdint>

#include "station/station.h"

namespace station {

int Load_File(Station& s);   // 1 when new data files were loaded, -1 cancelled or unreadable
int Week_Input(Station& s);  // 1 when a date was accepted; 0 no file loaded or Esc

}  // namespace station

namespace station {

// Reads a data file into data (dual 0) or data2 (dual non-zero); -1 when it cannot be opened.
int R_file(Station& s, const char* name, int dual);

// Pieces of the loading and date dialogues, shared with the EDID 2.0 build's own.
void Blank_Field(Station& s, int column, int row, int count);
void Flash_Message(Station& s, const char* text);  // at (51, 23) for 1.5 s
// A typed word (echoed, ended by Enter) into field; returns its length as typed.
int Read_Word(Station& s, char* field, size_t field_size);
bool Yes_No(Station& s);                           // waits for Y or N, either case
// Years 1990 to 2079 (the week rule counts in 16 bits); a month 1-12 and a day it has.
bool Valid_Production_Year(int year);
bool Valid_Production_Date(int year, int month, int day);
const char* Week_Ordinal(int week);                // "st", "nd", "rd", "th"
// YYYYMMDD typed from column 38 of row, a "/" echoed after the year and the month, Backspace
// takes the previous digit again. true with all eight digits; false on Esc, n the digits typed.
bool Read_Date_Digits(Station& s, int row, int (&digit)[8], int& n);

// The reader's characters: carriage returns dropped, Ctrl-Z ends the file, byte k from
// characters 2k and 2k+1 into assembled, at most kDataFileChars characters (later ones are
// ignored). Returns the characters counted, or -1 when the file cannot be read (missing, not
// a regular file, a read error).
constexpr int kDataFileChars = 514;
int Read_Data_Chars(const char* name, int16_t (&assembled)[kDataFileChars]);

// Stores the week of year (year - 1990, month, day) into byte 16 of both buffers; returns 1.
int Cal_week(Station& s, int year, int month, int day);
// The week number alone, as Cal_week counts it.
int Week_Of(int year, int month, int day);
// Bytes 131-134: the production-date block that the digital EDID's byte 131 asks for.
void Production_Date_Block(Station& s);
// Bytes 127 and 255 of both buffers.
void Calc_Checksums(Station& s);

// Loads data files without the dialogue (the bench's start-up preload): the same reading,
// model lookup and date stamping as Load_File, with the date given (year as typed, e.g. 2004)
// and the port choice 0, or 3 when a digital file is given. display_name* is what the
// screens show (at most 12 characters). Returns 1, or -1 when a file could not be read.
int Load_Files_Direct(Station& s, const char* analog_path, const char* analog_name, const char* digital_path,
                      const char* digital_name, int year, int month, int day);

}  // namespace station
