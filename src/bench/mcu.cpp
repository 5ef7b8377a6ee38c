/*
 * Plays a monitor's controller as two halves that share one 256-byte EDID memory. The slave half
 * gathers a write frame between start and stop; a valid store frame goes into the memory and sets
 * up a confirmation, while a capabilities request leaves an offset for the reads that follow. The
 * master half then clocks that confirmation out bit by bit: step() acts when the time in next_
 * comes, and lines_changed() moves on once a line has really changed. While a confirmation is
 * under way the slave half refuses a start. Injected faults are asked at each stage, so a counted
 * one is used up only when its stage is reached.
 */
#include "bench/mcu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

constexpr uint8_t kHost = 0x50;
// Also the starting value of a write frame's check byte: the address is part of the sum but is not
// kept in frame_.
constexpr uint8_t kSelf = 0x6E;
constexpr uint8_t kStore = 0x69;
constexpr char kTextBefore[] = "(prot(monitor)type(crt)model(bench)cmds(01 02 03 0C E3 F3)mccs_ver(2.0)edid(";

// XOR of the first n bytes. start stands in for an address byte that belongs to the sum but is not
// in v; it is 0 when v already holds that byte.
uint8_t xor_of(const std::vector<uint8_t>& v, size_t n, uint8_t start) {
    for (size_t i = 0; i < n; ++i) start ^= v[i];
    return start;
}

// Takes one of a counted fault: true when it applies this time.
bool take(int& n) {
    // kAlways is not counted down, so such a fault stays until it is set anew.
    if (n <= 0) return false;
    if (n != FrameFault::kAlways) --n;
    return true;
}

// Each byte becomes two digits and a space, which with the terminator fills b exactly; the last
// space is dropped. An empty vector gives an empty string.
std::string hex_bytes(const std::vector<uint8_t>& v) {
    std::string s;
    char b[4];
    for (uint8_t x : v) {
        std::snprintf(b, sizeof b, "%02X ", x);
        s += b;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

}  // namespace

// With count 2, frame 00 is hit, its retry passes, frame 10 is hit and its retry passes. The
// spared address is tested before the count, or the retry would use up a hit meant for the next
// frame. The -1 of an empty spared equals no byte address.
bool FrameFault::hits(uint8_t addr) {
    if (count == kAlways) return true;
    if (spared == addr) {
        spared = -1;
        return false;
    }
    if (count <= 0) return false;
    --count;
    spared = addr;
    return true;
}

bool McuFaults::any() const {
    return absent || refuse_address || no_reply || bad_check || refuse_data || wrong_chunk || long_reply || refuse_byte ||
           bad_fragment || list_first;
}

// The counts shown are those still left, since hits run them down: "noreply:3" reads "noreply x2"
// after one hit. This notation is not the one apply() takes.
std::string McuFaults::describe() const {
    if (!any()) return "healthy";
    std::string d;
    auto add = [&](const std::string& name, int n) {
        if (!n) return;
        d += (d.empty() ? "" : " ") + name;
        if (n != FrameFault::kAlways) d += " x" + std::to_string(n);
    };
    if (absent) add("absent", FrameFault::kAlways);
    add("nackaddr", refuse_address);
    add("noreply", no_reply.count);
    add("badcheck", bad_check.count);
    add("nackdata", refuse_data.count);
    add("wrongchunk", wrong_chunk.count);
    add("longreply", long_reply.count);
    // The number is a position in the frame, not a count, so it goes into the name and kAlways
    // suppresses the " xN".
    if (refuse_byte) add("nackbyte:" + std::to_string(refuse_byte), FrameFault::kAlways);
    add("capcheck", bad_fragment);
    if (list_first) add("listfirst", FrameFault::kAlways);
    return d;
}

// Changes nothing when it returns false. "noreply:3" sets three hits, "noreply" or "noreply:" sets
// kAlways, and "noreply:0" switches the fault off.
bool McuFaults::apply(const std::string& text) {
    std::string what = text, arg;
    if (size_t c = text.find(':'); c != std::string::npos) {
        what = text.substr(0, c);
        arg = text.substr(c + 1);
    }
    int n = FrameFault::kAlways;
    if (!arg.empty()) {
        char* end = nullptr;
        long v = std::strtol(arg.c_str(), &end, 10);
        // *end rejects trailing text such as "3x"; a number too big for long comes back as its
        // limit and fails the range test.
        if (*end || v < 0 || v > 1000000) return false;
        n = int(v);
    }
    const bool plain = arg.empty();
    if (what == "none" && plain) { *this = McuFaults{}; return true; }
    if (what == "absent" && plain) { absent = true; return true; }
    if (what == "listfirst" && plain) { list_first = true; return true; }
    // 21 is the check byte of a frame with 16 data bytes: 0x50, length, 0x69, address, 16 bytes,
    // check.
    if (what == "nackbyte" && !plain && n >= 1 && n <= 21) { refuse_byte = n; return true; }
    if (what == "capcheck") { bad_fragment = n; return true; }
    if (what == "nackaddr" && !plain) { refuse_address = n; return true; }
    FrameFault* f = what == "noreply"      ? &no_reply
                    : what == "badcheck"   ? &bad_check
                    : what == "nackdata"   ? &refuse_data
                    : what == "wrongchunk" ? &wrong_chunk
                    : what == "longreply"  ? &long_reply
                                           : nullptr;
    if (!f) return false;
    *f = FrameFault{};
    // The fresh FrameFault has also forgotten a spared address, so the new count can hit the very
    // next frame.
    f->count = n;
    return true;
}

// The start address and size of the copy stay as they were; with have_last_ cleared, the next
// stored frame begins a transfer and sets both.
void Mcu::blank() {
    mem_.fill(0xFF);
    have_last_ = false;
}

// Addresses wrap: with the copy starting at 0x80, byte 0x90 lands at 0x10. Bytes past 256 are
// ignored, and a short input leaves 0xFF behind it.
void Mcu::load(const std::vector<uint8_t>& bytes) {
    copy_size_ = bytes.size() > 128 ? 256 : 128;
    mem_.fill(0xFF);
    for (size_t i = 0; i < bytes.size() && i < 256; ++i) mem_[(base_ + i) & 0xFF] = bytes[i];
    have_last_ = false;
}

bool Mcu::set_codes(const std::string& text, std::string& error) {
    std::vector<std::array<uint8_t, 3>> codes;
    if (text != "none") {
        size_t from = 0;
        // "<=" gives an empty text or a trailing '/' one more, empty item, which then fails the
        // length test. After the last real item, from is size + 1 and the loop ends.
        while (from <= text.size()) {
            size_t to = text.find('/', from);
            if (to == std::string::npos) to = text.size();
            std::string item = text.substr(from, to - from);
            bool ok = item.size() == 6;
            for (char c : item) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
            if (!ok || codes.size() == kMaxCodes) {
                error = "product codes are 1 to 6 entries of six hex digits (EDID bytes 9, 10, 11) joined by '/', "
                        "or none: not '" + text + "'";
                return false;
            }
            std::array<uint8_t, 3> e{};
            for (int i = 0; i < 3; ++i) e[i] = uint8_t(std::strtol(item.substr(2 * i, 2).c_str(), nullptr, 16));
            codes.push_back(e);
            from = to + 1;
        }
    }
    // Stored only once the whole text has parsed, so a wrong text leaves the earlier list in
    // force.
    codes_ = codes;
    return true;
}

std::vector<uint8_t> Mcu::edid_copy() const {
    std::vector<uint8_t> v(copy_size_);
    for (size_t i = 0; i < copy_size_; ++i) v[i] = mem_[(base_ + i) & 0xFF];
    return v;
}

// Built afresh from the memory at each call. With two codes the list is 0x00, 0xDD, 0xC0, 0x02 and
// six bytes. The EDID goes in as raw bytes, zeros included, which is why this is a byte vector and
// not a C string.
std::vector<uint8_t> Mcu::capabilities() const {
    std::vector<uint8_t> list;
    if (!codes_.empty()) {
        list = {0x00, 0xDD, 0xC0, uint8_t(codes_.size())};
        for (const auto& e : codes_) list.insert(list.end(), e.begin(), e.end());
    }
    std::vector<uint8_t> s(kTextBefore, kTextBefore + sizeof kTextBefore - 1);
    // Position 1 is just behind the opening parenthesis, so the list still lies inside the
    // string's outer pair.
    if (faults.list_first) s.insert(s.begin() + 1, list.begin(), list.end());
    std::vector<uint8_t> copy = edid_copy();
    s.insert(s.end(), copy.begin(), copy.end());
    s.push_back(')');
    if (!faults.list_first) s.insert(s.end(), list.begin(), list.end());
    // The earlier parenthesis closes "edid(", this one the whole string.
    s.push_back(')');
    return s;
}

// The header test cannot run past the copy, which is at least 128 bytes long. The list takes at
// most 4 + 6 * 3 = 22 bytes.
std::array<uint8_t, 256> Mcu::ddc_view() const {
    std::array<uint8_t, 256> v;
    v.fill(0xFF);
    static const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    const std::vector<uint8_t> copy = edid_copy();
    if (std::equal(header, header + 8, copy.begin())) {
        std::copy(copy.begin(), copy.end(), v.begin());
    } else if (!codes_.empty()) {
        v[0] = 0x00, v[1] = 0xDD, v[2] = 0xC0, v[3] = uint8_t(codes_.size());
        for (size_t i = 0; i < codes_.size(); ++i) std::copy(codes_[i].begin(), codes_[i].end(), v.begin() + 4 + 3 * long(i));
    }
    return v;
}

bool McuDdcPort::start(bool read) {
    if (mcu_.faults.absent) return false;
    // A read goes on from the pointer already set; after a write start the first byte becomes the
    // new pointer.
    have_word_ = read;
    return true;
}

bool McuDdcPort::send(uint8_t byte) {
    if (!have_word_) {
        pointer_ = byte;
        have_word_ = true;
    }
    return true;
}

// The pointer wraps from 255 to 0. The view is rebuilt for each byte, so a frame stored in the
// middle of a read shows in the bytes after it.
uint8_t McuDdcPort::recv() { return mcu_.ddc_view()[pointer_++]; }

// --- slave side ---

bool Mcu::start(bool read) {
    // Tested before the counted fault, so a start refused because a reply is under way does not
    // use up a hit.
    if (faults.absent || phase_ != Phase::Idle) return false;
    if (take(faults.refuse_address)) {
        log_.line("mcu", "address left unacknowledged (fault)");
        return false;
    }
    reading_ = read;
    refused_ = false;
    frame_.clear();
    if (read) {
        // The fragment is fixed here for the whole read; memory changes during it do not mix into
        // the bytes or their check byte.
        out_ = fragment();
        out_pos_ = 0;
    }
    return true;
}

bool Mcu::send(uint8_t byte) {
    // Bounds the frame; refused_ makes stop() drop it instead of interpreting a cut-off one.
    if (frame_.size() >= 40) {
        refused_ = true;
        return false;
    }
    frame_.push_back(byte);
    const size_t n = frame_.size();  // the byte's place in the frame, the address 0x6E being 0
    // The test for 0x50 spares capabilities requests, which begin with 0x51.
    if (faults.refuse_byte && int(n) == faults.refuse_byte && frame_[0] == kHost) {
        log_.line("mcu", "frame byte %zu refused (fault)", n);
        refused_ = true;
        return false;
    }
    // The data bytes of a store frame follow 0x50, the length, 0x69 and the address: with
    // 0x80 + n as the length they are frame bytes 5 to n + 2. One of them is refused.
    if (n == 5 && frame_[0] == kHost && frame_[2] == kStore && faults.refuse_data.hits(frame_[3])) {
        log_.line("mcu", "frame %02X: data byte refused (fault)", frame_[3]);
        refused_ = true;
        return false;
    }
    return true;
}

uint8_t Mcu::recv() { return out_pos_ < out_.size() ? out_[out_pos_++] : 0xFF; }

void Mcu::stop(uint64_t) {
    if (reading_ || frame_.empty()) return;
    if (refused_) {
        log_.line("mcu", "frame abandoned: %s", hex_bytes(frame_).c_str());
    } else {
        frame_done();
    }
    frame_.clear();
}

// Example: 50 83 69 00 FF 2B stores 0xFF at address 0. The length 3 counts 0x69, the address and
// one data byte, and 6E^50^83^69^00^FF is 2B.
void Mcu::frame_done() {
    const std::vector<uint8_t>& f = frame_;
    const bool check_ok = f.size() >= 2 && xor_of(f, f.size() - 1, kSelf) == f.back();
    if (f.size() >= 5 && f[0] == kHost && f[2] == kStore) {
        const size_t n = f[1] & 0x7F;
        // A refused frame changes no memory and starts no confirmation. When both length and check
        // byte are wrong, the log names the check byte.
        if (!(f[1] & 0x80) || n < 3 || f.size() != n + 3 || !check_ok) {
            log_.line("mcu", "store frame refused (%s): %s", check_ok ? "length" : "check byte", hex_bytes(f).c_str());
            return;
        }
        const uint8_t addr = f[3];
        const size_t count = n - 2;
        for (size_t i = 0; i < count; ++i) mem_[(addr + i) & 0xFF] = f[4 + i];
        // A frame that neither repeats nor follows on from the previous one begins a transfer.
        if (!(have_last_ && (addr == last_addr_ || addr == uint8_t(last_addr_ + last_count_)))) {
            // After 16 bytes at 0x00, a frame at 0x00 or 0x10 continues the transfer and one at
            // 0x40 comes here. The next address is cut to a byte, so a transfer can run on from
            // 0xF0 to 0x00.
            base_ = addr;
            copy_size_ = 128;
        }
        // A transfer that runs past 128 bytes from its start is a 256-byte copy (EDID 2.0).
        if (uint8_t(addr - base_) + count > 128) copy_size_ = 256;
        have_last_ = true;
        last_addr_ = addr;
        last_count_ = count;
        ++frames_stored_;
        log_.line("mcu", "frame %02X: %zu bytes stored", addr, count);
        // Called before the reply faults are asked, so a fault the handler sets already applies to
        // this frame's confirmation.
        if (on_frame_stored) on_frame_stored();
        if (faults.no_reply.hits(addr)) {
            log_.line("mcu", "frame %02X: no reply (fault)", addr);
            return;
        }
        begin_reply(addr);
        return;
    }
    if (f.size() == 6 && f[0] == 0x51 && f[1] == 0x83 && f[2] == 0xF3 && check_ok) {
        // fragment() leaves this set, so reading again without a new request returns the same
        // offset.
        request_pending_ = true;
        request_offset_ = (f[3] << 8) | f[4];
        offsets_.push_back(request_offset_);
        log_.line("mcu", "capabilities request at offset %d", request_offset_);
        return;
    }
    log_.line("mcu", "frame not understood: %s", hex_bytes(f).c_str());
}

std::vector<uint8_t> Mcu::fragment() {
    // A read without a request gets the null message.
    if (!request_pending_) return {kSelf, 0x80, uint8_t(kHost ^ kSelf ^ 0x80)};
    const std::vector<uint8_t> text = capabilities();
    const size_t off = size_t(request_offset_);
    // For a 40-byte string, offset 32 gives 8 bytes and the length byte 0x8B; offset 48 gives none
    // and 0x83, which marks the end.
    const size_t n = off < text.size() ? std::min(kFragment, text.size() - off) : 0;
    std::vector<uint8_t> r = {kSelf, uint8_t(0x80 | (3 + n)), 0xE3, uint8_t(off >> 8), uint8_t(off)};
    r.insert(r.end(), text.begin() + long(off < text.size() ? off : text.size()),
             text.begin() + long((off < text.size() ? off : text.size()) + n));
    // Summed from 0x50, although that byte is not in the fragment.
    uint8_t check = xor_of(r, r.size(), kHost);
    if (take(faults.bad_fragment)) check ^= 0x01;
    r.push_back(check);
    return r;
}

// --- master side ---

void Mcu::begin_reply(uint8_t addr) {
    // The subtraction wraps: for chunk 0x00 the reply names 0xF0.
    const uint8_t named = faults.wrong_chunk.hits(addr) ? uint8_t(addr - 0x10) : addr;
    if (faults.long_reply.hits(addr)) {
        // 0x50, 0x6E, the length, 26 payload bytes ending with the chunk, the check byte.
        reply_ = {kHost, kSelf, 0x80 + 26};
        reply_.insert(reply_.end(), 25, kStore);
        reply_.push_back(named);
    } else {
        reply_ = {kHost, kSelf, 0x82, kStore, named};
    }
    // Starts from 0 because reply_ holds its own address byte. Chunk 0x00 gives 50 6E 82 69 00 D5.
    uint8_t check = xor_of(reply_, reply_.size(), 0);
    if (faults.bad_check.hits(addr)) check ^= 0x01;
    reply_.push_back(check);
    const uint64_t now = clock_.now_ns();
    phase_ = Phase::WaitFree;
    ready_at_ = now + kReplyDelayNs;
    next_ = ready_at_;
    give_up_ = now + kGiveUpNs;
}

// Every reply ends here, sent or not, so both lines are released in each case and the slave half
// accepts starts again.
void Mcu::end_reply(const char* how) {
    pull_sda_ = pull_scl_ = false;
    phase_ = Phase::Idle;
    next_ = kNever;
    log_.line("mcu", "reply %s: %s", how, hex_bytes(reply_).c_str());
}

uint64_t Mcu::start_at() const {
    // Not before the frame is stored, and only after the bus has been free a while.
    if (free_since_ == kNever) return kNever;
    // free_since_ is a real time at this point; the bus-free delay is not added to kNever.
    return std::max(ready_at_, free_since_ + kBusFreeNs);
}

// The callers have just pulled the clock low. SDA has to go low during that time, so that its
// later rise under a high clock is a stop condition.
void Mcu::begin_stop(uint64_t t_ns) {
    phase_ = Phase::StopLow;
    next_ = t_ns + kDataHoldNs;
}

// Only WaitFree compares t with a deadline. The other phases act on the call itself, so it must
// not come before next_: an early one in WaitHigh would abandon the reply.
void Mcu::step(uint64_t t, bool sda, bool scl) {
    switch (phase_) {
    case Phase::Idle:
        next_ = kNever;
        return;
    case Phase::WaitFree:
        if (t >= give_up_) {
            end_reply("dropped, the bus stayed busy");
            return;
        }
        if (sda && scl && t >= start_at()) {
            pull_sda_ = true;  // start: SDA falls while the clock is high
            phase_ = Phase::StartHold;
            next_ = t + kClockHighNs;
            return;
        }
        // On a busy bus start_at() is kNever, which leaves the give-up time until lines_changed()
        // sees the bus free.
        next_ = std::min(give_up_, start_at());
        return;
    case Phase::StartHold:
        pull_scl_ = true;
        byte_ = 0;
        bit_ = 0;
        phase_ = Phase::SetBit;
        next_ = t + kDataHoldNs;
        return;
    // A 0 bit pulls SDA and a 1 bit releases it: 0x50 starts with a pull, then a release.
    case Phase::SetBit:
        // Bits 0-7 most significant first, then SDA released for the station's acknowledge.
        pull_sda_ = bit_ < 8 && !((reply_[byte_] >> (7 - bit_)) & 1);
        phase_ = Phase::RaiseClock;
        next_ = t + kClockLowNs - kDataHoldNs;
        return;
    case Phase::RaiseClock:
        pull_scl_ = false;
        phase_ = Phase::WaitHigh;  // lines_changed goes on once the clock is really high
        next_ = t + kGiveUpNs;
        return;
    case Phase::WaitHigh:
    case Phase::StopWaitHigh:
        end_reply("abandoned, the clock was held low");
        return;
    case Phase::High:
        // Only a released SDA can show another device, so 0 bits are not tested. The ninth bit is
        // left out because low is the expected acknowledge there.
        if (bit_ < 8 && !pull_sda_ && !sda) {
            end_reply("abandoned, SDA held low by another device");
            return;
        }
        if (bit_ == 8) acked_ = !sda;
        pull_scl_ = true;
        if (bit_ < 8) {
            ++bit_;
            phase_ = Phase::SetBit;
            next_ = t + kDataHoldNs;
            return;
        }
        if (!acked_) {
            log_.line("mcu", "reply byte %zu not acknowledged", byte_);
            begin_stop(t);
            return;
        }
        bit_ = 0;
        if (++byte_ == reply_.size()) {
            ++replies_sent_;
            // The stop is set up before the handler runs, so the handler meets a consistent state;
            // the stop condition itself is still to come on the wire.
            begin_stop(t);
            if (on_reply_sent) on_reply_sent();
            return;
        }
        phase_ = Phase::SetBit;
        next_ = t + kDataHoldNs;
        return;
    case Phase::StopLow:
        pull_sda_ = true;
        phase_ = Phase::StopRaise;
        next_ = t + kClockLowNs - kDataHoldNs;
        return;
    case Phase::StopRaise:
        pull_scl_ = false;
        phase_ = Phase::StopWaitHigh;
        next_ = t + kGiveUpNs;
        return;
    case Phase::StopHigh:
        pull_sda_ = false;
        // After a missing acknowledge byte_ still points at the refused byte, which tells "ended"
        // from "sent".
        end_reply(byte_ == reply_.size() ? "sent" : "ended");
        return;
    }
}

// Shifts both deadlines alike, so held time does not count towards giving up; kNever stays as it
// is.
void Mcu::hold(uint64_t ns) {
    if (next_ != kNever) next_ += ns;
    if (give_up_ != kNever) give_up_ += ns;
}

void Mcu::lines_changed(uint64_t t, bool sda, bool scl) {
    const bool idle = sda && scl;
    // Tracked in every phase, Idle included, so a bus already free when a frame is stored counts
    // towards the wait.
    if (!idle) free_since_ = kNever;
    else if (free_since_ == kNever) free_since_ = t;
    switch (phase_) {
    case Phase::WaitFree:
        next_ = std::min(give_up_, start_at());
        break;
    case Phase::WaitHigh:
        if (scl) {
            phase_ = Phase::High;
            // Counted from the real rise, so a clock stretched by the station still gets its full
            // high time.
            next_ = t + kClockHighNs;
        }
        break;
    case Phase::StopWaitHigh:
        if (scl) {
            phase_ = Phase::StopHigh;
            next_ = t + kClockHighNs;
        }
        break;
    default:
        break;
    }
}

}  // namespace bench
