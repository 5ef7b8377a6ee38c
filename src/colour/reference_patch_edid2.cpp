// The EDID 2.0 build's reduced reference patch: before a verification of a finished monitor
// the expected block takes the monitor's own serial-number string, which no data file can
// know. data3 keeps the block as loaded for the restore after a failed comparison.
#include <cstring>

#include "link/iic_com.h"
#include "viewer/decoding2.h"

namespace station {

void Change_EDID_Data_For_QC(Station& s) {
    std::memcpy(s.data3, s.data, sizeof s.data3);
    for (int k = 40; k <= 55; ++k) s.data[k] = s.data1[k];
    Cal_Checksum(s);
}

}  // namespace station
