// CPU time the station uses while it waits: at the label prompt, in the standby wait for the
// jig's start signal (bench jig, and a real tty line), and in the reset wait after an error.
// Each case waits about two seconds of wall time on the real clock; the counter cpu_percent is
// the process CPU time over the wall time (target: at most 0.5 % of one core).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>

#include "bench/jig.h"
#include "bench/log.h"
#include "builds/builds.h"
#include "platform/headless/script.h"
#include "platform/keyboard.h"
#include "platform/linux/tty.h"
#include "pqs/serial.h"
#include "serial_no/barcode.h"
#include "station/station.h"

namespace {

constexpr uint64_t kWaitNs = 2000000000ull;

uint64_t cpu_ns() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// Keys that arrive at a set time, read the way the terminal front end reads its keys: a
// non-blocking look at the input on every status poll, waits of 50 ms in a blocking read.
class TimedKeyboard final : public platform::Keyboard {
public:
    explicit TimedKeyboard(platform::Clock& c) : clock_(c) {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~TimedKeyboard() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    bool key_waiting() override {
        look(0);
        return due();
    }
    uint16_t read_key() override {
        while (!due()) look(50);
        uint16_t w = keys_.front();
        keys_.pop_front();
        return w;
    }
    void arrive_at(uint64_t ns, std::deque<uint16_t> keys) {
        at_ns_ = ns;
        keys_ = std::move(keys);
    }

private:
    bool due() { return !keys_.empty() && clock_.now_ns() >= at_ns_; }
    void look(int ms) {
        pollfd p{fds_[0], POLLIN, 0};
        ::poll(&p, 1, ms);
    }
    platform::Clock& clock_;
    int fds_[2];
    uint64_t at_ns_ = 0;
    std::deque<uint16_t> keys_;
};

struct IdleStation {
    IdleStation() : log(clock), jig(clock, &log), pqs(clock, &log), keyboard(clock) {
        m.plug(clock, keyboard, mouse, video, lpt, jig, pqs);
        s = std::make_unique<station::Station>(m, station::kStamperBuild);
        station::Initial_Serial_Port(*s, 0);
    }
    platform::RealClock clock;
    bench::BenchLog log;
    bench::BenchJig jig;
    bench::QuietPqsLine pqs;
    TimedKeyboard keyboard;
    platform::NoMouse mouse;
    platform::IdleParallelPort lpt;
    platform::FixedVideoBios video{3};
    platform::Machine m;
    std::unique_ptr<station::Station> s;
};

template <class Wait> void measure(benchmark::State& state, IdleStation& st, Wait wait) {
    for (auto _ : state) {
        const uint64_t wall0 = st.clock.now_ns(), cpu0 = cpu_ns();
        wait();
        const uint64_t wall = st.clock.now_ns() - wall0, cpu = cpu_ns() - cpu0;
        state.counters["cpu_percent"] = 100.0 * double(cpu) / double(wall);
        state.counters["wall_s"] = double(wall) / 1e9;
    }
}

void BM_LabelPrompt(benchmark::State& state) {
    IdleStation st;
    st.s->work_method = 1;
    st.s->flag_SN = 1;
    st.s->WhatModel = 5;
    measure(state, st, [&] {
        st.keyboard.arrive_at(st.clock.now_ns() + kWaitNs, {0x1E41, 0x0231, platform::keys::Enter});
        station::Read_Barcode(*st.s, st.s->WhatModel);
    });
}

// The standby ends with the jig's start signal; the keyboard poll presses the button.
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

private:
    platform::Keyboard& inner_;
    bench::BenchJig& jig_;
    platform::Clock& clock_;
    uint64_t at_;
};

// A wait on the bench jig that its start/reset button ends.
void jig_wait(benchmark::State& state, int (*wait)(station::Station&, int)) {
    IdleStation st;
    measure(state, st, [&] {
        PressAfter kb(st.keyboard, st.jig, st.clock, st.clock.now_ns() + kWaitNs);
        st.m.keyboard = &kb;
        wait(*st.s, 0);
        st.m.keyboard = &st.keyboard;
    });
}
void BM_StandbyBenchJig(benchmark::State& state) { jig_wait(state, station::InSignal_Reset_OR_SendDataToPQS); }
void BM_ResetWaitBenchJig(benchmark::State& state) { jig_wait(state, station::InSignal_Reset); }

// The standby on a real terminal line (a pty with nobody looping back), left with F5.
void BM_StandbyTtyLine(benchmark::State& state) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        state.SkipWithError("no pty");
        return;
    }
    std::string error;
    auto line = platform::TtyUart::open(ptsname(master), error);
    if (!line) {
        state.SkipWithError(error.c_str());
        return;
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    IdleStation st;
    st.m.com1 = line.get();
    station::Initial_Serial_Port(*st.s, 0);
    measure(state, st, [&] {
        st.keyboard.arrive_at(st.clock.now_ns() + kWaitNs, {platform::keys::F5});
        station::InSignal_Reset_OR_SendDataToPQS(*st.s, 0);
        char sink[4096];
        while (read(master, sink, sizeof sink) > 0) {
        }
    });
    close(master);
}

}  // namespace

BENCHMARK(BM_LabelPrompt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StandbyBenchJig)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResetWaitBenchJig)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StandbyTtyLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
