/*
 * Splits a BIOS parameter byte by shifts and masks: 0xE3 gives 9600 baud, no parity, 1 stop bit
 * and 8 data bits.
 */
#include "platform/uart.h"

namespace platform {

LineSettings decode_bios_params(uint8_t p) {
    static constexpr unsigned kBaud[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
    LineSettings ls{};
    ls.baud = kBaud[(p >> 5) & 7];
    switch ((p >> 3) & 3) {
    case 1: ls.parity = 'O'; break;
    case 3: ls.parity = 'E'; break;
    default: ls.parity = 'N'; break;
    }
    ls.stop_bits = (p & 0x04) ? 2 : 1;
    ls.data_bits = 5 + (p & 3);
    return ls;
}

}  // namespace platform
