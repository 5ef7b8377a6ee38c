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
// 0xFF into first (and second) for count entries from addr: what a read of a channel the
// adapter does not reach gives.
void Adapter_Fill_Unread(Station& s, int addr, int count, int16_t* first, int16_t* second);
// Whether the first 8 bytes of an EEPROM may be written over: blank (0xFF), the EDID header
// (or a first page a write left half-way from blank), or at 0xA2 an EDID 2.0 block.
bool Edid_Eeprom_Content(const uint8_t* first8, bool edid2_address);
// Before the first page of a monitor through the adapter: its EEPROM's first bytes are read,
// and anything that is not a monitor's EDID EEPROM is refused (the error picture, the record:
// refused, nothing written); true when refused. False at once on the board.
bool Adapter_Content_Refused(Station& s);
// The adapter's reason for its last failed transfer, on row `row` of an error picture.
void Adapter_Show_Error(Station& s, int row);
// A model the adapter can serve: kept in the EEPROM alone, on the first EEPROM. Else 0, after
// a message at the message place.
int Adapter_Serves_Model(Station& s);
// The port choice of a dual-input load: only the first EEPROM is on the adapter's bus.
bool Adapter_Serves_Port(Station& s, int port);

}  // namespace station
