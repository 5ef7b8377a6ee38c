#pragma once
// Program-wide variables owned by the colour modules (part of the Station context).
#include <cstdint>

namespace station {

struct ColourVars {
};

}  // namespace station
