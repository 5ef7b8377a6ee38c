#pragma once
// Program-wide variables owned by the colour modules (part of the Station context).
#include <cstdint>
#include <string>

namespace station {

struct ColourVars {
    // Colour coefficients c3, c2, c1 of each primary in hundredths (123 is 1.23).
    int16_t red[3] = {}, green[3] = {}, blue[3] = {};
    // Model luminance of each primary: entry 0 the base, entries 1 to 7 the seven test levels.
    // Single precision, as the limits were set for.
    float RY[8] = {}, GY[8] = {}, BY[8] = {};
    // The last monitor's CMS record that could not be written, as the operator is told it
    // (empty once a record is written again); the result pictures show it on their row 24.
    std::string record_notice;
};

}  // namespace station
