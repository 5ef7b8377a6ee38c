#include "pqs/serial.h"

namespace station {

void Initial_Serial_Port(Station& s, int port) {
    platform::Uart* u = port == 0 ? s.m.com1 : s.m.com2;
    // 9600 baud, no parity, one stop bit, 8 data bits.
    u->bios_init(s.build.serial_params);
}

void Write_MCR(Station& s, int port, int value) {
    platform::Uart* u = port == 0 ? s.m.com1 : s.m.com2;
    u->write_mcr(static_cast<uint8_t>(value));
}

}  // namespace station
