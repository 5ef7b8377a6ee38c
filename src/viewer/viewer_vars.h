#pragma once
// Program-wide variables owned by the viewer modules (part of the Station context).
#include <cstdint>

namespace station {

struct ViewerVars {
    int16_t RGBcolor[6] = {};    // Rx, Ry, Gx, Gy, Bx, By in thousandths (Dco_color_RGB)
};

}  // namespace station
