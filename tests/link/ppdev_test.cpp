// The real port: its failure paths, reported on the plain console, naming the device, the reason
// and the bench alternative, before the terminal is taken over; and the ppdev calls it makes,
// the lines released on every way out of a program.
#include <gtest/gtest.h>

#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "builds/builds.h"
#include "platform/linux/ppdev.h"

namespace {

struct ProgramRun {
    int status;
    std::string out, err;
};

ProgramRun run(const std::string& args) {
    // ctest runs tests in parallel processes: the files carry the process id.
    std::string base = testing::TempDir() + "ppdev_test." + std::to_string(getpid());
    std::string out = base + ".out", err = base + ".err";
    std::string cmd = std::string(STATION_BINARY_DIR) + "/stamper " + args + " >" + out + " 2>" + err + " </dev/null";
    ProgramRun r;
    r.status = std::system(cmd.c_str());
    auto slurp = [](const std::string& p) {
        std::string t;
        if (std::FILE* f = std::fopen(p.c_str(), "r")) {
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) t.append(buf, n);
            std::fclose(f);
        }
        return t;
    };
    r.out = slurp(out);
    r.err = slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

TEST(Ppdev, OpenFailuresNameTheDeviceAndTheReason) {
    struct Case {
        const char* device;
        const char* reason;
    } cases[] = {{"/dev/parport-none", "no such device"}, {"/dev/null", "cannot claim the port"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(platform::PpdevPort::open(c.device, error), nullptr) << c.device;
        EXPECT_NE(error.find(c.device), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(Ppdev, ProgramStopsBeforeTheTerminalWithTheSimAlternative) {
    struct Case {
        const char* args;
        const char* device;
        const char* reason;
    } cases[] = {
        {"--lpt /dev/parport-none W", "/dev/parport-none", "no such device"},
        {"--lpt=/dev/null W", "/dev/null", "not a ppdev parallel port"},
    };
    for (const auto& c : cases) {
        ProgramRun r = run(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.device), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--sim"), std::string::npos) << r.err;
        // Nothing reached the terminal: no screen switch, no drawing.
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << c.args;
    }
}

TEST(Ppdev, TraceNeedsTheBench) {
    ProgramRun r = run("--trace x.vcd W");
    EXPECT_NE(r.err.find("--sim"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The ppdev calls as the driver would get them, and a board that returns 0x7F (nothing
// connected). At its n-th data-register write it can raise a signal, or throw as a library
// call that fails unexpectedly would.
class RecordingPpdev final : public platform::PpdevCalls {
public:
    static constexpr unsigned long kOpen = 1, kClose = 2;
    struct Call {
        unsigned long what;
        int value;  // the byte written, -1 for none
    };
    int open(const char*) override {
        calls.push_back({kOpen, -1});
        return 99;
    }
    int ioctl(int, unsigned long request, void* arg) override {
        int v = -1;
        if (request == PPWDATA || request == PPWCONTROL) v = *static_cast<uint8_t*>(arg);
        if (request == PPRSTATUS) *static_cast<uint8_t*>(arg) = 0x7F;
        calls.push_back({request, v});
        if (request == PPWDATA && ++data_writes == signal_at) {
            if (throw_instead) throw std::runtime_error("the port's driver failed");
            std::raise(SIGTERM);
        }
        return 0;
    }
    void close(int) override { calls.push_back({kClose, -1}); }

    std::vector<Call> calls;
    int data_writes = 0, signal_at = 0;
    bool throw_instead = false;
};

// The port's calls end with the lines released, then the port given back and closed; nothing
// reaches the data register after that.
void expect_released_at_the_end(const std::vector<RecordingPpdev::Call>& calls, const std::string& what) {
    ASSERT_GE(calls.size(), 5u) << what;
    EXPECT_EQ(calls[0].what, RecordingPpdev::kOpen) << what;
    EXPECT_EQ(calls[1].what, static_cast<unsigned long>(PPCLAIM)) << what;
    const size_t n = calls.size();
    EXPECT_EQ(calls[n - 3].what, static_cast<unsigned long>(PPWDATA)) << what;
    EXPECT_EQ(calls[n - 3].value, 0x00) << what;
    EXPECT_EQ(calls[n - 2].what, static_cast<unsigned long>(PPRELEASE)) << what;
    EXPECT_EQ(calls[n - 1].what, RecordingPpdev::kClose) << what;
}

TEST(Ppdev, PortReleasesTheLinesBeforeItIsGivenBack) {
    RecordingPpdev rec;
    platform::PpdevCalls* old = platform::use_ppdev_calls(&rec);
    {
        std::string error;
        auto port = platform::PpdevPort::open("/dev/parport7", error);
        ASSERT_TRUE(port) << error;
        port->write_data(0xFF);  // every line pulled low
        EXPECT_EQ(port->read_status(), 0x7F);
    }
    platform::use_ppdev_calls(old);
    expect_released_at_the_end(rec.calls, "port");
}

// A whole program on a port with nothing connected, left in each way there is. It runs in a
// child process (a program installs its signal handlers and may take a signal); the child
// sends the calls back over a pipe.
std::vector<RecordingPpdev::Call> run_on_recorded_port(const std::vector<std::string>& script, const char* com1,
                                                       int signal_at, bool throw_instead, int& status,
                                                       std::string& err) {
    const std::string path = testing::TempDir() + "ppdev_ways_out." + std::to_string(getpid()) + ".txt";
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        for (const auto& l : script) std::fprintf(f, "%s\n", l.c_str());
        std::fclose(f);
    }
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fd[0]);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(90);
        if (!std::freopen((path + ".err").c_str(), "w", stderr)) _exit(91);
        std::filesystem::current_path(std::string(STATION_SOURCE_DIR) + "/examples");
        RecordingPpdev rec;
        rec.signal_at = signal_at;
        rec.throw_instead = throw_instead;
        platform::use_ppdev_calls(&rec);
        std::string s_com1 = com1;
        std::vector<std::string> args = {"stamper", "--lpt", "/dev/parport7", "--com1", s_com1, "--com2", "none",
                                         "--record", "off", "--script", path, "W"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        const int code = station::program_main(station::kStamperBuild, static_cast<int>(argv.size()), argv.data());
        for (const auto& c : rec.calls) dprintf(pipe_fd[1], "%lu %d\n", c.what, c.value);
        std::fflush(stderr);
        _exit(code);
    }
    close(pipe_fd[1]);
    std::vector<RecordingPpdev::Call> calls;
    std::FILE* in = fdopen(pipe_fd[0], "r");
    unsigned long what;
    int value;
    while (in && std::fscanf(in, "%lu %d", &what, &value) == 2) calls.push_back({what, value});
    if (in) std::fclose(in);
    waitpid(pid, &status, 0);
    std::remove(path.c_str());
    err.clear();
    if (std::FILE* f = std::fopen((path + ".err").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f)) err += buf;
        std::fclose(f);
    }
    std::remove((path + ".err").c_str());
    return calls;
}

TEST(Ppdev, EveryWayOutLeavesTheLinesReleased) {
    // A model is loaded and written: the board check drives the lines, finds nothing connected,
    // and the station waits for the jig's reset.
    const std::vector<std::string> cycle = {"key F5", "wait 10", "type basic.hex", "enter", "type y", "wait 10",
                                            "type 20040301", "type y", "type 1", "wait 100", "click 300 100 right",
                                            "wait 2000", "expect Not connected from PC to Interface Board..."};
    std::vector<std::string> f10 = cycle;
    for (const char* l : {"type x", "enter", "wait 100", "key F10"}) f10.push_back(l);
    struct Case {
        const char* what;
        std::vector<std::string> script;
        const char* com1;
        int signal_at;   // SIGTERM (or the throw) at this data-register write (0 none)
        bool throws;     // the write throws instead of the signal
        bool drives;     // the station drove the lines before the end
        int exit_status; // a script that ran to its end: 0
    } const cases[] = {
        {"F10", f10, "none", 0, false, true, 0},
        {"the script runs out in the reset wait", cycle, "none", 0, false, true, 0},
        {"SIGTERM during the board check", cycle, "none", 5, false, true, 1},
        {"a serial line that cannot be opened", cycle, "/dev/no-such-line", 0, false, false, 1},
        {"an unexpected failure during the board check", cycle, "none", 5, true, true, 1},
    };
    for (const Case& c : cases) {
        int status = 0;
        std::string err;
        const auto calls = run_on_recorded_port(c.script, c.com1, c.signal_at, c.throws, status, err);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_status) << c.what;
        if (c.throws) {
            EXPECT_NE(err.find("stamper: stopped by an internal error: the port's driver failed"), std::string::npos)
                << err;
        }
        expect_released_at_the_end(calls, c.what);
        int driven = 0;
        for (size_t i = 0; i + 3 < calls.size(); ++i)
            if (calls[i].what == static_cast<unsigned long>(PPWDATA) && calls[i].value != 0) ++driven;
        if (c.drives) {
            EXPECT_GE(driven, 5) << c.what;
        } else {
            EXPECT_EQ(driven, 0) << c.what;
        }
        // Two line checks make ten writes; the signal ends the run in the first one.
        if (c.signal_at) {
            EXPECT_LT(driven, 10) << c.what;
        }
    }
}

}  // namespace
