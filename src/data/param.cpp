#include "data/param.h"

#include "station/video.h"

namespace station {

// Placeholder until the station screens land: the title row and the key bar.
void Display_data(Station& s, int) {
    clrscr(s);
    WriteString(s, 0, 0, " DDC PROGRAM", 0x1E);
    WriteString(s, 0, 24, " File[F5]  Week[F6]  BAR[F3]  Exit[F10]", 0x70);
}

}  // namespace station
