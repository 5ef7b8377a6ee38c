/*
 * Plays a serial EEPROM on the bus: the first byte after a write address sets the pointer, the
 * bytes after it gather in an eight-byte page buffer, and only stop() copies them to memory. An
 * acknowledged start drops a page still unfinished, so bytes without a stop are not stored. The
 * injected faults are looked up at each stage of a transfer.
 */
#include "bench/eeprom.h"

#include <cstdlib>

namespace bench {

std::string EepromFaults::describe() const {
    if (!any()) return "healthy";
    std::string d;
    auto add = [&](const std::string& t) { d += (d.empty() ? "" : " ") + t; };
    if (absent) add("absent");
    if (write_protected) add("write-protected");
    if (min_high_ns) add("slow<" + std::to_string(min_high_ns / 1000) + "us");
    if (stuck_bit >= 0) add("bit" + std::to_string(stuck_bit) + "=" + std::to_string(stuck_value));
    if (nack_addresses) add("nack x" + std::to_string(nack_addresses));
    if (lose_pages) add("lose x" + std::to_string(lose_pages));
    return d;
}

namespace {
// Takes decimal text only as a whole: trailing characters or a value outside lo..hi fail and leave
// out untouched. A number too big for long is clamped by strtol and then fails the range check.
bool to_int(const std::string& t, long lo, long hi, long& out) {
    if (t.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (*end || v < lo || v > hi) return false;
    out = v;
    return true;
}
}  // namespace

// Each call sets one fault and keeps the others; only "none" clears them all. A rejected text
// changes nothing. "slow:5" is stored as 5000 ns.
bool EepromFaults::apply(const std::string& text) {
    std::string what = text, arg;
    if (size_t c = text.find(':'); c != std::string::npos) {
        what = text.substr(0, c);
        arg = text.substr(c + 1);
    }
    long v = 0;
    if (what == "none" && arg.empty()) { *this = EepromFaults{}; return true; }
    if (what == "absent" && arg.empty()) { absent = true; return true; }
    if (what == "wp" && arg.empty()) { write_protected = true; return true; }
    if (what == "slow" && to_int(arg, 1, 1000000, v)) { min_high_ns = uint64_t(v) * 1000; return true; }
    if (what == "nack" && to_int(arg, 0, 1000000, v)) { nack_addresses = int(v); return true; }
    if (what == "lose" && to_int(arg, 0, 1000000, v)) { lose_pages = int(v); return true; }
    if (what == "stuck") {
        size_t c = arg.find(':');
        long bit = 0, val = 0;
        if (c == std::string::npos || !to_int(arg.substr(0, c), 0, 7, bit) || !to_int(arg.substr(c + 1), 0, 1, val))
            return false;
        stuck_bit = int(bit);
        stuck_value = int(val);
        return true;
    }
    return false;
}

bool Eeprom::start(bool read) {
    if (faults.absent) return false;
    if (faults.nack_addresses > 0) {
        --faults.nack_addresses;
        log_.line(name_, "address left unacknowledged (fault)");
        return false;
    }
    // The address stays unacknowledged during the write cycle, so a master can poll it to learn
    // when the page is done.
    if (clock_.now_ns() < busy_until_) return false;
    if (read && on_read_started) on_read_started();
    // A start in the middle of a write abandons the page that was not yet stopped.
    page_mask_ = 0;
    have_word_ = read;  // a read goes on from the current address
    return true;
}

bool Eeprom::send(uint8_t byte) {
    // A chip taken off the bus in the middle of a transfer answers nothing from then on.
    if (faults.absent) return false;
    if (!have_word_) {
        pointer_ = byte;
        have_word_ = true;
        return true;
    }
    if (!page_mask_) page_ = pointer_ & 0xF8;
    page_data_[pointer_ & 7] = byte;
    page_mask_ |= uint8_t(1u << (pointer_ & 7));
    // Only the low three bits advance: after 0x0F comes 0x08, not 0x10. A ninth byte therefore
    // overwrites the first in the buffer.
    pointer_ = uint8_t((pointer_ & 0xF8) | ((pointer_ + 1) & 7));
    return true;
}

uint8_t Eeprom::recv() {
    if (faults.absent) return 0xFF;  // SDA left to its pull-up
    uint8_t v = mem_[pointer_++];
    // The fault alters the byte on its way out, not the memory: with bit 3 stuck at 0, a stored
    // 0xFF reads as 0xF7.
    if (faults.stuck_bit >= 0) {
        uint8_t m = uint8_t(1u << faults.stuck_bit);
        v = faults.stuck_value ? uint8_t(v | m) : uint8_t(v & ~m);
    }
    return v;
}

void Eeprom::stop(uint64_t shortest_high_ns) {
    if (!page_mask_) return;
    uint8_t mask = page_mask_;
    page_mask_ = 0;
    if (faults.absent) return;  // taken off the bus before the stop: no write cycle
    if (faults.write_protected) {
        ++writes_lost_;
        log_.line(name_, "page %02x not written (write-protected)", page_);
        return;
    }
    if (faults.lose_pages > 0) {
        --faults.lose_pages;
        ++writes_lost_;
        log_.line(name_, "page %02x not written (fault)", page_);
        return;
    }
    // The two losses above return before this and leave the device ready at once; a page lost to a
    // short clock still costs the full busy time.
    busy_until_ = clock_.now_ns() + kWriteCycleNs;
    if (shortest_high_ns < faults.min_high_ns) {
        ++writes_lost_;
        log_.line(name_, "page %02x lost: clock high only %.1f us", page_, shortest_high_ns / 1000.0);
        return;
    }
    // Bytes of the page that were not sent keep their old contents.
    for (int i = 0; i < 8; ++i)
        if (mask & (1u << i)) mem_[page_ + i] = page_data_[i];
    ++pages_written_;
    log_.line(name_, "page %02x written", page_);
    if (on_page_written) on_page_written();
}

}  // namespace bench
