// The frames the station sends to the PQS host, the ring they wait in, and the exchange with
// the host, which polls each station of the line and lets it send only when polled.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "data/param.h"
#include "platform/uart.h"
#include "pqs/pqs.h"
#include "serial_no/buyer_table.h"
#include "station/video.h"

namespace station {

namespace {

constexpr uint8_t kMark = 0x7E;
constexpr int kDateTimeLen = 15;
constexpr int kReceiveLimit = 124;
constexpr int kAckReceives = 4;
constexpr int kReplyReceives = 500;
constexpr int kSendFailuresMax = 7;   // the eighth ends the exchange
constexpr int kOtherFramesMax = 110;

uint64_t now_ns(Station& s) { return s.m.clock->now_ns(); }

// The exchange under way has run out of its time.
bool exchange_over(Station& s) { return s.exchange_deadline_ns != 0 && now_ns(s) >= s.exchange_deadline_ns; }

// Local standard time: the frames carry the time without the daylight-saving shift.
std::tm standard_time(Station& s) {
    std::tm t = s.m.clock->local_time();
    if (t.tm_isdst > 0) {
        tzset();
        const long shift = t.tm_gmtoff + timezone;  // how far daylight-saving time runs ahead
        std::tm copy = t;
        std::time_t as_utc = timegm(&copy) - shift;
        gmtime_r(&as_utc, &t);
        t.tm_isdst = 0;
    }
    return t;
}

// Waits up to one window for the transmitter to take a byte.
bool transmitter_free(Station& s, platform::Uart& u) {
    const uint64_t until = now_ns(s) + kPqsWindowMs * 1000000ull;
    for (;;) {
        if (u.read_lsr() & platform::lsr::ThrEmpty) return true;
        if (now_ns(s) >= until) return false;
        delay(s, 1);
    }
}

// Up to n characters of a host frame's text, terminated.
void take_text(char* into, const uint8_t* from, size_t n) {
    size_t k = 0;
    while (k < n && from[k]) {
        into[k] = static_cast<char>(from[k]);
        ++k;
    }
    into[k] = 0;
}

void blank_out(char* text) {
    for (char* p = text; *p; ++p) *p = ' ';
}

bool letter_or_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int wrap(int token) { return token >= kPqsSlots ? 0 : token; }

// The message text of the newest frame (its data without the date-time text) into Dis_Buff1.
void show_newest_text(Station& s) {
    const ss& slot = s.S_Buff[(wrap(s.Buff_Token) + kPqsSlots - 1) % kPqsSlots];
    const int text_len = slot.len - 11 - kDateTimeLen;
    int n = text_len < 0 ? 0 : text_len;
    if (n > static_cast<int>(sizeof s.Dis_Buff1) - 1) n = sizeof s.Dis_Buff1 - 1;
    std::memcpy(s.Dis_Buff1, slot.data + 8, static_cast<size_t>(n));
    s.Dis_Buff1[n] = 0;
}

// The data box's two lines for a text that no frame holds.
void too_long_text(Station& s, const char* text) {
    std::snprintf(s.Dis_Buff1, sizeof s.Dis_Buff1, "%.20s", text);
    std::snprintf(s.Dis_Buff2, sizeof s.Dis_Buff2, "Too long for PQS");
}

}  // namespace

int DataFormatForPQS(int id, uint8_t* dest, const char* src, const std::tm& t) {
    std::memset(dest, 0, kPqsFrameMax);
    const size_t text_len = strnlen(src, kPqsTextMax + 1);
    if (text_len > static_cast<size_t>(kPqsTextMax)) return 0;
    char when[64];
    std::snprintf(when, sizeof when, ":%.2d%.2d%.2d%.1d:%.2d%.2d%.2d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday,
                  t.tm_wday + 1, t.tm_hour, t.tm_min, t.tm_sec);
    when[kDateTimeLen] = 0;  // a time out of its ranges still gives 15 characters

    const uint8_t header[6] = {kMark, kMark, 0x01, static_cast<uint8_t>(id & 0xFF), 0x01, 0x33};
    std::memcpy(dest, header, sizeof header);
    const int n = static_cast<int>(text_len) + kDateTimeLen;
    dest[6] = static_cast<uint8_t>(n + 2);
    dest[7] = 0x00;
    std::memcpy(dest + 8, src, text_len);
    std::memcpy(dest + 8 + text_len, when, std::strlen(when));
    dest[8 + n] = 0x23;
    uint8_t check = 0;
    for (int i = 3; i <= 8 + n; ++i) check ^= dest[i];
    dest[9 + n] = check;
    dest[10 + n] = kMark;
    return n + 11;
}

int DataFormatForPQS(Station& s, int id, uint8_t* dest, const char* src) {
    return DataFormatForPQS(id, dest, src, standard_time(s));
}

int SendToPQS(Station& s, int SendNum, const uint8_t* SendStr) {
    platform::Uart* u = s.m.com2;
    if (!u) return -1;
    u->write_mcr(platform::mcr::DTR | platform::mcr::RTS);
    for (int i = 0; i < SendNum; ++i) {
        if (!transmitter_free(s, *u)) {
            u->write_mcr(platform::mcr::DTR);
            return -1;
        }
        u->write_data(SendStr[i]);
    }
    u->write_mcr(platform::mcr::DTR);
    return 1;
}

int RecvFromPQS(Station& s, int id, uint8_t* Data) {
    // The whole buffer, not only up to its first zero: a host frame with a zero early on
    // would otherwise leave an older frame's identity and code behind for a silent window.
    std::memset(Data, 0, kPqsReceiveMax);
    platform::Uart* u = s.m.com2;
    int pos = 0, count = 0;
    if (u) {
        uint64_t quiet_since = now_ns(s);
        for (;;) {
            if (u->read_lsr() & platform::lsr::DataReady) {
                const uint8_t b = u->read_data();
                if (count >= kReceiveLimit) return -2;
                Data[pos] = b;
                ++count;
                quiet_since = now_ns(s);
                if (Data[0] != kMark) continue;  // noise before the start mark is written over
                if (pos >= 4 && b == kMark) break;
                if (!(pos == 2 && b == kMark)) ++pos;  // further start marks are written over
                continue;
            }
            if (now_ns(s) - quiet_since >= kPqsWindowMs * 1000000ull || exchange_over(s)) break;
            // Until the window (or the exchange's time) ends or a byte comes, whichever is first.
            uint64_t until = quiet_since + kPqsWindowMs * 1000000ull;
            if (s.exchange_deadline_ns != 0) until = std::min(until, s.exchange_deadline_ns);
            wait_input(s, until, u);
        }
    }
    if (Data[3] != static_cast<uint8_t>(id & 0xFF)) return -7;
    switch (Data[4]) {
    case 0x06: return 6;
    case 0x09: return 9;
    case 0x62: return 98;
    default: return -7;
    }
}

int DataTransmit(Station& s, int id, const uint8_t* data, int len, int opt) {
    s.PQS_ResultOk = 0;
    if (SendToPQS(s, len, data) != 1) return -1;
    bool acknowledged = false;
    for (int i = 0; i < kAckReceives && !acknowledged && !exchange_over(s); ++i)
        acknowledged = RecvFromPQS(s, id, s.ReceiveData) == 6;
    if (!acknowledged) return 0;
    blank_out(s.Dis_Buff1);
    blank_out(s.Dis_Buff2);

    int replies = 0;
    // Replies that do not come within the exchange's time are given up as when their windows
    // run out: the host has taken the frame.
    for (int i = 0; i < kReplyReceives && !exchange_over(s); ++i) {
        if (RecvFromPQS(s, id, s.ReceiveData) != 98) continue;
        take_text(s.Dis_Buff1, s.ReceiveData + 5, 16);
        take_text(s.Dis_Buff2, s.ReceiveData + 21, 16);
        PQS_Data_Display(s);
        if (opt == 0) return 6;
        ++replies;
        if (opt == 2 && replies == 2) {
            take_text(s.PO_Start_No, s.ReceiveData + 5, 20);
            take_text(s.PO_End_No, s.ReceiveData + 25, 20);
            std::memcpy(s.Dis_Buff1, s.PO_Start_No, sizeof s.Dis_Buff1);
            std::memcpy(s.Dis_Buff2, s.PO_End_No, sizeof s.Dis_Buff2);
            Select_Buyer_By_PO(s);
            Display_title(s);
        }
        if (replies == 2) {
            s.PQS_ResultOk = opt;
            return 98;
        }
    }
    return 6;
}

int PQS_Send_Receive_Process(Station& s, int id) {
    int ret = 0;
    while (s.Token < kPqsSlots && s.S_Buff[s.Token].len >= 2) {
        int retry_cnt1 = 0, retry_cnt2 = 0;
        int other_frames = 0;  // acknowledges and replies while waiting for the poll
        s.exchange_deadline_ns = now_ns(s) + kPqsExchangeMs * 1000000ull;
        for (;;) {
            ret = RecvFromPQS(s, id, s.ReceiveData);
            // A host that keeps polling but never acknowledges leaves no quiet window after
            // the fourth send failure, and one that keeps sending other frames never polls:
            // both end the exchange too, after about as long as the 112 failed receives take,
            // instead of holding the station for good.
            if (ret == 9 && !exchange_over(s)) {
                ss& slot = s.S_Buff[s.Token];
                ret = DataTransmit(s, id, slot.data, slot.len, slot.opt);
                if (ret == 6 || ret == 98) {
                    slot.len = 0;
                    slot.data[0] = 0;
                    ++s.Token;
                    break;
                }
                if (++retry_cnt2 <= kSendFailuresMax && !exchange_over(s)) continue;
            } else if (exchange_over(s)) {
                // Out of time (a line dripping noise keeps every window open).
            } else if (ret != -7 && ret != -2) {
                if (++other_frames <= kOtherFramesMax) continue;
            } else if (retry_cnt2 <= 3 && retry_cnt1 <= 110) {
                ++retry_cnt1;
                continue;
            }
            // The host did not take the frames: they wait for the next exchange.
            s.exchange_deadline_ns = 0;
            show_newest_text(s);
            std::snprintf(s.Dis_Buff2, sizeof s.Dis_Buff2, "PQS not Connect.");
            s.Buff_Token = wrap(s.Buff_Token);
            return ret;
        }
    }
    s.exchange_deadline_ns = 0;
    s.Token = wrap(s.Token);
    s.Buff_Token = wrap(s.Buff_Token);
    return ret;
}

int PQS_Token_Process(Station& s, int id, const char* szData, int opt) {
    if (strnlen(szData, kPqsTextMax + 1) > static_cast<size_t>(kPqsTextMax)) {
        // Its frame would not fit a slot: nothing is queued, and the box tells the operator.
        too_long_text(s, szData);
        return 0;
    }
    s.Buff_Token = wrap(s.Buff_Token);
    ss& slot = s.S_Buff[s.Buff_Token];
    slot.len = static_cast<int16_t>(DataFormatForPQS(s, id, slot.data, szData));
    slot.opt = static_cast<int16_t>(opt);
    ++s.Buff_Token;
    return PQS_Send_Receive_Process(s, id);
}

void Show_Too_Long_For_PQS(Station& s, const char* text) {
    too_long_text(s, text);
    PQS_Data_Display(s);
}

void Select_Buyer_By_PO(Station& s) {
    const Program prog = s.build.program;
    const Buyer now = buyer_of(prog, s.WhatModel);
    const char* P = s.PO_Start_No;
    const bool korean = now != Buyer::ORBANEX && static_cast<unsigned char>(P[3]) <= '9' &&
                        (P[4] == 'H' || (P[4] == '3' && letter_or_digit(P[13])));
    Buyer next = now;
    switch (now) {
    case Buyer::ARVELO:
    case Buyer::ARVELO_K: next = korean ? Buyer::ARVELO_K : Buyer::ARVELO; break;
    case Buyer::BRON: next = korean ? Buyer::BRON_K : (letter_or_digit(P[19]) ? Buyer::BRON_New : Buyer::BRON); break;
    case Buyer::BRON_K: next = korean ? Buyer::BRON_K : Buyer::BRON; break;
    case Buyer::BRON_New: next = korean ? Buyer::BRON_K : Buyer::BRON_New; break;
    case Buyer::JX:
    case Buyer::JX_Korea: next = korean ? Buyer::JX_Korea : Buyer::JX; break;
    case Buyer::ZEL:
    case Buyer::ZEL_KR: next = korean ? Buyer::ZEL_KR : Buyer::ZEL; break;
    case Buyer::POLDARE: next = korean ? Buyer::ORBANEX : Buyer::POLDARE; break;
    case Buyer::ORBANEX:
        next = (static_cast<unsigned char>(P[12]) <= '9' && !letter_or_digit(P[13])) ? Buyer::POLDARE : Buyer::ORBANEX;
        break;
    default: break;
    }
    if (next != now) {
        const int row = buyer_index(prog, next);
        if (row >= 0) s.WhatModel = row;
    }
}

}  // namespace station
