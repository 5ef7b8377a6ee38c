// Fuzz target: any bytes as what the MCU sends the station. The first 27 bytes are a write
// confirmation (the chunk address, the number of bytes received, 25 bytes of frame) through
// the acceptance rule; the rest, 25 bytes at a time, are capabilities replies collected as the
// read-back collects them, then searched for the EDID block or the product-code list, which
// goes through the product-code check. Nothing may be read or written outside a buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "builds/builds.h"
#include "data/modelinf.h"
#include "link/mcu.h"
#include "platform/machine.h"
#include "station/station.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::IdleMachine idle;
    station::Station s(idle.m, station::kStamperBuild);

    if (size >= 27) {
        std::memcpy(s.cBuff, data + 2, sizeof s.cBuff);
        s.cBuff_count = data[1] % 26;
        station::Mcu_Reply_Accepted(s.cBuff, s.cBuff_count, data[0]);
        data += 27;
        size -= 27;
    }
    for (size_t at = 0; at + sizeof s.Buff <= size; at += sizeof s.Buff) {
        std::memcpy(s.Buff, data + at, sizeof s.Buff);
        const int n = station::Vcp_Reply_Length(s.Buff);
        if (n < 0) continue;
        station::Vcp_Append(s, n);
        if (s.Buff[1] == 0x83 || s.VcpStore_count == static_cast<int>(sizeof s.VcpStore)) break;
    }
    if (station::Find_Mcu_Data(s) == 1) station::Product_Code_In_List(s);
    return 0;
}
