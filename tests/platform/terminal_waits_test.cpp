// The terminal's input and the program's sleeps: a key that a poll of the mouse has already
// read into the key queue (it came in the same read as a mouse event) is there for the
// program's next look, so the sleep before that look must not wait on the terminal, which
// has nothing more to say.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/machine.h"
#include "platform/terminal/terminal.h"

namespace {

// What the child reports as its exit status.
enum ChildResult { kActed = 0, kSlept = 10, kNoKey = 11, kWrongKey = 12, kNoInput = 13, kNoTerminal = 14 };

// In the child, on the pty: the terminal taken over, the parent told, both sequences read by
// one poll of the mouse, then a wait for input of up to 3 s.
[[noreturn]] void child(int ready_fd) {
    setenv("TERM", "xterm-256color", 1);
    platform::Terminal term;
    platform::RealClock clock;
    platform::Machine m;
    m.clock = &clock;
    m.keyboard = &term.keyboard();
    m.mouse = &term.mouse();
    m.front = &term;
    if (!term.mouse().reset()) _exit(kNoTerminal);
    if (write(ready_fd, "R", 1) != 1) _exit(kNoTerminal);
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) _exit(kNoInput);
    // Both sequences are written at once; give the second time to arrive as a whole.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    term.mouse().buttons();  // reads the press and the PgDn behind it
    const uint64_t t0 = clock.now_ns();
    m.wait_for_input(t0 + 3'000'000'000ull);
    const uint64_t slept = clock.now_ns() - t0;
    const bool key = term.keyboard().key_waiting();
    const uint16_t w = key ? term.keyboard().read_key() : 0;
    term.restore();
    if (slept >= 2'000'000'000ull) _exit(kSlept);
    if (!key) _exit(kNoKey);
    _exit(w == platform::keys::PgDn ? kActed : kWrongKey);
}

TEST(TerminalWaits, AKeyAMousePollReadIntoTheQueueEndsTheNextSleep) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    int master = -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0) << "no pty";
    if (pid == 0) {
        close(ready[0]);
        child(ready[1]);
    }
    close(ready[1]);
    // The child's screen output is read away so that it never blocks on a full pty.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buf[4096];
        while (!done) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1 && read(master, buf, sizeof buf) <= 0) break;
        }
    });
    char r = 0;
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the child did not take the terminal over";
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    // A middle press (SGR mouse report) and PgDn in one write.
    const char both[] = "\x1b[<1;10;5M\x1b[6~";
    ASSERT_EQ(write(master, both, sizeof both - 1), static_cast<ssize_t>(sizeof both - 1));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    done = true;
    reader.join();
    close(master);
    close(ready[0]);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), kSlept) << "the wait slept on the terminal with PgDn in the key queue";
    EXPECT_EQ(WEXITSTATUS(status), kActed);
}

}  // namespace
