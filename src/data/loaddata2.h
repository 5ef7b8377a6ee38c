#pragma once
// The EDID 2.0 build's data file and production date: one 256-byte block, the week and the
// whole year written into bytes 5 to 7, nothing else changed.
#include "station/station.h"

namespace station {

// Reads the named file as 256 bytes into data; -1 when it cannot be read, -2 when it is cut
// short (shown), with nothing read into data then.
int R_file_edid2(Station& s, const char* name);
// F5: name, the file, the model lookup and the date. 1 loaded; -1 cancelled or refused (the
// name is emptied and the screen drawn again).
int Load_File_edid2(Station& s);
// F6 and the end of a load: the date into bytes 5 (week), 6 and 7 (the year, low byte first).
// 1 accepted (screen cleared and drawn again); -1 Esc or no file loaded.
int Week_Input_edid2(Station& s);
// Every cycle starts from the lot: the block as the lot has it, checksum made again (for a
// cycle without a label, the right button, and before every label's rule).
void Unlabelled_Cycle_Buffers_edid2(Station& s);
// A preset load (the bench's preload): the file and the date given, without the dialogue. A second (digital)
// file does not exist in this build and is refused. 1 loaded, -1 not.
int Load_Files_Direct_edid2(Station& s, const char* path, const char* name, const char* digital_path,
                            const char* digital_name, int year, int month, int day);

}  // namespace station
