#pragma once
// Program-wide variables owned by the data modules (part of the Station context).
#include <cstdint>

namespace station {

struct DataVars {
};

}  // namespace station
