// SIGINT, SIGTERM and SIGHUP at random moments of write cycles of a colour-data model, in a
// real terminal on the bench's real clock: every time the terminal is given back, the jig's
// and the PQS line's DTR and RTS are off, the printer port is re-initialised and the board's
// lines let go (data register 0x00), the CMS file holds whole records only, and the exit
// code is 1.
//
// STATION_SIGNAL_RUNS (default 10) runs, STATION_SIGNAL_SESSIONS (default 8) at a time;
// STATION_SIGNAL_SEED repeats the moments and signals of an earlier run (the seed is printed).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "support/test_machine.h"
#include "support/tmux.h"

namespace {

using testing_support::TmuxSession;
namespace fs = std::filesystem;

// The moments range over two whole cycles from the station's first screen: the label prompt,
// the colour check and its CMS record, the write, the read-back, the second label, the OK
// pulse, the good result and the next monitor's label.
constexpr int kLatestSignalMs = 8500;

int env_number(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct SignalRun {
    int index;
    int signal;
    int at_ms;
};

struct Outcome {
    std::string failure;  // empty when every check held
    int ok_pulses = 0;
    int cms_lines = 0;
};

// The program has ended: its process is gone (the shell has reaped it) or the shell has
// printed its status line.
bool program_ended(const TmuxSession& t, int pid) {
    return ::kill(pid, 0) != 0 || t.screen().find("\nrc=") != std::string::npos;
}

// Waits until the screen shows text or the program has ended ("rc=" from the shell).
bool wait_or_end(const TmuxSession& t, const std::string& text, int timeout_ms, bool& ended) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        const std::string screen = t.screen();
        if (screen.find("\nrc=") != std::string::npos) {
            ended = true;
            return false;
        }
        if (screen.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return false;
}

// A whole CMS record: the label, nine coefficients with two decimals, six chromaticity
// numbers, OK or NG ("410ABC123456, 19.31, 12.62,  0.00, ..., 644,334,293,604,146,63,  OK").
bool whole_record(const std::string& line) {
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
        return i > from;
    };
    auto take = [&](char c) { return i < line.size() && line[i] == c ? (++i, true) : false; };
    while (i < line.size() && (std::isupper(static_cast<unsigned char>(line[i])) ||
                               std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '-'))
        ++i;
    if (i == 0 || i > 30) return false;
    for (int n = 0; n < 9; ++n) {
        if (!take(',')) return false;
        while (take(' ')) {
        }
        take('-');
        const size_t before = i;
        if (!digits() || !take('.') || !digits() || i - before < 4 || line[i - 3] != '.') return false;
    }
    if (!take(',') || !take(' ')) return false;
    for (int n = 0; n < 6; ++n) {
        take('-');
        if (!digits() || !take(',')) return false;
    }
    const std::string rest = line.substr(i);
    return rest == "  OK" || rest == "  NG";
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

Outcome one_run(const SignalRun& r) {
    Outcome o;
    const fs::path dir = fs::path(STATION_BINARY_DIR) / ("signals_" + std::to_string(getpid()) + "_" + std::to_string(r.index));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string examples = std::string(STATION_SOURCE_DIR) + "/examples/";
    const fs::path log = dir / "bench.log";
    TmuxSession t("cd " + dir.string() + " && " + testing_support::program_path("stamper") + " --sim=load=" + examples +
                      "colour.hex,date=20040301,eeprom=" + examples + "colour_mon.hex,log=" + log.string() + " W",
                  80, 26);
    bool ended = false;
    if (!wait_or_end(t, "DATA FILE: colour.hex", 20000, ended)) {
        o.failure = "the station did not come up:\n" + t.screen();
        return o;
    }
    const int pid = t.program_pid();
    if (pid <= 0) {
        o.failure = "no program process";
        return o;
    }
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(r.at_ms));
        ::kill(pid, r.signal);
    });
    // Keys go to the program only while it runs: once it has ended they would reach the
    // shell's terminal instead (the probe below is immune to them all the same).
    auto send = [&](const std::string& keys) {
        if (ended || program_ended(t, pid)) {
            ended = true;
            return false;
        }
        t.send_keys(keys);
        return true;
    };
    // Two monitors of one lot, as the operator scans them: F3, the label, and the label again
    // for the set/box check after the write.
    send("F3");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int monitor = 0; monitor < 2 && !ended; ++monitor) {
        const std::string label = "410ABC12345" + std::to_string(6 + monitor);
        if (!send("-l " + label) || !send("Enter")) break;
        if (!wait_or_end(t, "MISMATCH CHECK", 15000, ended)) break;
        if (!send("-l " + label) || !send("Enter")) break;
        if (!wait_or_end(t, "EDID data Write and Verify", 15000, ended)) break;
        if (!wait_or_end(t, "DATA FILE: colour.hex", 15000, ended)) break;
    }
    sender.join();
    // The shell's lines after the program, each on a line of its own: the status, the echo
    // setting ("echo" or "-echo") and whether the terminal's whole state is as before.
    if (!t.wait_for("\nrc=", 20000)) {
        o.failure = "the program did not end after the signal:\n" + t.screen();
        return o;
    }
    t.wait_for("\ntty:", 10000);
    const std::string screen = t.screen();
    std::string why;
    if (screen.find("\nrc=1\n") == std::string::npos) why += "exit status is not 1; ";
    if (screen.find("\necho\n") == std::string::npos) why += "echo is off after the program; ";
    if (screen.find("\ntty:restored\n") == std::string::npos) why += "the terminal's state (stty -g) is not as before; ";
    if (screen.find("DDC PROGRAM") != std::string::npos) why += "the station's screen was left behind; ";

    const std::string bench = read_file(log);
    o.ok_pulses = int(count_of(bench, "jig: OK pulse"));
    const size_t closed = bench.rfind("bench: closed:");
    if (closed == std::string::npos) {
        why += "the bench was not closed (the program did not run its way out); ";
    } else {
        const std::string last = bench.substr(closed, bench.find('\n', closed) - closed);
        if (last != "bench: closed: board data register 0x00, control 0x0C; jig DTR off, RTS off; PQS line DTR off, RTS off")
            why += "lines left on: " + last + "; ";
        // The shut-down re-initialised the printer port after the last bus traffic. A signal
        // in the middle of a transfer leaves it open: the re-initialisation lets the lines go,
        // which the bus sees as the transfer's stop, and nothing may follow that.
        const size_t reinit = bench.rfind("board: printer port re-initialised");
        bool traffic_after = false;
        std::istringstream after(reinit == std::string::npos ? std::string() : bench.substr(reinit));
        for (std::string line; std::getline(after, line);)
            if ((line.find(" bus0: ") != std::string::npos || line.find(" bus1: ") != std::string::npos) &&
                !line.ends_with(" bus0: stop") && !line.ends_with(" bus1: stop"))
                traffic_after = true;
        if (reinit == std::string::npos || traffic_after) why += "no re-initialisation of the port after the last bus traffic; ";
    }

    // Whole records only, each ending in its line feed.
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("CMS_", 0) != 0) continue;
        const std::string text = read_file(e.path());
        if (!text.empty() && text.back() != '\n') why += name + " ends inside a record; ";
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            ++o.cms_lines;
            if (!whole_record(line)) why += name + " holds a broken record '" + line + "'; ";
        }
    }
    if (!why.empty()) o.failure = why + "\n" + screen + "\n" + bench.substr(bench.size() > 1500 ? bench.size() - 1500 : 0);
    else fs::remove_all(dir);
    return o;
}

TEST(Signals, AtRandomMomentsOfBenchCyclesInATerminal) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed (apt-get install tmux)";
    const int runs = env_number("STATION_SIGNAL_RUNS", 10);
    const int sessions = std::max(1, env_number("STATION_SIGNAL_SESSIONS", 8));
    const unsigned seed = std::getenv("STATION_SIGNAL_SEED") ? unsigned(env_number("STATION_SIGNAL_SEED", 0))
                                                             : std::random_device{}();
    std::printf("signal runs: %d, %d at a time, seed %u (STATION_SIGNAL_SEED=%u repeats them)\n", runs, sessions, seed,
                seed);
    std::mt19937 rng(seed);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    std::vector<SignalRun> plan;
    for (int i = 0; i < runs; ++i) {
        const int sig = signals[std::uniform_int_distribution<int>(0, 2)(rng)];
        plan.push_back({i, sig, std::uniform_int_distribution<int>(0, kLatestSignalMs)(rng)});
    }

    std::vector<Outcome> outcomes(plan.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < sessions; ++w)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < plan.size();) outcomes[i] = one_run(plan[i]);
        });
    for (auto& w : workers) w.join();

    int held = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const SignalRun& r = plan[i];
        const Outcome& o = outcomes[i];
        std::printf("run %3d: %-7s at %4d ms: %d OK, %d CMS record(s): %s\n", r.index, sigabbrev_np(r.signal), r.at_ms,
                    o.ok_pulses, o.cms_lines, o.failure.empty() ? "held" : "FAILED");
        if (o.failure.empty()) ++held;
        else ADD_FAILURE() << "run " << r.index << " (SIG" << sigabbrev_np(r.signal) << " at " << r.at_ms
                           << " ms, seed " << seed << "): " << o.failure;
    }
    std::printf("signal runs held: %d of %d (seed %u)\n", held, runs, seed);
}

}  // namespace
