/*
 * Plays the 8250 at the jig's end by keeping moments on the bench clock instead of moving bits: a
 * write sets when the line falls free and when a looped-back byte arrives, and the register reads
 * compare the clock with those moments. A press arms one loop-back, which the next byte written
 * uses up. Falling modem-control bits become pulses in a history that the script's expect lines
 * and the status rows count. The cue mark has to be set before the DTR pulse it concerns ends. The
 * second line model answers as a transmitter that is ready at once and receives nothing.
 */
#include "bench/jig.h"

#include <cstdlib>
#include <sstream>

#include "platform/keyboard.h"
#include "platform/uart.h"

namespace bench {

namespace {
constexpr uint64_t kRegisterAccessNs = 1000;  // an ISA port access, about 1 us

// Start bit, data bits, a parity bit unless the parity is N, and stop bits: 9600 8N1 gives 1 + 8 +
// 0 + 1 = 10.
int bits_per_char(uint8_t p) {
    const platform::LineSettings ls = platform::decode_bios_params(p);
    return 1 + ls.data_bits + (ls.parity != 'N') + ls.stop_bits;
}
const char* line_name(BenchJig::Pulse::Line l) {
    switch (l) {
    case BenchJig::Pulse::OK: return "OK";
    case BenchJig::Pulse::NG: return "NG";
    case BenchJig::Pulse::Cue: return "cue";
    }
    return "?";
}
}  // namespace

std::string line_settings_text(uint8_t p) {
    const platform::LineSettings ls = platform::decode_bios_params(p);
    return std::to_string(ls.baud) + " " + std::to_string(ls.data_bits) + ls.parity + std::to_string(ls.stop_bits);
}

BenchJig::BenchJig(platform::Clock& clock, BenchLog* log) : clock_(clock), log_(log) {}

void BenchJig::access() { clock_.spend_ns(kRegisterAccessNs); }

// At 9600 8N1 this is 10 * 1000000000 / 9600 = 1041666 ns. The product needs the 64-bit cast, as
// ten billion does not fit in 32 bits.
uint64_t char_time_ns(uint8_t params) {
    // Before any set-up the line runs at the BIOS default the station uses (9600 8N1).
    const uint8_t p = params ? params : 0xE3;
    return uint64_t(bits_per_char(p)) * 1000000000u / platform::decode_bios_params(p).baud;
}

uint64_t BenchJig::char_ns() const { return char_time_ns(params_); }

// Returns line status in the high byte and modem status in the low one. A press or a byte on its
// way back survives the set-up.
uint16_t BenchJig::bios_init(uint8_t params) {
    access();
    params_ = params;
    if (log_) log_->line("jig", "line set up: %s", line_settings_text(params).c_str());
    return static_cast<uint16_t>(read_lsr() << 8 | read_msr());
}

void BenchJig::write_data(uint8_t v) {
    access();
    const uint64_t now = clock_.now_ns();
    // A byte written while another is still going out starts when that one ends. At 9600 8N1,
    // writes landing at 1000 and 2000 ns free the line at 1042666 and then 2084332 ns.
    thr_free_at_ = (now > thr_free_at_ ? now : thr_free_at_) + char_ns();
    if (!pressed_) return;  // the receive line is open: the byte goes nowhere
    pressed_ = false;
    ++loopbacks_;
    rbr_ = v;
    rx_full_ = true;
    rx_ready_at_ = thr_free_at_;
    if (log_) log_->line("jig", "%s: probe byte 0x%02X looped back", pressed_as_, v);
}

uint8_t BenchJig::read_data() {
    access();
    // A read before the arrival time leaves the byte pending, so DataReady still comes up later.
    if (rx_full_ && clock_.now_ns() >= rx_ready_at_) rx_full_ = false;
    return rbr_;
}

uint8_t BenchJig::read_lsr() {
    access();
    const uint64_t now = clock_.now_ns();
    uint8_t v = 0;
    if (rx_full_ && now >= rx_ready_at_) v |= platform::lsr::DataReady;
    // Both transmit bits rise together, once the last queued character has left the line.
    if (now >= thr_free_at_) v |= platform::lsr::ThrEmpty | platform::lsr::TxEmpty;
    return v;
}

// A pulse is recorded when its bit falls, with the length since it rose; rewriting an unchanged
// bit does nothing.
void BenchJig::write_mcr(uint8_t v) {
    access();
    const uint64_t now = clock_.now_ns();
    auto edge = [&](uint8_t bit, uint64_t& since, Pulse::Line line) {
        const bool was = mcr_ & bit, is = v & bit;
        if (!was && is) since = now;
        if (was && !is) {
            // Only a falling DTR uses up the cue mark; an NG pulse in between leaves it set for
            // the next DTR pulse.
            if (line == Pulse::OK && cue_next_) {
                line = Pulse::Cue;
                cue_next_ = false;
            }
            pulses_.push_back({line, since, now - since});
            if (log_) {
                if (line == Pulse::Cue)
                    log_->line("jig", "cue pulse (DTR) %.1f ms: the station's cue, not an OK",
                               (now - since) / 1e6);
                else
                    log_->line("jig", "%s pulse (%s) %.1f ms", line_name(line), line == Pulse::OK ? "DTR" : "RTS",
                               (now - since) / 1e6);
            }
            // Cues are reported here too, so a listener that wants only results must look at the
            // pulse's line.
            if (on_pulse) on_pulse(pulses_.back());
        }
    };
    edge(platform::mcr::DTR, dtr_since_, Pulse::OK);
    edge(platform::mcr::RTS, rts_since_, Pulse::NG);
    // Stored after both edge checks, which need the old value; a listener called from them still
    // sees the old register.
    mcr_ = v;
}

uint8_t BenchJig::read_mcr() {
    access();
    return mcr_;
}

uint8_t BenchJig::read_msr() {
    access();
    return 0;
}

// Pressing again before a probe arrives still yields a single loop-back. The pointer is kept for
// the later log line, so the text must outlive the call; string literals do.
void BenchJig::press(const char* what) {
    pressed_ = true;
    pressed_as_ = what;
    if (log_) log_->line("jig", "%s button pressed", what);
}

unsigned BenchJig::count(Pulse::Line line) const {
    unsigned n = 0;
    for (const Pulse& p : pulses_) n += p.line == line;
    return n;
}

// True means the verb was the jig's, even when error is set. Arguments are checked before
// check_only returns, so a malformed line is caught without pressing or counting anything.
bool BenchJig::script_verb(const std::string& verb, const std::string& args, std::string& error, bool check_only) {
    if (verb != "jig") return false;
    std::istringstream is(args);
    std::string what, line, number, extra;
    is >> what >> line >> number >> extra;
    if ((what == "start" || what == "reset" || what == "status") && line.empty()) {
        if (check_only) return true;
        if (what == "status") {
            std::fprintf(out_, "%s\n", status().c_str());
            std::fflush(out_);
        } else {
            press(what == "start" ? "start" : "reset");
        }
    } else if (what == "expect") {
        // The count is a whole number and nothing follows it: "ok l" is a wrong line, not 0.
        if ((line != "ok" && line != "ng" && line != "cue") || number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string::npos || !extra.empty()) {
            error = "jig expect takes ok|ng|cue COUNT";
            return true;
        }
        if (check_only) return true;
        // At most nine digits get here, so the value is at most 999999999 and the conversion
        // cannot throw.
        const unsigned long n = std::stoul(number);
        const Pulse::Line l = line == "ok" ? Pulse::OK : line == "ng" ? Pulse::NG : Pulse::Cue;
        // Counts run over the whole history, which is never cleared: after two OK pulses, a later
        // "expect ok 1" fails.
        if (count(l) != n)
            error = "jig: expected " + number + " " + line_name(l) + " pulses, saw " + std::to_string(count(l));
    } else {
        error = "jig takes start, reset, status or expect ok|ng|cue COUNT";
    }
    return true;
}

bool BenchJig::terminal_key(uint16_t key_word) {
    // Ctrl-T for terminals that keep F11 for themselves (full screen).
    if (key_word != platform::keys::F11 && (key_word & 0xFF) != kCtrlT) return false;
    // The key always counts as start; a reset press comes only from the script.
    press("start");
    return true;
}

std::string BenchJig::last_pulse() const {
    if (pulses_.empty()) return "none";
    char t[32];
    std::snprintf(t, sizeof t, "%s %.0f ms", line_name(pulses_.back().line), pulses_.back().length_ns / 1e6);
    return t;
}

std::string BenchJig::status_brief() const {
    const unsigned cues = count(Pulse::Cue);
    return std::string("jig [F11/^T] ") + (pressed_ ? "pressed" : "idle") + "  OK " + std::to_string(count(Pulse::OK)) +
           "  NG " + std::to_string(count(Pulse::NG)) + (cues ? "  cue " + std::to_string(cues) : std::string());
}

// Reads the stored register directly rather than through read_mcr(), so showing the status costs
// no bench time.
std::string BenchJig::status() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "jig [F11/^T]: %s  OK %u  NG %u  last pulse %s  DTR%c RTS%c",
                  pressed_ ? "button pressed" : "idle", count(Pulse::OK), count(Pulse::NG), last_pulse().c_str(),
                  (mcr_ & platform::mcr::DTR) ? '+' : '-', (mcr_ & platform::mcr::RTS) ? '+' : '-');
    std::string s = buf;
    // Long counts push the text past the row; the cut takes the DTR and RTS marks at the end
    // first.
    if (s.size() > 80) s.resize(80);
    return s;
}

uint16_t QuietPqsLine::bios_init(uint8_t params) {
    clock_.spend_ns(1000);
    if (log_) log_->line("pqs-line", "line set up: %s", line_settings_text(params).c_str());
    return static_cast<uint16_t>((platform::lsr::ThrEmpty | platform::lsr::TxEmpty) << 8);
}

void QuietPqsLine::write_mcr(uint8_t v) {
    clock_.spend_ns(1000);
    // Only a changed value is logged, so repeated writes of the same one do not fill the log.
    if (v != mcr_ && log_)
        log_->line("pqs-line", "DTR %s, RTS %s", (v & platform::mcr::DTR) ? "on" : "off",
                   (v & platform::mcr::RTS) ? "on" : "off");
    mcr_ = v;
}

}  // namespace bench
