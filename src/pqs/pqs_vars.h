#pragma once
// Program-wide variables owned by the pqs modules (part of the Station context).
#include <cstdint>

namespace station {

struct PqsVars {
};

}  // namespace station
