// Every program in a real terminal (a pty): a PgDn that comes a few tens of microseconds after
// a middle press, so that one read of the terminal can take both, is acted on at once, every
// time. The program answers PgDn with the next page of its screen; a PgDn left in the key
// queue while the program sleeps on the terminal would be acted on only at the next input.
//
// STATION_KEY_TIMING_TRIALS (default 25) trials per program, the four programs at once.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/test_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads what the program writes until it has been quiet for quiet_ms (or until limit_ms);
// the number of bytes read.
size_t read_until_quiet(int fd, int quiet_ms, int limit_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
    size_t total = 0;
    char buf[8192];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quiet_ms) != 1) break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}

// Waits up to limit_ms for the program's first output after now; true when it came.
bool answered(int fd, int limit_ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, limit_ms) != 1) return false;
    read_until_quiet(fd, 60, 2000);
    return true;
}

void spin_us(int us) {
    const auto until = Clock::now() + std::chrono::microseconds(us);
    while (Clock::now() < until) {
    }
}

struct Result {
    std::string failure;
    int missed = 0;
};

Result drive(const std::string& program, int trials, unsigned seed) {
    Result res;
    int master = -1;
    winsize ws{};
    ws.ws_row = 26;
    ws.ws_col = 80;
    const std::string path = testing_support::program_path(program.c_str());
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        res.failure = "no pty";
        return res;
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl(path.c_str(), path.c_str(), "--sim", "--record", "off", "W", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> gap_us(49, 181);
    if (read_until_quiet(master, 400, 10000) == 0) res.failure = program + ": drew nothing";
    for (int i = 0; i < trials && res.failure.empty(); ++i) {
        const auto start = Clock::now();
        static const char press[] = "\x1b[<1;10;5M", pgdn[] = "\x1b[6~", release[] = "\x1b[<1;10;5m";
        const int gap = gap_us(rng);
        if (write(master, press, sizeof press - 1) < 0) break;
        spin_us(gap);
        if (write(master, pgdn, sizeof pgdn - 1) < 0) break;
        // A PgDn acted on draws the next page at once; one left in the queue draws nothing.
        if (!answered(master, 1000)) ++res.missed;
        if (write(master, release, sizeof release - 1) < 0) break;
        read_until_quiet(master, 30, 500);
        // The EDID 2.0 build takes no key for a while after a page change.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(150));
    }
    kill(pid, SIGTERM);
    read_until_quiet(master, 200, 3000);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return res;
}

TEST(KeyAfterClick, APgDnRightAfterAMiddlePressIsActedOnAtOnceInEveryProgram) {
    const char* env = std::getenv("STATION_KEY_TIMING_TRIALS");
    const int trials = env && *env ? std::atoi(env) : 25;
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    const std::vector<std::string> programs = {"stamper", "stamp440", "qcstamp", "stamper2"};
    std::vector<Result> results(programs.size());
    std::vector<std::thread> runs;
    for (size_t i = 0; i < programs.size(); ++i)
        runs.emplace_back([&, i] { results[i] = drive(programs[i], trials, seed + unsigned(i)); });
    for (std::thread& t : runs) t.join();
    for (size_t i = 0; i < programs.size(); ++i) {
        EXPECT_EQ(results[i].failure, "") << programs[i];
        EXPECT_EQ(results[i].missed, 0) << programs[i] << ": PgDn waited for the next input in " << results[i].missed
                                        << " of " << trials << " trials";
    }
}

}  // namespace
