#pragma once
// Program-wide variables owned by the link modules (part of the Station context).
#include <cstdint>

namespace station {

struct LinkVars {
};

}  // namespace station
