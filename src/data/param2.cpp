// The EDID 2.0 build's frame around the decoder's pages.
#include "data/param2.h"

#include <cstdio>
#include <string>

#include "station/video.h"

namespace station {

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
    char title[32];
    std::snprintf(title, sizeof title, " Detail Data #%d ", s.tno);
    WriteString(s, 1, 4, title, 0x20);
}

}  // namespace station
