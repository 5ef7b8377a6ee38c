#pragma once
// The monitor's EEPROM through an I2C adapter of the PC (--bus) in place of the interface
// board: the same page writes, acknowledge polling and reads as the bit-banged bus, as whole
// transactions. The write and read steps above do not change; the page-level primitives pick
// this form when the machine has an adapter.
#include "station/station.h"

namespace station {

inline bool Adapter_Bus(const Station& s) { return s.m.i2c != nullptr; }

// One 8-byte page from src (entries addr to addr + 7, the address wrapping at 256) to the
// EEPROM at dev (0xA0 or 0xA2), then acknowledge polling until the EEPROM answers again or
// 20 ms have passed. ch: the board's channel; only channel 0 is on the adapter's bus (nothing
// is written for another).
void Adapter_Write_Page(Station& s, int ch, int dev, int addr, const int16_t* src);
// count bytes from addr: into first (and second, when given); 0xFF where the read failed (or
// for a channel the adapter does not reach), as the lines show a bus nobody drives.
void Adapter_Read(Station& s, int ch, int dev, int addr, int count, int16_t* first, int16_t* second = nullptr);
// The board check's place: 1 when the adapter answers with plain I2C, else 0 with the board
// check's kind of message.
int Adapter_Check(Station& s);
// A model the adapter can serve: kept in the EEPROM alone, on the first EEPROM. Else 0, after
// a message at the message place.
int Adapter_Serves_Model(Station& s);
// The port choice of a dual-input load: only the first EEPROM is on the adapter's bus.
bool Adapter_Serves_Port(Station& s, int port);

}  // namespace station
