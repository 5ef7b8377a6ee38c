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
}  // namespace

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
    // The exit signals (and a resize) are let in only inside the wait, so one that comes
    // just before it is not slept through: it ends the wait at once.
    sigset_t held, old;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &old);
    int r = 0;
    if (!pending_signal()) {
        timespec ts{static_cast<time_t>(wait / 1000000000u), static_cast<long>(wait % 1000000000u)};
        r = ppoll(fds, n, wait == kNoDeadline ? nullptr : &ts, &old);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // A descriptor that has hung up or failed stays "ready" for good: look again in a while,
    // as a wait with nothing to wake it does.
    if (r > 0 && std::any_of(fds, fds + n, [](const pollfd& p) {
            return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN);
        }))
        sleep_ns(std::min(wait, kBlindWaitNs));
}

}  // namespace platform
