#pragma once
// Program-wide variables owned by the viewer modules (part of the Station context).
#include <cstdint>

namespace station {

struct ViewerVars {
};

}  // namespace station
