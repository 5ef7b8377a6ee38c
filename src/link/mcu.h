#pragma once
// The MCU transfer protocol.
#include "station/station.h"

namespace station {

int SaveEDIDtoMCU(Station& s);       // 1 written, -8 to -1 the frame field that failed
int ReadMcuDataN_Check(Station& s);  // 1 the MCU copy is right, negative otherwise (shown)
// Reads the MCU's EDID block (data1[0..127]) or product-code list (data1[0..22]); 1 when found.
int ReadMcuEdid(Station& s);

}  // namespace station
