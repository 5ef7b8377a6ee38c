#include "support/tmux.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "support/test_machine.h"

namespace testing_support {

namespace {
std::atomic<int> counter{0};  // sessions may be made from several threads
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

bool TmuxSession::available() {
    std::string out;
    return run_command("command -v tmux >/dev/null 2>&1 && echo yes", out) == 0 && out == "yes\n";
}

TmuxSession::TmuxSession(const std::string& command, int cols, int rows, const std::string& term) {
    name_ = "stationtest" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    // A tmux server that was already running has its own environment: the sanitizers' settings
    // of this run are handed to the program explicitly, so that terminal runs are checked too.
    std::string env;
    for (const char* var : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(var)) env += std::string(var) + "=" + quote(v) + "; export " + var + "; ";
    // The terminal's state is taken with stty -g before the command and after it, before
    // anything is printed; then echo goes off, so that keys typed after the program ended
    // (they are echoed as they arrive) cannot run into the lines below, which each stand on a
    // line of their own.
    std::string inner = env + "tty_before=$(stty -g); " + command +
                        "; rc=$?; tty_after=$(stty -g); "
                        "tty_echo=$(stty -a | tr ' ' '\\n' | grep -x -e echo -e -echo); stty -echo; "
                        "if [ \"$tty_before\" = \"$tty_after\" ]; then tty_state=restored; else tty_state=changed; fi; "
                        "printf '\\nrc=%s\\n%s\\ntty:%s\\n' \"$rc\" \"$tty_echo\" \"$tty_state\"; sleep 60";
    std::string out;
    // Several tests may start the tmux server at the same moment; one of them can lose that
    // race, so the session is checked and made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        run_command("tmux new-session -d -s " + name_ + " -x " + std::to_string(cols) + " -y " +
                        std::to_string(rows) + " " + quote("TERM=" + term + "; export TERM; " + inner) + " 2>&1",
                    out);
        if (run_command("tmux has-session -t " + name_ + " 2>/dev/null", out) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * (attempt + 1)));
    }
}

TmuxSession::~TmuxSession() {
    std::string out;
    run_command("tmux kill-session -t " + name_ + " 2>/dev/null", out);
}

std::string TmuxSession::screen(bool with_escapes) const {
    std::string out;
    run_command("tmux capture-pane -p " + std::string(with_escapes ? "-e " : "") + "-t " + name_ + " 2>/dev/null", out);
    return out;
}

void TmuxSession::send_keys(const std::string& keys) const {
    std::string out;
    run_command("tmux send-keys -t " + name_ + " " + keys + " 2>/dev/null", out);
}

bool TmuxSession::wait_for(const std::string& text, int timeout_ms) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (screen().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int TmuxSession::program_pid() const {
    std::string out;
    run_command("pgrep -P $(tmux list-panes -t " + name_ + " -F '#{pane_pid}') | head -1", out);
    return std::atoi(out.c_str());
}

}  // namespace testing_support
