// CPU time the station uses while it waits, in every wait of the programs: the main screen of
// stamper, qcstamp and stamper2, the label prompt (stamper, stamper2), the QC prompt (qcstamp,
// stamper2), the standby for the jig's start signal (bench jig, with the PQS link, a pty line),
// the wait for the PQS label after the start, and the reset wait after an error (bench jig, a
// pty line). Each case waits a set wall time on
// the real clock; cpu_percent is the CPU time the process consumed over that wall time
// (CLOCK_PROCESS_CPUTIME_ID: what the process itself used, however loaded the machine is),
// target at most 0.1 % of one core. The keys, the mouse and the jig's button come at the end of
// the wait as the devices' own events, the way a waiting program meets them.
//
// Timer wakes: a wait that probes the jig every 8 ms (the standby, the reset wait) wakes 125
// times a second however it sleeps; BM_TimerWakesEvery8ms measures what those wakes alone cost
// on this machine, the floor of those cases.
//
// STATION_BENCH_SHORT=1 (the CI's smoke run) shortens every wait to 0.2 s. A case whose wait
// does not end within its limit ends the run with a message and status 1.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/jig.h"
#include "bench/log.h"
#include "bench/pqs_line.h"
#include "bench_short.h"
#include "builds/builds.h"
#include "link/iic_com.h"
#include "platform/keyboard.h"
#include "platform/linux/tty.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "serial_no/barcode.h"
#include "serial_no/barcode2.h"
#include "station/ddc.h"
#include "station/ddc2.h"
#include "station/ddc_qc.h"
#include "station/station.h"

namespace {

const uint64_t kWaitNs = bench_short::short_form() ? 200000000ull : 4000000000ull;

uint64_t cpu_ns() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// A case that does not end (a wait nothing releases) ends the run, naming the case.
const char* g_case = "";
extern "C" void case_did_not_end(int) {
    const char* text = "bench_idle: a case did not end within its limit: ";
    ssize_t n = write(STDERR_FILENO, text, std::strlen(text));
    n = write(STDERR_FILENO, g_case, std::strlen(g_case));
    n = write(STDERR_FILENO, "\n", 1);
    (void)n;
    _exit(1);
}
struct CaseLimit {
    explicit CaseLimit(const char* name) {
        g_case = name;
        signal(SIGALRM, case_did_not_end);
        alarm(static_cast<unsigned>(kWaitNs / 1000000000u) + 10);
    }
    ~CaseLimit() { alarm(0); }
};

// Keys that arrive at a set time: a descriptor the wait sleeps on (nothing is written into it)
// and the time of the keys as the device's next event.
class TimedKeyboard final : public platform::Keyboard {
public:
    explicit TimedKeyboard(platform::Clock& c) : clock_(c) {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~TimedKeyboard() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    bool key_waiting() override { return due(); }
    uint16_t read_key() override {
        while (!due()) {
            pollfd p{fds_[0], POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        uint16_t w = keys_.front();
        keys_.pop_front();
        return w;
    }
    int wake_fd() override { return fds_[0]; }
    uint64_t next_event_ns() override { return keys_.empty() ? platform::kNoDeadline : at_ns_; }
    void arrive_at(uint64_t ns, std::deque<uint16_t> keys) {
        at_ns_ = ns;
        keys_ = std::move(keys);
    }

private:
    bool due() { return !keys_.empty() && clock_.now_ns() >= at_ns_; }
    platform::Clock& clock_;
    int fds_[2];
    uint64_t at_ns_ = 0;
    std::deque<uint16_t> keys_;
};

// A mouse whose button (1 left, 2 right) goes down at a set time for 30 ms.
class TimedMouse final : public platform::Mouse {
public:
    explicit TimedMouse(platform::Clock& c) : clock_(c) {}
    bool reset() override { return true; }
    void show_pointer() override {}
    int buttons() override {
        const uint64_t now = clock_.now_ns();
        return button_ && now >= at_ns_ && now < at_ns_ + kHoldNs ? button_ : 0;
    }
    void position(int& x, int& y) override { x = y = 0; }
    uint64_t next_event_ns() override {
        if (!button_) return platform::kNoDeadline;
        const uint64_t now = clock_.now_ns();
        return now < at_ns_ ? at_ns_ : now < at_ns_ + kHoldNs ? at_ns_ + kHoldNs : platform::kNoDeadline;
    }
    void click_at(uint64_t ns, int button) {
        at_ns_ = ns;
        button_ = button;
    }

private:
    static constexpr uint64_t kHoldNs = 30000000;
    platform::Clock& clock_;
    uint64_t at_ns_ = 0;
    int button_ = 0;
};

// The jig's start/reset button pressed at a set time (its press is the jig's own event).
class PressAfter final : public platform::Keyboard {
public:
    PressAfter(platform::Keyboard& inner, bench::BenchJig& jig, platform::Clock& c, uint64_t at)
        : inner_(inner), jig_(jig), clock_(c), at_(at) {}
    bool key_waiting() override {
        if (at_ && clock_.now_ns() >= at_) {
            at_ = 0;
            jig_.press("start");
        }
        return inner_.key_waiting();
    }
    uint16_t read_key() override { return inner_.read_key(); }
    int wake_fd() override { return inner_.wake_fd(); }
    uint64_t next_event_ns() override { return at_ ? at_ : inner_.next_event_ns(); }

private:
    platform::Keyboard& inner_;
    bench::BenchJig& jig_;
    platform::Clock& clock_;
    uint64_t at_;
};

struct IdleStation {
    explicit IdleStation(const station::Build& build = station::kStamperBuild)
        : log(clock), jig(clock, &log), pqs(clock, &log), keyboard(clock), mouse(clock) {
        m.plug(clock, keyboard, mouse, video, lpt, jig, pqs);
        s = std::make_unique<station::Station>(m, build);
        s->nUseMouse = 1;
        station::Initial_Serial_Port(*s, 0);
    }
    platform::RealClock clock;
    bench::BenchLog log;
    bench::BenchJig jig;
    bench::QuietPqsLine pqs;
    TimedKeyboard keyboard;
    TimedMouse mouse;
    platform::IdleParallelPort lpt;
    platform::FixedVideoBios video{3};
    platform::Machine m;
    std::unique_ptr<station::Station> s;
    uint64_t end_of_wait() { return clock.now_ns() + kWaitNs; }
};

// A wait with no timer of its own that takes half a core or more spins instead of sleeping:
// that fails the case (a figure far beyond what any load makes of a sleeping wait).
void check_sleeps(benchmark::State& state, double cpu_percent, bool sleeps) {
    if (sleeps && cpu_percent >= 50) bench_short::fail(state, "the wait spins instead of sleeping");
}

// sleeps: the wait has no timer of its own (nothing probes), so it must sleep until its event.
template <class Wait>
void measure(benchmark::State& state, const char* name, platform::Clock& clock, Wait wait, bool sleeps = false) {
    CaseLimit limit(name);
    for (auto _ : state) {
        const uint64_t wall0 = clock.now_ns(), cpu0 = cpu_ns();
        wait();
        const uint64_t wall = clock.now_ns() - wall0, cpu = cpu_ns() - cpu0;
        state.counters["cpu_percent"] = 100.0 * double(cpu) / double(wall);
        state.counters["wall_s"] = double(wall) / 1e9;
        check_sleeps(state, state.counters["cpu_percent"], sleeps);
    }
}

// --- the main screens: F10 at the end of the wait ---

void main_screen(benchmark::State& state, const char* name, const station::Build& build) {
    IdleStation st(build);
    st.s->work_method = 1;
    measure(state, name, st.clock, [&] {
        st.keyboard.arrive_at(st.end_of_wait(), {platform::keys::F10});
        build.main_loop(*st.s);
    }, true);
}
void BM_MainScreen(benchmark::State& state) { main_screen(state, "BM_MainScreen", station::kStamperBuild); }
void BM_MainScreenQcStamp(benchmark::State& state) { main_screen(state, "BM_MainScreenQcStamp", station::kQcStampBuild); }
void BM_MainScreenStamper2(benchmark::State& state) { main_screen(state, "BM_MainScreenStamper2", station::kStamper2Build); }

// --- the label prompts ---

// A model with serial numbers of a buyer without an analyser (BASIC): the label is taken as
// typed (the one the model took before, refused by the analysers of buyer 5, waited for ever).
void BM_LabelPrompt(benchmark::State& state) {
    const char* name = "BM_LabelPrompt";
    IdleStation st;
    st.s->work_method = 1;
    st.s->flag_SN = 1;
    st.s->WhatModel = 0;
    measure(state, name, st.clock, [&] {
        std::deque<uint16_t> label;
        for (char c : std::string("12345678")) label.push_back(platform::key_word_for_char(c));
        label.push_back(platform::keys::Enter);
        st.s->key = 33;
        st.keyboard.arrive_at(st.end_of_wait(), label);
        station::Read_Barcode(*st.s, st.s->WhatModel);
        if (std::strcmp(st.s->barbuff, "12345678") != 0) bench_short::fail(state, "the label was not taken");
    }, true);
}

// A prompt that the right button leaves, in a build and mode.
template <class Prompt>
void right_button_prompt(benchmark::State& state, const char* name, const station::Build& build, int work_method,
                         Prompt prompt) {
    IdleStation st(build);
    st.s->work_method = work_method;
    st.s->EepromSave_FG = 0xA0;
    measure(state, name, st.clock, [&] {
        st.mouse.click_at(st.end_of_wait(), 2);
        prompt(*st.s);
    }, true);
}

// stamper2's label prompt (a model without labels).
void BM_LabelPromptStamper2(benchmark::State& state) {
    right_button_prompt(state, "BM_LabelPromptStamper2", station::kStamper2Build, 1,
                        [](station::Station& s) { station::Read_Barcode_edid2(s, 0); });
}

// --- the QC prompts (check the serial number, then a button) ---

void BM_QcPrompt(benchmark::State& state) {
    right_button_prompt(state, "BM_QcPrompt", station::kQcStampBuild, 3, station::Display_Serial_No_For_QC_qc);
}
void BM_QcPromptStamper2(benchmark::State& state) {
    right_button_prompt(state, "BM_QcPromptStamper2", station::kStamper2Build, 3,
                        station::Display_Serial_No_For_QC_edid2);
}

// --- the jig's waits on the bench jig: its button at the end ---

void jig_wait(benchmark::State& state, const char* name, int (*wait)(station::Station&, int)) {
    IdleStation st;
    measure(state, name, st.clock, [&] {
        PressAfter kb(st.keyboard, st.jig, st.clock, st.end_of_wait());
        st.m.keyboard = &kb;
        wait(*st.s, 0);
        st.m.keyboard = &st.keyboard;
    });
}
void BM_StandbyBenchJig(benchmark::State& state) { jig_wait(state, "BM_StandbyBenchJig", station::InSignal_Reset_OR_SendDataToPQS); }
void BM_ResetWaitBenchJig(benchmark::State& state) { jig_wait(state, "BM_ResetWaitBenchJig", station::InSignal_Reset); }

// Option P with a model whose labels go to the host.
void pqs_model(benchmark::State& state, IdleStation& st) {
    st.s->Use_PQS_Count = 1;
    st.s->flag_SN = 1;
    st.s->WhatModel = 5;
    if (!station::Enable_PQS_MODEL(*st.s)) bench_short::fail(state, "the model sends no labels to the host");
}

// The standby with the PQS link, the bench's host on COM2; left with a click.
void BM_StandbyWithPqs(benchmark::State& state) {
    const char* name = "BM_StandbyWithPqs";
    IdleStation st;
    bench::BenchPqsLine line(st.clock, &st.log);
    st.m.com2 = &line;
    station::Initial_Serial_Port(*st.s, 1);
    pqs_model(state, st);
    measure(state, name, st.clock, [&] {
        st.mouse.click_at(st.end_of_wait(), 1);
        station::InSignal_Reset_OR_SendDataToPQS(*st.s, 0);
    });
}

// After the jig's start with the PQS link, the wait for the monitor's PQS label ("Wait to PQS
// label..."); left with F5.
void BM_PqsLabelWait(benchmark::State& state) {
    const char* name = "BM_PqsLabelWait";
    IdleStation st;
    pqs_model(state, st);
    measure(state, name, st.clock, [&] {
        st.jig.press("start");
        st.keyboard.arrive_at(st.end_of_wait(), {platform::keys::F5});
        if (station::InSignal_Reset_OR_SendDataToPQS(*st.s, 0) != 3) bench_short::fail(state, "F5 did not end the wait");
    }, true);
}

// --- the jig's waits on a real terminal line (a pty with nobody looping back) ---

struct PtyLine {
    PtyLine() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            error = "no pty";
            return;
        }
        line = platform::TtyUart::open(ptsname(master), error);
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~PtyLine() {
        line.reset();
        if (master >= 0) close(master);
    }
    void drain() {
        char sink[4096];
        while (read(master, sink, sizeof sink) > 0) {
        }
    }
    int master = -1;
    std::string error;
    std::unique_ptr<platform::TtyUart> line;
};

void tty_wait(benchmark::State& state, const char* name, int (*wait)(station::Station&, int), uint16_t key) {
    PtyLine pty;
    if (!pty.line) {
        bench_short::fail(state, pty.error.c_str());
        return;
    }
    IdleStation st;
    st.m.com1 = pty.line.get();
    station::Initial_Serial_Port(*st.s, 0);
    measure(state, name, st.clock, [&] {
        st.keyboard.arrive_at(st.end_of_wait(), {key});
        wait(*st.s, 0);
        pty.drain();
    });
}
void BM_StandbyTtyLine(benchmark::State& state) {
    tty_wait(state, "BM_StandbyTtyLine", station::InSignal_Reset_OR_SendDataToPQS, platform::keys::F5);
}
void BM_ResetWaitTtyLine(benchmark::State& state) {
    tty_wait(state, "BM_ResetWaitTtyLine", station::InSignal_Reset, platform::keys::Enter);
}

// What 125 timer wakes a second cost by themselves: sleeps of 8 ms, as the probe's.
void BM_TimerWakesEvery8ms(benchmark::State& state) {
    const char* name = "BM_TimerWakesEvery8ms";
    platform::RealClock clock;
    measure(state, name, clock, [&] {
        const uint64_t end = clock.now_ns() + kWaitNs;
        while (clock.now_ns() < end) clock.delay_ms(8);
    });
}

// --- the programs themselves in a terminal (a pty of 80 x 26), on the bench ---
//
// The programs next to this benchmark in the build tree, or those in STATION_PROGRAMS; with
// STATION_PROGRAMS_BEFORE set too, each case runs the programs there as well, side by side.
// The CPU time is the program's own (/proc/PID/schedstat), over the same wall time.

uint64_t process_cpu_ns(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    uint64_t ns = 0;
    in >> ns;
    return ns;
}

struct TerminalCase {
    const char* program;
    std::vector<std::string> args;  // after the program's name; "PTY" stands for a pty line
    const char* keys;               // typed once the program shows its main screen
    const char* shows;              // the wait is reached when this has been drawn
    bool sleeps;                    // nothing probes: the wait sleeps until its event
};

// Reads what the program drew until text appears (or limit_ms passes).
bool read_until(int master, std::string& seen, const char* text, int limit_ms) {
    for (int waited = 0; waited < limit_ms; waited += 20) {
        char buf[4096];
        ssize_t n;
        while ((n = read(master, buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
        if (seen.find(text) != std::string::npos) return true;
        pollfd p{master, POLLIN, 0};
        ::poll(&p, 1, 20);
    }
    return false;
}

void terminal_case(benchmark::State& state, const char* name, const TerminalCase& c, const char* dir_env) {
    namespace fs = std::filesystem;
    fs::path dir = fs::read_symlink("/proc/self/exe").parent_path();
    if (const char* d = std::getenv(dir_env)) dir = d;
    const std::string program = (dir / c.program).string();
    if (!fs::exists(program)) {
        bench_short::fail(state, ("no " + program).c_str());
        return;
    }
    PtyLine line;  // the jig's line, for the cases that name one
    std::vector<std::string> args{program};
    for (const std::string& a : c.args) args.push_back(a == "PTY" ? ptsname(line.master) : a);
    line.line.reset();  // the program opens it itself
    winsize ws{};
    ws.ws_row = 26;
    ws.ws_col = 80;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        if (chdir(STATION_SOURCE_DIR "/examples") != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        bench_short::fail(state, "forkpty failed");
        return;
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string seen;
    bool ok = read_until(master, seen, "Exit[F10]", 10000);
    if (ok && *c.keys) {
        const ssize_t n = write(master, c.keys, std::strlen(c.keys));
        ok = n > 0 && read_until(master, seen, c.shows, 10000);
    }
    if (!ok) {
        bench_short::fail(state, (std::string(c.program) + " did not reach its wait").c_str());
    } else {
        CaseLimit limit(name);
        for (auto _ : state) {
            timespec w0, w1;
            clock_gettime(CLOCK_MONOTONIC, &w0);
            const uint64_t cpu0 = process_cpu_ns(pid);
            // The program's output is read as a terminal reads it (it draws nothing while it waits).
            std::string more;
            read_until(master, more, "\x01never\x01", static_cast<int>(kWaitNs / 1000000));
            const uint64_t cpu = process_cpu_ns(pid) - cpu0;
            clock_gettime(CLOCK_MONOTONIC, &w1);
            const double wall = double(w1.tv_sec - w0.tv_sec) * 1e9 + double(w1.tv_nsec - w0.tv_nsec);
            state.counters["cpu_percent"] = 100.0 * double(cpu) / wall;
            state.counters["wall_s"] = wall / 1e9;
            check_sleeps(state, state.counters["cpu_percent"], c.sleeps);
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
}

const TerminalCase kTerminalCases[] = {
    {"stamper", {"--sim", "W"}, "", "", true},
    {"stamper", {"--sim=load=bron.hex,date=20040301", "W"}, "\x1bOR", "Wait Rating label...", true},
    {"stamper", {"--sim=load=basic.hex,date=20040301", "R"}, "\x1bOR", "Standby...", false},
    {"stamper", {"--sim=load=bron.hex,date=20040301", "R", "P"}, "\x1bOR", "Standby...", false},
    {"stamper", {"--sim=load=basic.hex,date=20040301", "--com1", "PTY", "R"}, "\x1bOR", "Standby...", false},
    {"qcstamp", {"--sim", "W"}, "", "", true},
    {"stamper2", {"--sim", "W"}, "", "", true},
};
const char* const kTerminalNames[] = {"main screen",        "label prompt", "standby, bench jig",
                                      "standby, PQS link",   "standby, pty line", "qcstamp main screen",
                                      "stamper2 main screen"};

void BM_Terminal(benchmark::State& state) {
    const auto i = static_cast<size_t>(state.range(0));
    terminal_case(state, kTerminalNames[i], kTerminalCases[i], state.range(1) ? "STATION_PROGRAMS_BEFORE" : "STATION_PROGRAMS");
    state.SetLabel(std::string(kTerminalNames[i]) + (state.range(1) ? ", before" : ""));
}

}  // namespace

#define IDLE_CASE(name) BENCHMARK(name)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()
IDLE_CASE(BM_MainScreen);
IDLE_CASE(BM_MainScreenQcStamp);
IDLE_CASE(BM_MainScreenStamper2);
IDLE_CASE(BM_LabelPrompt);
IDLE_CASE(BM_LabelPromptStamper2);
IDLE_CASE(BM_QcPrompt);
IDLE_CASE(BM_QcPromptStamper2);
IDLE_CASE(BM_StandbyBenchJig);
IDLE_CASE(BM_StandbyWithPqs);
IDLE_CASE(BM_PqsLabelWait);
IDLE_CASE(BM_StandbyTtyLine);
IDLE_CASE(BM_ResetWaitBenchJig);
IDLE_CASE(BM_ResetWaitTtyLine);
IDLE_CASE(BM_TimerWakesEvery8ms);
BENCHMARK(BM_Terminal)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1),
                   std::getenv("STATION_PROGRAMS_BEFORE") ? std::vector<int64_t>{1, 0} : std::vector<int64_t>{0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
STATION_BENCHMARK_MAIN()
