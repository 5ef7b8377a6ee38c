#pragma once
// Program-wide variables owned by the serial_no modules (part of the Station context).
#include <cstdint>

namespace station {

struct SerialNoVars {
};

}  // namespace station
