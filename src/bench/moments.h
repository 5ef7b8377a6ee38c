#pragma once
// Bench verbs armed to run at a named moment of a cycle ("at page 8 monitor fault stuck:5:1"):
// the bench counts its own events (EEPROM pages written, EEPROM reads, MCU frames and replies,
// PQS frames, jig pulses, milliseconds of bench time) and runs each armed verb once, when the
// count since it was armed reaches its number. The station never knows.
//
// A due verb runs at the station's next access of the bench (a register of the board or of a
// serial port, a byte of the I2C adapter's transfer), before that access: never inside a device in the middle of its own event, so a
// verb may change anything the bench has. A fault armed at a page thus strikes from the next
// bus step on (the read-back of that page), one armed at a read from that read's first byte,
// one armed at an MCU frame from the next frame's reply.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/log.h"
#include "platform/clock.h"

namespace bench {

enum class Moment { Page, Read, McuFrame, McuReply, PqsFrame, Pulse, Ms };
constexpr int kMomentKinds = 7;

// "page", "read", "mcu-frame", "mcu-reply", "pqs-frame", "pulse", "ms".
const char* moment_name(Moment m);
bool moment_from_name(const std::string& name, Moment& m);
// The names for messages: "page, read, ..., ms".
std::string moment_names();

class Moments {
public:
    // Runs one armed verb; error set when the verb could not be carried out.
    using Run = std::function<void(const std::string& verb, const std::string& args, std::string& error)>;
    static constexpr unsigned long kMostCount = 100'000'000;

    Moments(platform::Clock& clock, BenchLog& log) : clock_(clock), log_(log) {}
    void set_runner(Run run) { run_ = std::move(run); }

    // What an armed verb does at its moment, when it is not the verb run again (a file read
    // when the verb was armed, applied then); error set when it could not be carried out.
    using Action = std::function<void(std::string& error)>;
    // Arms verb + args to run at the nth event of kind m from now (n ms from now for Ms); line:
    // the script line that armed it (0: none), for the account at the end.
    void arm(Moment m, unsigned long n, const std::string& verb, const std::string& args, Action action = {},
             size_t line = 0);
    // A verb armed for a moment that has not come (yet): its script line and "at EVENT N VERB ARGS".
    struct Waiting {
        size_t line;
        std::string text;
    };
    std::vector<Waiting> waiting() const;
    // One more event of kind m; what it makes due runs at the next tick.
    void seen(Moment m) {
        ++counts_[static_cast<int>(m)];
        if (!armed_.empty()) check_ = true;
    }
    // The station accesses the bench: runs the verbs whose count or bench time has come.
    void tick() {
        if (check_ || (armed_ms_ && clock_.now_ns() >= next_ms_due_)) run_due();
    }
    // When the next verb armed on bench time is due (platform::kNoDeadline when none is), so
    // that a sleeping station wakes for it; and whether a verb waits for the next tick now.
    uint64_t next_due_ns() const { return armed_ms_ ? next_ms_due_ : UINT64_MAX; }
    bool due_now() const { return check_; }

private:
    struct Armed {
        Moment m;
        unsigned long n;    // as written
        uint64_t due;       // the count (or, for Ms, the bench time in ns) it runs at
        std::string verb, args;
        Action action;
        size_t line;
    };
    void run_due();

    platform::Clock& clock_;
    BenchLog& log_;
    Run run_;
    unsigned long counts_[kMomentKinds] = {};
    std::vector<Armed> armed_;
    size_t armed_ms_ = 0;
    bool check_ = false;  // an event came since the last look at the armed verbs
    uint64_t next_ms_due_ = UINT64_MAX;
};

}  // namespace bench
