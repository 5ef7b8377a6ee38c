#pragma once
// Program-wide variables owned by the serial_no modules (part of the Station context).
#include <cstdint>

namespace station {

struct SerialNoVars {
    char barbuff[31] = {};     // the label just read, as a string (30 characters at most)
    char OldBarcode[31] = {};  // the label of the last monitor that ended good
};

}  // namespace station
