/*
 * Models the station's UART in bench time, with the host at the other end. Register accesses that
 * are overridden here cost time on the clock; written bytes go straight to the host stamped with
 * the end of their transmission. Reading data or line status calls pump(), which moves due host
 * frames into the receive queue with an arrival time for each byte. Those reads also mark the
 * station as listening, which next_event_ns() depends on.
 */
#include "bench/pqs_line.h"

#include <sstream>

#include "bench/jig.h"

namespace bench {

namespace {
constexpr uint64_t kRegisterAccessNs = 1000;
constexpr uint64_t kWatchGapNs = 50'000'000;  // the station looks about every millisecond while it listens
}

BenchPqsLine::BenchPqsLine(platform::Clock& clock, BenchLog* log) : clock_(clock), log_(log) {
    // The callback holds this, so the object must stay at its address once built.
    host_.report = [this](const std::string& line) {
        if (log_) log_->line("pqs-host", "%s", line.c_str());
    };
}

uint64_t BenchPqsLine::char_ns() const { return char_time_ns(params_); }

uint16_t BenchPqsLine::bios_init(uint8_t params) {
    clock_.spend_ns(kRegisterAccessNs);
    params_ = params;
    if (log_) log_->line("pqs-line", "line set up: %s", line_settings_text(params).c_str());
    // Line status goes in the high byte; the low byte is zero, like read_msr().
    return static_cast<uint16_t>(read_lsr() << 8);
}

void BenchPqsLine::write_data(uint8_t v) {
    clock_.spend_ns(kRegisterAccessNs);
    const uint64_t now = clock_.now_ns();
    // A byte written while another is still going out starts after it. With 1 ms per character,
    // writes at 10 and 10.5 ms finish at 11 and 12 ms.
    thr_free_at_ = (now > thr_free_at_ ? now : thr_free_at_) + char_ns();
    host_.take(v, thr_free_at_);
}

void BenchPqsLine::pump() {
    const uint64_t now = clock_.now_ns();
    // While the station did not look at the line, each byte overwrote the one before in the
    // UART's receive register: only the last is left.
    if (now - last_look_ns_ > kWatchGapNs) {
        while (rx_.size() >= 2 && rx_[1].ready_ns <= now) rx_.pop_front();
    }
    last_look_ns_ = now;
    std::vector<uint8_t> frame;
    // A poll goes out only while the station reads the line and nothing older is waiting.
    while (host_.next_frame(now, rx_.empty(), frame)) {
        uint64_t t = line_free_at_ > now ? line_free_at_ : now;
        for (uint8_t b : frame) {
            t += char_ns();
            rx_.push_back({b, t});
        }
        line_free_at_ = t;
    }
}

uint8_t BenchPqsLine::read_data() {
    clock_.spend_ns(kRegisterAccessNs);
    pump();
    if (!rx_.empty() && rx_.front().ready_ns <= clock_.now_ns()) {
        rbr_ = rx_.front().v;
        rx_.pop_front();
    }
    // With nothing new arrived, the previous byte is read again.
    return rbr_;
}

uint8_t BenchPqsLine::read_lsr() {
    clock_.spend_ns(kRegisterAccessNs);
    pump();
    const uint64_t now = clock_.now_ns();
    uint8_t v = 0;
    // Arrival times rise along the queue, so looking at the front is enough.
    if (!rx_.empty() && rx_.front().ready_ns <= now) v |= platform::lsr::DataReady;
    if (now >= thr_free_at_) v |= platform::lsr::ThrEmpty | platform::lsr::TxEmpty;
    return v;
}

uint64_t BenchPqsLine::next_event_ns() {
    // The host polls only while the station listens; bytes come only then too.
    const uint64_t now = clock_.now_ns();
    if (now - last_look_ns_ > kWatchGapNs) return platform::kNoDeadline;
    // Bytes already arrived are skipped; they wait for a read, not for time.
    for (const Byte& b : rx_)
        if (b.ready_ns > now) return b.ready_ns;
    return host_.next_due(now);
}

void BenchPqsLine::write_mcr(uint8_t v) {
    clock_.spend_ns(kRegisterAccessNs);
    if (v != mcr_ && log_)
        log_->line("pqs-line", "DTR %s, RTS %s", (v & platform::mcr::DTR) ? "on" : "off",
                   (v & platform::mcr::RTS) ? "on" : "off");
    mcr_ = v;
}

bool BenchPqsLine::script_verb(const std::string& verb, const std::string& args, std::string& error,
                               bool check_only) {
    // The return value says only whether the verb belongs here; a failed "host" line returns true
    // with error set.
    if (verb != "host") return false;
    std::istringstream in(args);
    std::string what, kind, extra;
    long n = -1;
    if (in >> what && what == "expect") {
        if (!(in >> kind >> n) || kind != "frames" || n < 0 || (in >> extra)) {
            error = "host expect takes frames COUNT";
            return true;
        }
        // The count is compared only in the run itself, as no frames can be expected before it.
        if (check_only) return true;
        long valid = 0;
        for (const StationFrame& f : host_.frames()) valid += f.valid;
        if (valid != n) error = "host: expected " + std::to_string(n) + " frames, received " + std::to_string(valid);
        return true;
    }
    if (host_.verb(args, error, check_only) && !check_only && log_) log_->line("pqs-host", "set %s", args.c_str());
    return true;
}

}  // namespace bench
