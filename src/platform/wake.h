#pragma once
// What can end a wait of the program besides the time it set itself: input on a file
// descriptor (the terminal, a serial line), or an event a device keeps time for itself (a
// bench device's next byte, a key due at a set time).
#include <cstdint>

namespace platform {

constexpr uint64_t kNoDeadline = UINT64_MAX;

class WakeSource {
public:
    virtual ~WakeSource() = default;
    // A descriptor that turns readable when input arrives; -1 when there is none.
    virtual int wake_fd() { return -1; }
    // When the device next has something for the program by itself, on the machine's clock;
    // kNoDeadline when nothing is due.
    virtual uint64_t next_event_ns() { return kNoDeadline; }
    // Input has been taken off the descriptor since the last sleep asked (a poll of another
    // device of the same terminal read it into its queue): the descriptor no longer shows it,
    // so a sleep must not wait on it. Asking clears it.
    virtual bool took_input_since_asked() { return false; }
};

}  // namespace platform
