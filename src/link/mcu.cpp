// The MCU transfer protocol. The station writes the EDID in frames of 16 bytes; the MCU
// confirms each by becoming bus master and sending a short frame to the station's address,
// which the station receives by watching the lines (it clocks nothing itself then). The copy
// is read back through the capabilities string, in which the EDID block or the MCU's list of
// product codes is found by its first bytes.
#include "link/mcu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/param.h"
#include "link/pciic.h"
#include "link/verify.h"
#include "station/record.h"
#include "station/video.h"

namespace station {

namespace {

constexpr int kMcuWrite = 0x6E;
constexpr int kMcuRead = 0x6F;
constexpr int kHostAddress = 0x50;
constexpr int kStoreCommand = 0x69;
constexpr int kEdidHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr int kListSize = 23;  // the list's four header bytes and six entries of three
// A wait of the reply receiver gives up after this many reads of the status register; the
// first one, for the MCU to begin, after three times as many. With a port read of 1 to 2 us
// that is 65 to 130 ms.
constexpr long kPolls = 65536;

uint8_t status(Station& s) { return s.m.lpt->read_status(); }
void out(Station& s, uint8_t v) {
    const uint64_t start = s.m.clock->now_ns();
    s.m.lpt->write_data(v);
    Bus_Edge(s, start);
}
void dT(Station& s, int n) { Delay(s, n * s.T); }
bool sda(uint8_t st) { return st & 0x80; }
bool scl(uint8_t st) { return st & 0x08; }

// Reads the status until pred holds; false when the polls ran out.
template <class Pred> bool wait_for(Station& s, uint8_t& st, Pred pred, long polls = kPolls) {
    for (long i = 0; i < polls; ++i) {
        st = status(s);
        if (pred(st)) return true;
    }
    return false;
}

void stops(Station& s, int n) {
    for (int i = 0; i < n; ++i) Iic_Stop(s, 0);
}

}  // namespace

int Send_Mcu_Frame(Station& s, int addr, const int16_t* bytes, int count, bool resend_first) {
    std::memset(s.cBuff, 0xFF, 7);
    Iic_Start(s, 0);
    if (!Send_One(s, kMcuWrite, 0)) {
        if (!resend_first) return -1;
        std::memset(s.cBuff, 0xFF, 7);
        Iic_Start(s, 0);
        if (!Send_One(s, kMcuWrite, 0)) return -1;
    }
    int check = kMcuWrite;
    const int header[4] = {kHostAddress, 0x80 + count + 2, kStoreCommand, addr & 0xFF};
    for (int i = 0; i < 4; ++i) {
        if (!Send_One(s, header[i], 0)) return -2 - i;
        check ^= header[i];
    }
    for (int i = 0; i < count; ++i) {
        const int b = bytes[i] & 0xFF;
        if (!Send_One(s, b, 0)) return -6;
        check ^= b;
    }
    if (!Send_One(s, check & 0xFF, 0)) return -7;
    Iic_Stop(s, 0);
    return 1;
}

bool Mcu_Reply_Accepted(const unsigned char* r, int count, int chunk_addr) {
    // r0 address byte, r1 the MCU's address, r2 0x80 + L, L payload bytes, the check byte.
    if (count < 4) return false;
    const int len = r[2] - 0x80;
    if (len < 0 || 3 + len >= count) return false;
    int x = 0;
    for (int i = 0; i <= 2 + len; ++i) x ^= r[i];
    if (x != r[3 + len]) return false;
    // The last payload byte names the chunk; the test on r0 lets any reply to the station's
    // own address through, whichever chunk it names (the read-back checks the copy).
    const int e = r[2 + len] != (chunk_addr & 0xFF) ? 1 : 0;
    return r[0] != e && r[1] != 0;
}

int SaveEDIDtoMCU(Station& s) {
    gotoxy(s, 21, 10);
    cprintf(s, "Write EDID to MCU...  Wait... !!!");
    // Both counters run over the whole transfer, not per chunk.
    int data_errors = 0, refused = 0;
    for (int k = 0; k < 8;) {
        const int addr = s.Startaddr[2 * k] & 0xFF;
        const int r = Send_Mcu_Frame(s, addr, &s.data[16 * k], 16, true);
        if (r == -6) {
            if (data_errors > 2) return -6;
            ++data_errors;
            continue;
        }
        if (r != 1) return r;
        Slave_Receive(s);
        if (Mcu_Reply_Accepted(s.cBuff, s.cBuff_count, addr)) {
            ++k;
            continue;
        }
        if (refused >= 2) return -8;
        ++refused;
        Record_Retry(s);
        gotoxy(s, 21, 11);
        cprintf(s, "Retry(%d)...  Wait...     ", refused);
        Iic_Stop(s, 0);
        delay(s, 60);
    }
    return 1;
}

void Slave_Receive(Station& s) { Slave_Receive(s, McuReceiver{0x77, 0xF7, 3, 25}); }

void Slave_Receive(Station& s, const McuReceiver& rx) {
    s.cBuff_count = 0;
    uint8_t st = 0;
    out(s, rx.release);  // SDA and the channel-0 clock released: the MCU drives them now
    st = status(s);
    if (!sda(st) || !scl(st)) return;
    // The MCU's start condition, then its first clock low.
    if (!wait_for(s, st, [](uint8_t v) { return !sda(v) || !scl(v); }, rx.first_wait * kPolls)) return;
    if (!wait_for(s, st, [](uint8_t v) { return !sda(v) && !scl(v); })) return;
    auto clock_high = [](uint8_t v) { return scl(v); };
    auto clock_low = [](uint8_t v) { return !scl(v); };
    // A longer frame than the store is not acknowledged past it, so the MCU ends it.
    const int size = std::min(rx.size, static_cast<int>(sizeof s.cBuff));
    for (int pos = 0; pos < size; ++pos) {
        if (!wait_for(s, st, clock_high)) return;
        int byte = sda(st) ? 1 : 0;
        const uint8_t was = st;
        if (!wait_for(s, st, [was](uint8_t v) { return v != was; })) return;
        if (scl(st)) return;  // SDA moved while the clock was high: a stop (or a start)
        for (int bit = 1; bit < 8; ++bit) {
            if (!wait_for(s, st, clock_high)) return;
            byte = (byte << 1) | (sda(st) ? 1 : 0);
            if (!wait_for(s, st, clock_low)) return;
        }
        out(s, rx.ack);  // acknowledge: SDA low through the ninth clock
        const bool clocked = wait_for(s, st, clock_high) && wait_for(s, st, clock_low);
        out(s, rx.release);
        if (!clocked) return;
        s.cBuff[pos] = static_cast<unsigned char>(byte);
        s.cBuff_count = pos + 1;
    }
}

int GetVcpCapability(Station& s, int offset_high, int offset_low) {
    Iic_Start(s, 0);
    bool ok = Send_One(s, kMcuWrite, 0);
    if (!ok) {
        Iic_Start(s, 0);
        ok = Send_One(s, kMcuWrite, 0);
    }
    const int hi = offset_high & 0xFF, lo = offset_low & 0xFF;
    const int frame[6] = {0x51, 0x83, 0xF3, hi, lo, hi ^ lo ^ 0x4F};
    for (int b : frame) ok = Send_One(s, b, 0) == 1 && ok;
    if (!ok) {
        stops(s, 9);
        return -1;
    }
    Iic_Stop(s, 0);
    // The MCU's time to prepare the fragment.
    s.bus_wait_ns += 10'000'000;
    delay(s, 10);
    return 1;
}

int VcpReply(Station& s) {
    Iic_Start(s, 0);
    if (!Send_One(s, kMcuRead, 0)) return -1;
    Vcp_Read_Bytes(s);
    return 1;
}

void Vcp_Read_Bytes(Station& s) {
    std::memset(s.Buff, 0, sizeof s.Buff);
    for (int i = 0; i < 25; ++i) {
        int v = 0;
        for (int b = 0; b < 8; ++b) {
            dT(s, 4);
            out(s, 0x77);
            dT(s, 2);
            v = (v << 1) | (sda(status(s)) ? 1 : 0);
            dT(s, 3);
            out(s, 0x7F);
        }
        s.Buff[i] = static_cast<unsigned char>(v);
        if (i == 24) break;
        out(s, 0xFF);
        dT(s, 5);
        out(s, 0xF7);
        dT(s, 8);
        out(s, 0xFF);
        dT(s, 1);
        out(s, 0x7F);
        dT(s, 15);
    }
    Iic_Stop(s, 0);
}

int Vcp_Reply_Length(const unsigned char* buff) {
    // Buff[0] address, Buff[1] 0x80 + L, reply code, two offset bytes, L - 3 data bytes, check.
    const int len = buff[1] - 0x80;
    if (len < 3 || len + 2 > 24) return -1;
    int x = kHostAddress;
    for (int i = 0; i <= len + 1; ++i) x ^= buff[i];
    return x == buff[len + 2] ? len - 3 : -1;
}

int Vcp_Append(Station& s, int n) {
    const int capacity = static_cast<int>(sizeof s.VcpStore);
    const int keep = std::clamp(std::min(n, 19), 0, capacity - s.VcpStore_count);
    std::memcpy(s.VcpStore + s.VcpStore_count, s.Buff + 5, static_cast<size_t>(keep));
    s.VcpStore_count += keep;
    return keep;
}

int Find_Mcu_Data(Station& s) {
    // Past the bytes collected the store reads as cleared, and nothing is read past its end.
    auto at = [&s](int p) -> int { return p < s.VcpStore_count ? s.VcpStore[p] : 0; };
    auto take = [&](int p, int n) {
        for (int i = 0; i < n; ++i) {
            s.data1[i] = int16_t(at(p + i));
            s.tmp_data[i] = s.data1[i];
        }
    };
    for (int p = 0; p < s.VcpStore_count; ++p) {
        bool header = true;
        for (int i = 0; i < 8 && header; ++i) header = at(p + i) == kEdidHeader[i];
        if (header) {
            take(p, 128);
            return 1;
        }
        if (at(p) == 0x00 && at(p + 1) == 0xDD && at(p + 2) == 0xC0 && at(p + 3) >= 1 && at(p + 3) <= 6) {
            take(p, kListSize);
            return 1;
        }
    }
    return -4;
}

int ReadMcuEdid(Station& s) {
    for (int i = 0; i < 128; ++i) s.data1[i] = 0;
    const int r = Collect_Vcp_String(s, GetVcpCapability, VcpReply, true);
    return r == 1 ? Find_Mcu_Data(s) : r;
}

int Collect_Vcp_String(Station& s, int (*request_fragment)(Station&, int, int), int (*read_reply)(Station&),
                       bool stops_after_wrong) {
    std::memset(s.VcpStore, 0, sizeof s.VcpStore);
    s.VcpStore_count = 0;
    const int capacity = static_cast<int>(sizeof s.VcpStore);
    int offset = 0;
    for (int request = 0; request < 100; ++request) {
        int n = -1;
        for (int wrong = 0;; ++wrong) {
            if (request_fragment(s, (offset >> 8) & 0xFF, offset & 0xFF) != 1) return -1;
            if (read_reply(s) != 1) return -2;
            n = Vcp_Reply_Length(s.Buff);
            if (n >= 0) break;
            if (wrong >= 5) return -3;
            if (stops_after_wrong) stops(s, 9);
        }
        // A fragment of no data ends the string.
        const bool last = s.Buff[1] == 0x83;
        Vcp_Append(s, n);
        offset = (offset + n) & 0xFFFF;
        // A string longer than the store: what does not fit is not asked for.
        if (last || s.VcpStore_count == capacity) break;
    }
    return 1;
}

int ReadMcuDataN_Check(Station& s) {
    gotoxy(s, 21, 10);
    cprintf(s, "Read EDID to MCU...   Wait.... !!!");
    int r = ReadMcuEdid(s);
    for (int retry = 1; r != 1 && retry <= 5; ++retry) {
        Record_Retry(s);
        gotoxy(s, 21, 11);
        cprintf(s, " Retry(%d) :  Error No(%d)   !!!", retry, r);
        r = ReadMcuEdid(s);
    }
    int result;
    if (r == 1) {
        if (Check_DDC_Data(s, 0, 128) == 1) return 1;
        WriteString(s, 20, 2, "   The Result checked MCU EDID..!!!   ", 0x2E);
        result = -3;
    } else {
        ERROR(s, " ....!!!    Read error from MCU    ...!!!      ");
        char line[40];
        if (r == -3) std::snprintf(line, sizeof line, " ERROR : No Receive data. ");
        else std::snprintf(line, sizeof line, " Error No = %d            ", r);
        WriteString(s, 46, 22, line, 0x70);
        result = -4;
    }
    WriteString(s, 40, 23, " Push start button or Enter key .......", 0x07);
    if (s.work_method == 3) Unchange_EDID_Data_For_QC(s, 0, 128);
    return result;
}

}  // namespace station
