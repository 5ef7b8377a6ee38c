#pragma once
// The bench's test jig on COM1 and a quiet stand-in for the PQS line on COM2.
//
// The jig loops the station's probe byte back once its start/reset button has been pressed
// (F11 at the terminal, "jig start" or "jig reset" in a script): one press, one loop-back, at
// the station's next probe. It records every OK (DTR) and NG (RTS) pulse with its length, and
// the DTR pulses the station gives as its cue (the PQS read mode's, when it waits for the
// rating label and again after a refused one) as cues, never as OKs: a jig on the line tells
// them apart by the moment in the cycle.
// Both sides keep the 8250's timing on the bench clock: a character takes its bit times, and
// every register access costs a little time, so polls progress on the virtual clock.
#include <cstdint>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/log.h"
#include "platform/clock.h"
#include "platform/uart.h"

namespace bench {

// The bench's keys besides F11 and F12, which desktop terminals often keep for themselves
// (full screen): the characters of Ctrl-T (the jig's button) and Ctrl-N (the next monitor).
constexpr uint8_t kCtrlT = 0x14, kCtrlN = 0x0E;

class BenchJig final : public platform::Uart {
public:
    struct Pulse {
        enum Line { OK, NG, Cue } line;
        uint64_t start_ns;
        uint64_t length_ns;
    };

    BenchJig(platform::Clock& clock, BenchLog* log);

    uint16_t bios_init(uint8_t params) override;
    void write_data(uint8_t v) override;
    uint8_t read_data() override;
    void write_mcr(uint8_t v) override;
    uint8_t read_mcr() override;
    uint8_t read_lsr() override;
    uint8_t read_msr() override;
    // The button is up and nothing is on the way back: a probe comes back only after a press,
    // and a press comes from the terminal's keys or the script, which wake a sleeping station.
    bool receive_quiet() override { return !pressed_ && !rx_full_; }

    // The start/reset button. what: "start" or "reset", for the log.
    void press(const char* what);
    // "jig start", "jig reset", "jig status" (prints the status line), and
    // "jig expect ok|ng|cue COUNT" (the pulses seen so far). False for any other verb.
    bool script_verb(const std::string& verb, const std::string& args, std::string& error, bool check_only = false);
    // F11 (or Ctrl-T) presses the button; true when the key was the jig's.
    bool terminal_key(uint16_t key_word);
    // One line of jig state, at most 80 characters.
    std::string status() const;
    // The same, short, for the bench's status row: button, OK and NG counts.
    std::string status_brief() const;
    // The last pulse ("NG 500 ms", "none"), for both.
    std::string last_pulse() const;

    void next_pulse_is_cue() override { cue_next_ = true; }

    const std::vector<Pulse>& pulses() const { return pulses_; }
    unsigned count(Pulse::Line line) const;
    unsigned loopbacks() const { return loopbacks_; }
    bool pressed() const { return pressed_; }
    uint8_t mcr() const { return mcr_; }
    uint8_t params() const { return params_; }
    // Called at the end of every OK or NG pulse (the end of a cycle, as the jig sees it).
    std::function<void(const Pulse&)> on_pulse;
    // Where "jig status" prints (standard output unless told otherwise).
    void set_status_output(std::FILE* f) { out_ = f; }

private:
    void access();
    uint64_t char_ns() const;

    platform::Clock& clock_;
    BenchLog* log_;
    std::FILE* out_ = stdout;
    uint8_t params_ = 0;
    uint8_t mcr_ = 0;
    uint64_t thr_free_at_ = 0;
    bool rx_full_ = false;
    uint8_t rbr_ = 0;
    uint64_t rx_ready_at_ = 0;
    bool pressed_ = false;
    const char* pressed_as_ = "start";
    unsigned loopbacks_ = 0;
    uint64_t dtr_since_ = 0, rts_since_ = 0;
    bool cue_next_ = false;
    std::vector<Pulse> pulses_;
};

// COM2 on the bench when no PQS host is attached: the line is open, nothing answers.
// It takes the set-up and the modem-control changes (logged) and never receives a byte.
class QuietPqsLine final : public platform::Uart {
public:
    QuietPqsLine(platform::Clock& clock, BenchLog* log) : clock_(clock), log_(log) {}
    uint16_t bios_init(uint8_t params) override;
    void write_data(uint8_t) override { clock_.spend_ns(1000); }
    uint8_t read_data() override { clock_.spend_ns(1000); return 0; }
    void write_mcr(uint8_t v) override;
    uint8_t read_mcr() override { return mcr_; }
    uint8_t read_lsr() override { clock_.spend_ns(1000); return platform::lsr::ThrEmpty | platform::lsr::TxEmpty; }
    uint8_t read_msr() override { return 0; }

private:
    platform::Clock& clock_;
    BenchLog* log_;
    uint8_t mcr_ = 0;
};

// "9600 8N1" for a BIOS parameter byte.
std::string line_settings_text(uint8_t params);
// How long one character takes on a line set up with params (0: the station's 9600 8N1).
uint64_t char_time_ns(uint8_t params);

}  // namespace bench
