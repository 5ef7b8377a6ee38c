// Before a verification of a finished monitor, the expected EDID takes over what is meant to
// differ from the data file: the monitor's serial number, and its colour data or its
// serial-number text. The saved copy in data3 lets a failed comparison undo the patch.
#include "colour/color_v2.h"

#include "serial_no/buyer_table.h"
#include "viewer/decoding.h"

namespace station {

namespace {

void copy_into(int16_t* to, const Station& s, int from, int last) {
    for (int i = from; i <= last; ++i) to[i] = s.data1[i];
}

// The checksum byte at the end of the 128-byte block that starts at first.
void block_checksum(int16_t* e, int first) {
    int sum = 0;
    for (int i = first; i < first + 127; ++i) sum += e[i];
    e[first + 127] = static_cast<int16_t>((256 - (sum & 0xFF)) & 0xFF);
}

}  // namespace

void Change_EDID_Data_For_QC(Station& s, int nJigPortNo, int max_byte) {
    if (max_byte != 256) max_byte = 128;
    int16_t* R = nJigPortNo == 3 ? s.data2 : s.data;
    for (int i = 0; i < max_byte; ++i) s.data3[i] = R[i];
    copy_into(R, s, 12, 15);
    // The colour data always goes into the analog EDID: colour-data models have one input.
    if (buyer_of(s.build.program, s.WhatModel) == Buyer::NEW_ARVEL) {
        copy_into(s.data, s, 23, 23);
        copy_into(s.data, s, 25, 32);
        copy_into(s.data, s, 114, 125);
    } else if (s.flag_CMS) {
        copy_into(s.data, s, 25, 32);
        copy_into(s.data, s, 78, 83);
        for (int i = 84; i <= 89; ++i) s.data[i] = 0x20;
        copy_into(s.data, s, 96, 107);
    } else {
        // The monitor's serial-number descriptor: a detailed timing whose byte 3 happens to be
        // 0xFF is not one, and its bytes stay to be compared as loaded.
        for (int start = 54; start <= 108; start += 18) {
            if (!is_serial_number_descriptor(s.data1 + start)) continue;
            copy_into(R, s, start + 5, start + 17);
            break;
        }
    }
    // Each 128-byte block keeps its own checksum: the patch touches block 0 only, and the
    // monitor's block 0 sums to 0 by itself, so its byte 127 is compared as it is.
    block_checksum(R, 0);
    if (max_byte == 256) block_checksum(R, 128);
}

}  // namespace station
