#pragma once
// The EDID 2.0 build's own frame screens: title rows and key bar, the refresh of the main
// screen through the EDID 2.0 decoder, the page step, and its result pictures.
#include "station/station.h"

namespace station {

// Blanks the page area (rows 6 to 23), draws the frame lines on rows 5 and 24 and the page
// number tno on the upper one.
void Erase_edid2(Station& s);

// Rows 1 and 2 (mode, release, buyer and data file) and the key bar on row 25.
void Display_title_edid2(Station& s);
// The main screen: title rows and key bar, the identification block and page n. It draws over
// the screen as it stands; the callers clear it first where a whole new screen is wanted.
void Display_data_edid2(Station& s, int n);
// PgUp / PgDn: tno wrapped into 1-4, that page drawn again, then a 100 ms pause.
void Display_Tno(Station& s, int tno);

// The good result: the OK banner without a title, the serial-number line where the mode shows
// one, the stores read again after that wait, and the OK pulse on DTR of COM1. 1, or the
// re-read's failure (negative, shown, no OK given).
int OK_edid2(Station& s);
// The ERROR banner without a title; the jig gets no NG pulse from this build.
void ERROR_edid2(Station& s);

}  // namespace station
