#pragma once
// The machine the station runs on: one text screen and the devices, each behind its interface,
// plus the front end that shows the screen and owns the console.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/i2c_adapter.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/parallel_port.h"
#include "platform/record.h"
#include "platform/text_screen.h"
#include "platform/uart.h"
#include "platform/video_bios.h"

namespace platform {

// Ways out of the program that unwind the station's stack to the entry point, so that the
// shut-down and the terminal restore run on every path.
struct ProgramExit { int code; };          // exit(code) from anywhere
struct SignalExit { int signal; };         // SIGINT, SIGTERM or SIGHUP arrived
struct ScriptFinished {};                  // the script ran out while the program waited for input
struct ScriptFailed { int status; };       // an expectation failed: end at once with this status

// A keyboard nobody types at (tools, fuzz targets): a wait for a key ends the run as a
// script that has run out does.
class NoKeyboard final : public Keyboard {
public:
    bool key_waiting() override { return false; }
    uint16_t read_key() override { throw ScriptFinished{}; }
};

// What the station sees of its front end besides the devices.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Called whenever the program waits (key polls, delays): show what changed, check signals.
    virtual void idle(const TextScreen& screen) = 0;
    // Standard output of the program (usage text, fatal start-up messages).
    virtual void console_write(std::string_view text) = 0;
    // Give the terminal back (idempotent).
    virtual void restore() {}
    // The program cleared the screen: a console that is a terminal and not yet taken over is
    // cleared too (so the usage text stands alone, as on the station PC).
    virtual void clear_console() {}
};

// Set by the signal handlers; checked at every idle point, which then throws SignalExit.
int pending_signal();
void install_exit_signals();
void check_signals();  // throws SignalExit when a signal is pending (until the shut-down holds them)
// The shut-down has begun: check_signals no longer throws, so the shut-down runs to its end
// (a second signal still ends the program at once).
void hold_exit_signals();
// The shut-down holds the exit signals (they no longer end a wait).
bool exit_signals_held();

struct Machine {
    TextScreen screen;
    Keyboard* keyboard = nullptr;
    Mouse* mouse = nullptr;
    Clock* clock = nullptr;
    ParallelPort* lpt = nullptr;
    Uart* com1 = nullptr;
    Uart* com2 = nullptr;
    VideoBios* video = nullptr;
    FrontEnd* front = nullptr;
    CycleSink* record = nullptr;  // the production record; none: nothing is kept
    // The monitor's DDC bus through an I2C adapter of the PC in place of the interface board
    // (--bus); null: the bus is bit-banged through the board on the parallel port.
    I2cAdapter* i2c = nullptr;

    // Plugs every device in at once (tests, benchmarks and tools that assemble their own machine).
    void plug(Clock& c, Keyboard& k, Mouse& mo, VideoBios& v, ParallelPort& p, Uart& u1, Uart& u2,
              FrontEnd* f = nullptr) {
        clock = &c;
        keyboard = &k;
        mouse = &mo;
        video = &v;
        lpt = &p;
        com1 = &u1;
        com2 = &u2;
        front = f;
    }

    // Called at every poll of the keyboard or the mouse and around every delay: shows what
    // changed and checks signals; a program that polls on with no wait between its polls
    // sleeps here until input arrives or a device's event is due (see wait_for_input).
    void idle();
    // The run-time's delay(): ms milliseconds pass, or less when an exit signal comes (the
    // program is to leave at once; the idle point that follows leaves).
    void delay_ms(unsigned ms);
    // ms milliseconds pass whatever comes: the width of a pulse that has begun on a line, which
    // the other end may already have taken.
    void hold_ms(unsigned ms);
    // How time passes while the program waits, for every wait of every program. On a real
    // clock the program sleeps until deadline_ns, or until input arrives on the keyboard or
    // the mouse (and on line, when given), or a device's own next event is due, or a signal
    // comes, whichever is first. On a virtual clock the devices keep their own time and have
    // no descriptors: one millisecond passes, as one step of a polling loop.
    void wait_for_input(uint64_t deadline_ns, WakeSource* line = nullptr);
    // For a loop whose next look can find only what input or a device's event brings: on a
    // real clock the program sleeps until one comes (or a signal) and the call returns true;
    // on a virtual clock it returns false at once and the loop keeps its own pacing.
    bool rest_until_input(WakeSource* line = nullptr);
    // Waits for a key word and takes it.
    uint16_t read_key();
    // Key words taken since the start (a step can tell whether it waited for the operator).
    unsigned long keys_read = 0;
    void console(std::string_view text) { if (front) front->console_write(text); }
    void clear_console() { if (front) front->clear_console(); }

    // Writes that failed ("FILE: what was lost: reason"), told on standard error once the
    // terminal is given back; the step that wrote tells the operator on the screen as well.
    std::vector<std::string> write_failures;
    void write_failed(std::string text) { write_failures.push_back(std::move(text)); }

    // Devices the machine owns (whatever the backends made), released in reverse order.
    std::vector<std::shared_ptr<void>> owned;
    template <class T, class... A> T* make(A&&... a) {
        auto p = std::make_shared<T>(std::forward<A>(a)...);
        owned.push_back(p);
        return p.get();
    }
    ~Machine() { while (!owned.empty()) owned.pop_back(); }

private:
    void sleep_for_input(uint64_t deadline_ns, WakeSource* line);
    // Sleeps up to ns on the real clock; false when an exit signal cut it short.
    bool sleep_unless_signal(uint64_t ns);
    int polls_without_wait_ = 0;
    bool waited_ = false;
    uint64_t last_poll_ns_ = 0;
};

// A machine with nothing connected and nobody at it (tools, fuzz targets): the virtual clock,
// no keys, no mouse, text mode 3, idle ports.
struct IdleMachine {
    VirtualClock clock;
    NoKeyboard keyboard;
    NoMouse mouse;
    FixedVideoBios video{3};
    IdleParallelPort lpt;
    IdleUart com1, com2;
    Machine m;
    IdleMachine() { m.plug(clock, keyboard, mouse, video, lpt, com1, com2); }
};

}  // namespace platform
