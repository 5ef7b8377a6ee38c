#pragma once
// Program-wide variables owned by the viewer modules (part of the Station context).
#include <cstdint>

namespace station {

struct ViewerVars {
    char szSerial[26] = {};      // ID serial number in the current buyer's form (GetSerialNo)
    int16_t RGBcolor[6] = {};    // Rx, Ry, Gx, Gy, Bx, By in thousandths (Dco_color_RGB)
};

}  // namespace station
