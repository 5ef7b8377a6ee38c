// How time passes while a program waits: one place for every wait of every program, so that a
// waiting program sleeps until something can have changed instead of polling on a short sleep.
#include <algorithm>
#include <csignal>
#include <ctime>
#include <poll.h>

#include "platform/machine.h"

namespace platform {

namespace {
// Polls closer together than this, with no wait between, are a loop that spins on its input.
constexpr uint64_t kSpinGapNs = 1000000;
// So many such polls in a row (a paced loop, such as the standby's probe, polls its keys and
// its mouse a few times between its waits) and the program sleeps until input.
constexpr int kSpinPolls = 16;
// With nothing that could end it but time, a wait still looks again this often.
constexpr uint64_t kBlindWaitNs = 10000000;

void sleep_ns(uint64_t ns) {
    timespec ts{static_cast<time_t>(ns / 1000000000u), static_cast<long>(ns % 1000000000u)};
    nanosleep(&ts, nullptr);
}

// The exit signals (and a resize), let in only inside a wait, so that one that comes just
// before the wait is not slept through.
sigset_t wait_signals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&held, sig);
    return held;
}

// Which pending signal ends a sleep: any (a wait for input, which in the shut-down has
// nothing to wait for either), or one the shut-down does not hold yet (a delay, which the
// shut-down's own steps need whole).
bool signal_ends(bool even_held) { return pending_signal() != 0 && (even_held || !exit_signals_held()); }

// Sleeps up to ns, on the descriptors when given; false when a signal that ends the sleep is
// pending (before or after it). r: ppoll's result.
bool sleep_or_signal(pollfd* fds, nfds_t n, uint64_t ns, bool even_held, int* r = nullptr) {
    const sigset_t held = wait_signals();
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &held, &old);
    int got = 0;
    if (!signal_ends(even_held)) {
        timespec ts{static_cast<time_t>(ns / 1000000000u), static_cast<long>(ns % 1000000000u)};
        got = ppoll(fds, n, ns == kNoDeadline ? nullptr : &ts, &old);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (r) *r = got;
    return !signal_ends(even_held);
}
}  // namespace

bool Machine::sleep_unless_signal(uint64_t ns) { return sleep_or_signal(nullptr, 0, ns, false); }

void Machine::idle() {
    if (front) front->idle(screen);
    if (!clock || clock->is_virtual()) return;
    const uint64_t now = clock->now_ns();
    if (waited_ || now - last_poll_ns_ > kSpinGapNs) polls_without_wait_ = 0;
    waited_ = false;
    last_poll_ns_ = now;
    if (++polls_without_wait_ < kSpinPolls) return;
    // Nothing the loop watches can change before input arrives or a device's event is due.
    polls_without_wait_ = 0;
    sleep_for_input(kNoDeadline, nullptr);
    last_poll_ns_ = clock->now_ns();
}

void Machine::delay_ms(unsigned ms) {
    waited_ = true;
    if (clock->is_virtual()) {
        clock->delay_ms(ms);
        return;
    }
    // An exit signal ends the delay at once (the idle point after it leaves for the
    // shut-down); once the shut-down holds the signals, its own delays run to their end.
    const uint64_t until = clock->now_ns() + uint64_t(ms) * 1000000u;
    for (;;) {
        const uint64_t now = clock->now_ns();
        if (now >= until) return;
        if (!sleep_unless_signal(until - now)) return;
    }
}

void Machine::hold_ms(unsigned ms) {
    clock->delay_ms(ms);
    waited_ = true;
}

void Machine::wait_for_input(uint64_t deadline_ns, WakeSource* line) {
    waited_ = true;
    if (clock->is_virtual()) {
        clock->delay_ms(1);
        return;
    }
    sleep_for_input(deadline_ns, line);
}

bool Machine::rest_until_input(WakeSource* line) {
    if (clock->is_virtual()) return false;
    waited_ = true;
    sleep_for_input(kNoDeadline, line);
    return true;
}

uint16_t Machine::read_key() {
    // A keyboard that can wake the program is waited for here; any other waits its own way.
    if (!clock->is_virtual() && (keyboard->wake_fd() >= 0 || keyboard->next_event_ns() != kNoDeadline)) {
        while (!keyboard->key_waiting()) {
            if (front) front->idle(screen);
            sleep_for_input(kNoDeadline, nullptr);
        }
    }
    waited_ = true;
    ++keys_read;
    return keyboard->read_key();
}

void Machine::sleep_for_input(uint64_t deadline_ns, WakeSource* line) {
    // Only events still to come end the sleep: one already due is there for the program to
    // find when it looks, and a loop that keeps looking elsewhere does not wait for it.
    // Input already taken in (a mouse poll that read a key into the queue) is there for the
    // program's next look: no sleep until it has looked.
    bool taken = false;
    for (WakeSource* w : {static_cast<WakeSource*>(keyboard), static_cast<WakeSource*>(mouse), line})
        if (w && w->took_input_since_asked()) taken = true;
    if (taken) return;
    const uint64_t start = clock->now_ns();
    uint64_t until = deadline_ns;
    for (WakeSource* w : {static_cast<WakeSource*>(keyboard), static_cast<WakeSource*>(mouse),
                          static_cast<WakeSource*>(com1), static_cast<WakeSource*>(com2), line}) {
        const uint64_t at = w ? w->next_event_ns() : kNoDeadline;
        if (at > start) until = std::min(until, at);
    }
    pollfd fds[3];
    nfds_t n = 0;
    for (WakeSource* w : {static_cast<WakeSource*>(keyboard), static_cast<WakeSource*>(mouse), line}) {
        const int fd = w ? w->wake_fd() : -1;
        if (fd < 0 || std::any_of(fds, fds + n, [fd](const pollfd& p) { return p.fd == fd; })) continue;
        fds[n++] = {fd, POLLIN, 0};
    }
    const uint64_t now = clock->now_ns();
    if (until <= now) return;
    uint64_t wait = until == kNoDeadline ? kNoDeadline : until - now;
    if (n == 0) wait = std::min(wait, kBlindWaitNs);
    // An exit signal ends the wait at once, one that came just before it too.
    int r = 0;
    sleep_or_signal(fds, n, wait, true, &r);
    // A descriptor that has hung up or failed stays "ready" for good: look again in a while,
    // as a wait with nothing to wake it does.
    if (r > 0 && std::any_of(fds, fds + n, [](const pollfd& p) {
            return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN);
        }))
        sleep_ns(std::min(wait, kBlindWaitNs));
}

}  // namespace platform
