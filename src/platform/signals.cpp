#include <atomic>
#include <csignal>

#include "platform/machine.h"

namespace platform {

namespace {
std::atomic<int> g_signal{0};
std::atomic<bool> g_held{false};

extern "C" void on_exit_signal(int sig) {
    if (g_signal.exchange(sig) != 0) {
        // A second signal while the first is being handled: leave at once.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}
}  // namespace

int pending_signal() { return g_signal.load(); }

void install_exit_signals() {
    struct sigaction sa{};
    sa.sa_handler = on_exit_signal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    // A file that reaches the size limit (ulimit -f) fails its write with EFBIG, which the
    // writer reports, instead of killing the program before its shut-down.
    std::signal(SIGXFSZ, SIG_IGN);
}

void check_signals() {
    if (g_held.load()) return;
    if (int s = g_signal.load()) throw SignalExit{s};
}

void hold_exit_signals() { g_held.store(true); }

bool exit_signals_held() { return g_held.load(); }

}  // namespace platform
