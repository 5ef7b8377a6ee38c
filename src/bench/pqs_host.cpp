/*
 * Plays the host's side of the PQS dialogue as a state machine without a clock or line of its own:
 * callers pass in the time. take() collects station bytes until frame_done() can check the frame,
 * report it and queue the acknowledge and replies with their send times. next_frame() hands out
 * what has come due, or a poll when nothing is queued or half received, and next_due() tells a
 * sleeping caller when to ask again. The two must apply the same conditions in the same order, or
 * the caller wakes too late or for nothing.
 */
#include "bench/pqs_host.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace bench {

namespace {

constexpr uint8_t kMark = 0x7E;
constexpr uint64_t kMs = 1000000;
constexpr uint64_t kFrameGapNs = 100 * kMs;  // a frame broken off this long is dropped
constexpr size_t kStationFrameMax = 47;      // a station frame fills at most its 48-byte slot
// None of these equals kMark, so noise cannot pass for the start or end of a frame.
constexpr uint8_t kNoise[] = {0x31, 0x00, 0xFF, 0x5A, 0x7F, 0x20};

bool capital(char c) { return c >= 'A' && c <= 'Z'; }

// The station's own classes, which tell the host what a text asks for.
bool monitor_label(const std::string& t) {
    const size_t L = t.size();
    // The length tests come first and keep the indexes inside the text.
    return (L == 14 && (capital(t[8]) || t[8] == '9')) || (L > 7 && capital(t[7]));
}
bool po_query(const std::string& t) {
    const size_t L = t.size();
    // "98020001" counts as a PO query: 8 characters, no capital at index 0 or 7, no '-' at index
    // 2.
    return !monitor_label(t) && (L == 8 || L == 9) && !(capital(t[0]) || t[2] == '-');
}

// Cuts a longer text as well as filling a shorter one, so the reply fields keep their fixed width.
std::string padded(const std::string& t, size_t n) {
    std::string p = t.substr(0, n);
    p.resize(n, ' ');
    return p;
}

bool on_off(const std::string& v, bool& into) {
    if (v == "on") into = true;
    else if (v == "off") into = false;
    else return false;
    return true;
}

bool number(const std::string& v, long lo, long hi, long& into) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // *end catches trailing characters. A value too big for long comes back from strtol as the
    // largest or smallest long and fails the range test.
    if (v.empty() || *end || n < lo || n > hi) return false;
    into = n;
    return true;
}

// "TEXT1|TEXT2" into two texts; a text can hold anything but the frame's end mark.
bool two_texts(const std::string& v, std::string (&into)[2], std::string& error) {
    const size_t bar = v.find('|');
    // Without a '|' the second text keeps its present value; with one and nothing after it, the
    // second text becomes empty.
    std::string a = v.substr(0, bar), b = bar == std::string::npos ? into[1] : v.substr(bar + 1);
    if (a.find('~') != std::string::npos || b.find('~') != std::string::npos) {
        error = "a reply text cannot hold '~' (the frame's end mark)";
        return false;
    }
    into[0] = a;
    into[1] = b;
    return true;
}

}  // namespace

std::string hex_bytes(const std::vector<uint8_t>& b) {
    std::string s;
    char h[4];
    for (size_t i = 0; i < b.size(); ++i) {
        std::snprintf(h, sizeof h, i ? " %02X" : "%02X", b[i]);
        s += h;
    }
    return s;
}

PqsHost::PqsHost() = default;

const char* PqsHost::verbs_help() {
    return "  id N               station polled and answered (default 24)\n"
           "  as N               write identity N into every frame sent (answer for another station)\n"
           "  silent on|off      send nothing at all\n"
           "  ack on|off         acknowledge the station's frames (default on)\n"
           "  replies N|auto     replies to each frame (auto: one for a monitor label, else two)\n"
           "  reply T1[|T2]      texts of the first reply (empty T1: the message text)\n"
           "  verdict T1[|T2]    texts of the second reply\n"
           "  po START END       PO range in the second reply to a PO query\n"
           "  noise N            N noise bytes before each frame\n"
           "  drip MS            a noise byte every MS ms on the line, even when silent (0: none)\n"
           "  marks N            start marks of each frame (default 2)\n"
           "  poll MS            time between polls (default 30)\n";
}

bool PqsHost::verb(const std::string& line, std::string& error, bool check_only) {
    // Parsing works on a copy, so a wrong line or a mere check leaves the live settings as they
    // were.
    Settings set = set_;
    if (!parse_setting(line, set, error)) return false;
    if (!check_only) set_ = set;
    return true;
}

bool PqsHost::parse_setting(const std::string& line, Settings& set_, std::string& error) {
    std::istringstream in(line);
    std::string v, a, b;
    in >> v;
    // The rest of the line is kept whole for reply and verdict, whose texts may contain blanks;
    // the other verbs use the split words, where a non-empty w2 or extra means too many values.
    std::getline(in >> std::ws, a);
    std::istringstream args(a);
    std::string w1, w2, extra;
    args >> w1 >> w2 >> extra;
    long n = 0;
    bool ok = true;
    if (v == "id") {
        ok = w2.empty() && number(w1, 0, 255, n);
        if (ok) set_.station = int(n);
    } else if (v == "as") {
        ok = w2.empty() && number(w1, 0, 255, n);
        if (ok) set_.answer_as = int(n);
    } else if (v == "silent") {
        ok = w2.empty() && on_off(w1, set_.silent);
    } else if (v == "ack") {
        ok = w2.empty() && on_off(w1, set_.ack);
    } else if (v == "replies") {
        if (w1 == "auto" && w2.empty()) set_.replies = -1;
        else if ((ok = w2.empty() && number(w1, 0, 100, n))) set_.replies = int(n);
    } else if (v == "noise") {
        ok = w2.empty() && number(w1, 0, 1000, n);
        if (ok) set_.noise = unsigned(n);
    } else if (v == "drip") {
        ok = w2.empty() && number(w1, 0, 60000, n);
        if (ok) set_.drip_ms = unsigned(n);
    } else if (v == "marks") {
        ok = w2.empty() && number(w1, 1, 20, n);
        if (ok) set_.marks = unsigned(n);
    } else if (v == "poll") {
        ok = w2.empty() && number(w1, 1, 60000, n);
        if (ok) set_.poll_ms = unsigned(n);
    } else if (v == "reply" || v == "verdict") {
        return two_texts(a, v == "reply" ? set_.reply1 : set_.reply2, error);
    } else if (v == "po") {
        ok = !w1.empty() && !w2.empty() && extra.empty() && w1.find('~') == std::string::npos &&
             w2.find('~') == std::string::npos;
        if (ok) {
            set_.po_start = w1;
            set_.po_end = w2;
        }
    } else {
        error = "unknown host verb '" + v + "'";
        return false;
    }
    if (!ok) error = "host " + line + ": wrong value";
    return ok;
}

void PqsHost::take(uint8_t b, uint64_t at_ns) {
    // Comes before the new byte is looked at, so that a stale fragment does not become the
    // beginning of the next frame.
    drop_broken_frame(at_ns);
    last_byte_ns_ = at_ns;
    if (rx_.empty()) {
        if (b == kMark) rx_.push_back(b);  // anything before a start mark is not a frame
        return;
    }
    // Extra marks are swallowed so that the header fields stay at fixed indexes: 7E 7E 7E 01 is
    // stored as 7E 7E 01.
    if (rx_.size() == 2 && b == kMark) return;  // further start marks
    rx_.push_back(b);
    if (rx_.size() >= 8) {
        // The length field is low byte first. A 14-character text plus the 15 of date and time
        // gives N = 29, a field of 31 and 40 bytes in all.
        const size_t total = size_t(rx_[6] | rx_[7] << 8) + 9;  // N + 2 in the frame, N + 11 in all
        // The cap ends a frame whose length field is too large; frame_done() then reports the
        // length as not fitting.
        if (rx_.size() >= total || rx_.size() >= kStationFrameMax) frame_done(at_ns);
    }
}

void PqsHost::frame_done(uint64_t at_ns) {
    StationFrame f;
    // The swap also empties rx_, so the next byte starts a new frame.
    f.bytes.swap(rx_);
    f.at_ns = at_ns;
    const std::vector<uint8_t>& b = f.bytes;
    const int n = int(b[6] | b[7] << 8) - 2;
    // The tests run from header to length to contents. Once the length fits, N is at least 15 and
    // the indexes up to 10 + N lie inside the frame. For N = 29 the '#' is at 37, the check byte
    // at 38 and the end mark at 39.
    if (b[2] != 0x01 || b[4] != 0x01 || b[5] != 0x33) {
        f.problem = "header is not 7E 7E 01 ID 01 33";
    } else if (n < 15 || size_t(n) + 11 != b.size()) {
        f.problem = "length " + std::to_string(n + 2) + " does not fit the frame";
    } else {
        uint8_t check = 0;
        // The check byte is the XOR from the identity at index 3 through the '#', both included.
        for (int i = 3; i <= 8 + n; ++i) check ^= b[size_t(i)];
        f.check = b[size_t(9 + n)];
        if (b[size_t(8 + n)] != 0x23) f.problem = "no '#' after the data";
        else if (b[size_t(10 + n)] != kMark) f.problem = "no end mark";
        else if (check != f.check) {
            char t[48];
            std::snprintf(t, sizeof t, "check byte %02X wrong (should be %02X)", f.check, check);
            f.problem = t;
        }
        // Filled in even when the check byte or a mark is wrong, as only the length matters for
        // the split.
        f.text.assign(b.begin() + 8, b.begin() + 8 + (n - 15));
        f.when.assign(b.begin() + 8 + (n - 15), b.begin() + 8 + n);
    }
    f.station = b[3];
    f.valid = f.problem.empty();
    say("frame " + hex_bytes(b));
    char line[160];
    if (f.valid)
        std::snprintf(line, sizeof line, "  station %d: \"%s\" %s, check %02X ok", f.station, f.text.c_str(),
                      f.when.c_str(), f.check);
    else
        std::snprintf(line, sizeof line, "  bad frame: %s", f.problem.c_str());
    say(line);
    frames_.push_back(f);
    if (on_frame) on_frame();

    // Bad frames and those of other stations are recorded and reported above but get no answer.
    if (!f.valid || f.station != set_.station || set_.silent) return;
    // Times add up along the answers: with the defaults the acknowledge goes at 2 ms, the replies
    // at 22 and 42 ms, and the next poll not before 72 ms. With ack off its 2 ms still count.
    uint64_t t = at_ns + set_.ack_ms * kMs;
    if (set_.ack) pending_.push_back({t, host_frame(0x06, ""), "acknowledge"});
    const int replies = set_.replies >= 0 ? set_.replies : (monitor_label(f.text) ? 1 : 2);
    for (int k = 1; k <= replies; ++k) {
        t += set_.reply_ms * kMs;
        std::string payload, what;
        // The PO range replaces the texts from the second reply on, so a setting of one reply
        // never sends it.
        if (k >= 2 && po_query(f.text)) {
            payload = padded(set_.po_start, 20) + padded(set_.po_end, 20);
            what = "reply " + std::to_string(k) + ": PO " + set_.po_start + " to " + set_.po_end;
        } else {
            const std::string(&texts)[2] = k == 1 ? set_.reply1 : set_.reply2;
            const std::string first = texts[0].empty() ? f.text : texts[0];
            payload = padded(first, 16) + padded(texts[1], 16);
            what = "reply " + std::to_string(k) + ": \"" + padded(first, 16) + "\" \"" + padded(texts[1], 16) + "\"";
        }
        pending_.push_back({t, host_frame(0x62, payload), what});
    }
    next_poll_ns_ = t + set_.poll_ms * kMs;
}

std::vector<uint8_t> PqsHost::host_frame(uint8_t code, const std::string& payload) const {
    std::vector<uint8_t> f;
    for (unsigned i = 0; i < set_.noise; ++i) f.push_back(kNoise[i % sizeof kNoise]);
    f.insert(f.end(), set_.marks, kMark);
    f.push_back(0x01);
    f.push_back(uint8_t(set_.answer_as >= 0 ? set_.answer_as : set_.station));
    f.push_back(code);
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(kMark);
    return f;
}

void PqsHost::drop_broken_frame(uint64_t now_ns) {
    // A byte's arrival time can lie ahead of now_ns, because the line stamps it with the end of
    // its transmission. The first comparison keeps the unsigned subtraction from wrapping and
    // dropping a frame in progress.
    if (!rx_.empty() && now_ns > last_byte_ns_ && now_ns - last_byte_ns_ > kFrameGapNs) {
        say("incomplete frame dropped: " + hex_bytes(rx_));
        rx_.clear();
    }
}

bool PqsHost::next_frame(uint64_t now_ns, bool may_poll, std::vector<uint8_t>& out) {
    drop_broken_frame(now_ns);
    // A line that picks up interference: a byte now and then, between the host's frames.
    if (set_.drip_ms && now_ns >= next_drip_ns_) {
        next_drip_ns_ = now_ns + set_.drip_ms * kMs;
        out.assign(1, kNoise[drips_++ % sizeof kNoise]);
        return true;
    }
    if (set_.silent) {
        // Answers queued before the host went silent are discarded, not sent late when it is
        // switched back.
        pending_.clear();
        return false;
    }
    if (!pending_.empty()) {
        // While an answer waits for its time, no poll goes out.
        if (pending_.front().at_ns > now_ns) return false;
        out = std::move(pending_.front().frame);
        say(pending_.front().what);
        pending_.erase(pending_.begin());
        return true;
    }
    if (!rx_.empty() || !may_poll || now_ns < next_poll_ns_) return false;
    out = host_frame(0x09, "");
    // poll_ms is at least 1, so a second call at the same now_ns yields no further poll.
    next_poll_ns_ = now_ns + set_.poll_ms * kMs;
    if (report_polls) say("poll " + std::to_string(set_.station));
    return true;
}

uint64_t PqsHost::next_due(uint64_t now_ns) const {
    const uint64_t drip = set_.drip_ms ? std::max(next_drip_ns_, now_ns) : UINT64_MAX;
    if (set_.silent) return drip;
    if (!pending_.empty()) return std::min(drip, pending_.front().at_ns);
    // One past the gap, because drop_broken_frame() needs more than kFrameGapNs; the fragment
    // holds back polls until then.
    if (!rx_.empty()) return std::min(drip, last_byte_ns_ + kFrameGapNs + 1);
    return std::min(drip, next_poll_ns_);
}

}  // namespace bench
