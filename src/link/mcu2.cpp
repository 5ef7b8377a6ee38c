// The EDID 2.0 build's MCU transfers: 32 frames of 8 bytes, each begun from the idle bus and
// confirmed by the MCU's reply; the read-back of the 256-byte copy through the capabilities
// string.
#include "link/mcu2.h"

#include <cstdio>
#include <cstring>

#include "link/mcu.h"
#include "link/pciic.h"
#include "station/video.h"

namespace station {

namespace {

constexpr int kMcuWrite = 0x6E, kMcuRead = 0x6F, kHostAddress = 0x50, kStoreCommand = 0x69;
constexpr int kChunkBytes = 8;
// Releases the lines with 0x00 and acknowledges with 0x80; waits ten times 65 536 polls for
// the MCU to begin; keeps 12 bytes.
constexpr McuReceiver kReceiver{0x00, 0x80, 10, 12};

// One write frame: 0x6E, 0x50, 0x8A, 0x69, the address, 8 bytes, the check byte, a stop.
// 1, or the refused field as -1 to -7; a refused data byte ends the frame at once.
int send_frame(Station& s, int addr, const int16_t* bytes) {
    std::memset(s.cBuff, 0xFF, 7);
    Idle_State(s);
    Iic_Start(s, 0);
    const int header[5] = {kMcuWrite, kHostAddress, 0x80 + kChunkBytes + 2, kStoreCommand, addr & 0xFF};
    int check = 0;
    for (int i = 0; i < 5; ++i) {
        if (!Send_One(s, header[i])) return -1 - i;
        check ^= header[i];
    }
    for (int i = 0; i < kChunkBytes; ++i) {
        const int b = bytes[i] & 0xFF;
        if (!Send_One(s, b)) return -6;
        check ^= b;
    }
    if (!Send_One(s, check & 0xFF)) return -7;
    Iic_Stop(s, 0);
    return 1;
}

// The capabilities request; one refused byte ends it with a stop and a 60 ms wait.
int get_capability(Station& s, int high, int low) {
    Idle_State(s);
    Iic_Start(s, 0);
    const int hi = high & 0xFF, lo = low & 0xFF;
    const int frame[7] = {kMcuWrite, 0x51, 0x83, 0xF3, hi, lo, hi ^ lo ^ 0x4F};
    for (int b : frame) {
        if (Send_One(s, b)) continue;
        Iic_Stop(s, 0);
        delay(s, 60);
        return -1;
    }
    Iic_Stop(s, 0);
    s.bus_wait_ns += 10'000'000;  // the MCU's time to prepare the fragment
    delay(s, 10);
    return 1;
}

int vcp_reply(Station& s) {
    Idle_State(s);
    Iic_Start(s, 0);
    if (!Send_One(s, kMcuRead)) return -1;
    Vcp_Read_Bytes(s);
    return 1;
}

// The block in the collected string: an EDID 2.0 block has no EDID 1.x header (its byte 0 is
// the version, 0x20), so it is found by its first five bytes as loaded (version, manufacturer
// ID, product code), the bytes the model was looked up by. The 256 bytes from there go into
// data1 and tmp_data; the comparison that follows checks them all.
int find_block(Station& s) {
    auto at = [&s](int p) -> int { return p < s.VcpStore_count ? s.VcpStore[p] : 0; };
    for (int p = 0; p < s.VcpStore_count; ++p) {
        bool found = true;
        for (int i = 0; i < 5 && found; ++i) found = at(p + i) == (s.data[i] & 0xFF);
        if (!found) continue;
        for (int i = 0; i < 256; ++i) s.tmp_data[i] = s.data1[i] = static_cast<int16_t>(at(p + i));
        return 1;
    }
    return -4;
}

}  // namespace

int Mcu_Chunk_Address(const Station& s, int k) {
    // The model gives sixteen 8-byte block addresses, the 128 bytes of an EDID 1.x block; the
    // 256-byte block is sent in 32 frames of 8. The second half goes 128 bytes on from the
    // first, so that a model with contiguous addresses gets one contiguous 256-byte copy.
    if (k < 0 || k > 31) return 0;
    const int addr = s.Startaddr[k % 16] + (k < 16 ? 0 : 0x80);
    return addr & 0xFF;  // one address byte in the frame
}

int SaveEDIDtoMCU_edid2(Station& s) {
    gotoxy(s, 21, 11);
    cprintf(s, "Write EDID to MCU...  Wait... !!!");
    int refused = 0;  // over the whole transfer
    for (int k = 0; k < 32;) {
        const int addr = Mcu_Chunk_Address(s, k);
        const int r = send_frame(s, addr, &s.data[kChunkBytes * k]);
        if (r != 1) return r;
        Slave_Receive(s, kReceiver);
        if (Mcu_Reply_Accepted(s.cBuff, s.cBuff_count, addr)) {
            ++k;
            continue;
        }
        if (refused >= 2) return -8;
        ++refused;
        gotoxy(s, 40, 11);
        cprintf(s, "Retry(%d)...  Wait...     ", refused);
        Iic_Stop(s, 0);
        delay(s, 50);
    }
    return 1;
}

int ReadMcuEdid_edid2(Station& s) {
    gotoxy(s, 21, 11);
    cprintf(s, "Read EDID to MCU...  Wait... !!!");
    for (int i = 0; i < 256; ++i) s.data1[i] = 0;
    // A wrong check byte is asked again without the stop conditions.
    const int r = Collect_Vcp_String(s, get_capability, vcp_reply, false);
    if (r != 1) return r;
    return find_block(s);
}

}  // namespace station
