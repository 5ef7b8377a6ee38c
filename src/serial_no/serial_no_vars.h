#pragma once
// Program-wide variables owned by the serial_no modules (part of the Station context).
#include <cstdint>

namespace station {

// Labels hold at most 30 characters; the text buffers keep one more cell for the terminator,
// so that a full-length label can be copied from one to another without running past it.
constexpr int kLabelMax = 30;

struct SerialNoVars {
    int barcode[kLabelMax] = {};             // the label as read: one character code per entry,
                                             // the Enter key word behind the last one
    char barbuff[kLabelMax + 1] = {};        // the label as an upper-case string
    char OldBarcode[kLabelMax + 1] = {};     // label of the last good monitor
    char szCompare[kLabelMax + 1] = {};      // the label the sequence rule expects next
    char szSetSerialNo[kLabelMax + 1] = {};  // set serial number reported to the PQS host
    char szSerial[kLabelMax + 1] = {};       // text form of the EDID's 4-byte serial number
    int nSerialIndex = 0;                    // descriptor (1 to 4) that took the serial text
    int What_label = 0;                      // ZEL label kind: 1 box label, 2 set label
};

}  // namespace station
