// The EDID 2.0 build's MCU transfers.
#include "link/mcu2.h"

namespace station {

int Mcu_Chunk_Address(const Station& s, int k) {
    // The model gives sixteen 8-byte block addresses, the 128 bytes of an EDID 1.x block; the
    // 256-byte block is sent in 32 frames of 8. The second half goes 128 bytes on from the
    // first, so that a model with contiguous addresses gets one contiguous 256-byte copy.
    if (k < 0 || k > 31) return 0;
    const int addr = s.Startaddr[k % 16] + (k < 16 ? 0 : 0x80);
    return addr & 0xFF;  // one address byte in the frame
}

}  // namespace station
