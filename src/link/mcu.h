#pragma once
// The MCU transfer protocol: write frames to the MCU at 0x6E, each confirmed by a reply frame
// that the MCU sends as bus master to the station's own address 0x50, and the read-back of
// the MCU's copy through the display's capabilities string. All on channel 0.
#include "station/station.h"

namespace station {

int SaveEDIDtoMCU(Station& s);       // 1 written, -8 to -1 the frame field that failed
void Slave_Receive(Station& s);      // one reply frame into cBuff (cBuff_count bytes)
int GetVcpCapability(Station& s, int offset_high, int offset_low);  // 1 sent, -1 refused
int VcpReply(Station& s);            // 25 bytes into Buff; -1 the read address was refused
// Reads the MCU's EDID block (data1[0..127]) or product-code list (data1[0..22]); 1 when found.
int ReadMcuEdid(Station& s);
int ReadMcuDataN_Check(Station& s);  // 1 the MCU copy is right, -3 it differs, -4 unreadable

// --- building blocks, also for the EDID 2.0 build's frames of 8 bytes ---

// One write frame: 0x6E, 0x50, 0x80 + count + 2, 0x69, addr, count bytes of `bytes`, the check
// byte (XOR of all before it), then a stop. Clears cBuff[0..6] to 0xFF first. resend_first:
// a refused 0x6E is sent once more after a new start. Returns 1, or the refused field as
// -1 (0x6E), -2 (0x50), -3 (length), -4 (0x69), -5 (address), -6 (data), -7 (check byte);
// a refused data byte ends the frame at once, without a stop.
int Send_Mcu_Frame(Station& s, int addr, const int16_t* bytes, int count, bool resend_first);
// The reply receiver: what it writes to release the lines and to acknowledge a byte, how many
// times 65 536 polls it waits for the MCU to begin, and how many bytes it keeps (cBuff holds 25).
struct McuReceiver {
    uint8_t release, ack;
    int first_wait;
    int size;
};
void Slave_Receive(Station& s, const McuReceiver& rx);
// The 25 bytes of a capabilities reply into Buff, once its read address was acknowledged;
// ends with a stop condition.
void Vcp_Read_Bytes(Station& s);
// The acceptance rule of a confirmation in r[0..count-1] for the chunk at chunk_addr. A frame
// whose check byte lies beyond the bytes received is refused.
bool Mcu_Reply_Accepted(const unsigned char* r, int count, int chunk_addr);
// The data bytes (length - 3) a capabilities reply of 25 bytes carries; -1 when its length
// points outside the 25 bytes or its check byte is wrong.
int Vcp_Reply_Length(const unsigned char* buff);
// Appends the n data bytes of the reply in Buff to VcpStore, as many as the store still has
// room for; returns the bytes kept.
int Vcp_Append(Station& s, int n);
// Collects the capabilities string into VcpStore with the given request and reply (up to 100
// requests, a wrong check byte retried 5 times, with 9 stop conditions first when asked): 1
// collected, -1 a request refused, -2 a reply refused, -3 six wrong check bytes in a row.
int Collect_Vcp_String(Station& s, int (*request_fragment)(Station&, int, int), int (*read_reply)(Station&),
                       bool stops_after_wrong);
// Searches the collected string (VcpStore) for an EDID header, then for a product-code list,
// at each position; copies the find into data1 and tmp_data. 1 found, -4 nothing.
int Find_Mcu_Data(Station& s);

}  // namespace station
