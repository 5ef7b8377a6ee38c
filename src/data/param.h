#pragma once
// Title rows, the main screen and the result pictures.
#include "station/station.h"

namespace station {

void Display_title(Station& s);
void Display_main(Station& s);
void Display_data(Station& s, int digital_data);
void Erase(Station& s);
void OK_MSG(Station& s, const char* msg_title);
void ERROR(Station& s, const char* msg_title);  // also pulses the jig's NG line
// The ERROR picture alone: no pause and no NG pulse (the EDID 2.0 build's error screen).
void Error_Picture(Station& s, const char* msg_title);
void WARNING(Station& s, const char* msg_title);
// The good result. Where its screen stands a while before the jig's OK pulse (the QC build),
// the stores are read again first: 1, or the re-read's failure (negative, shown, no OK given)
// when the monitor no longer holds what was verified.
int OK(Station& s);
// A CMS record that could not be written, on row 24 (every result picture repeats it).
void show_record_notice(Station& s);

}  // namespace station
