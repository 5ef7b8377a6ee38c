#pragma once
// The EDID 2.0 build's MCU transfers: the 256-byte block in 32 frames of 8 bytes, and its
// read-back through the capabilities string.
#include "station/station.h"

namespace station {

int SaveEDIDtoMCU_edid2(Station& s);  // 1 written; -1 to -8 the frame field that failed
int ReadMcuEdid_edid2(Station& s);    // 256 bytes into data1 (and tmp_data); 1 found
// MCU address of chunk k (0 to 31): the model's sixteen block addresses for the first half of
// the block, the same addresses 128 further on for the second half.
int Mcu_Chunk_Address(const Station& s, int k);

}  // namespace station
