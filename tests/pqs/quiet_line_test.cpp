// The jig's waits on the real clock: a line that cannot answer before something wakes the
// station (the bench's jig with its button up) is not probed every 8 ms; the station sleeps
// until the press can have come and takes it at the next probe. A line that cannot tell (a
// real port) is probed at the waits' own pace. A verb the bench has armed on its own time
// wakes a sleeping station too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/bench.h"
#include "bench/jig.h"
#include "bench/log.h"
#include "builds/builds.h"
#include "platform/machine.h"
#include "platform/keyboard.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "station/station.h"

namespace {

// What comes at a set time as a device's own event: the jig's button goes down, or a key comes
// (or both); with a descriptor to sleep on, as the terminal's. Its polls are counted.
class AtTime final : public platform::Keyboard {
public:
    AtTime(platform::Clock& c, uint64_t at_ns, bench::BenchJig* jig, uint16_t key = 0)
        : clock_(c), at_(at_ns), jig_(jig), key_(key) {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~AtTime() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    bool key_waiting() override {
        ++polls;
        if (!due()) return false;
        if (jig_) jig_->press("start");
        jig_ = nullptr;
        return key_ != 0;
    }
    uint16_t read_key() override {
        while (!key_waiting()) usleep(1000);
        const uint16_t w = key_;
        key_ = 0;
        return w;
    }
    int wake_fd() override { return fds_[0]; }
    uint64_t next_event_ns() override { return at_; }  // once past, a sleeping wait no longer counts it
    long polls = 0;

private:
    bool due() { return clock_.now_ns() >= at_; }
    platform::Clock& clock_;
    uint64_t at_;
    bench::BenchJig* jig_;
    uint16_t key_;
    int fds_[2];
};

// The jig's line with every probe counted; quiet says whether it lets on that it is quiet.
class CountingLine final : public platform::Uart {
public:
    CountingLine(platform::Uart& inner, bool quiet) : inner_(inner), quiet_(quiet) {}
    uint16_t bios_init(uint8_t p) override { return inner_.bios_init(p); }
    void write_data(uint8_t v) override {
        ++probes;
        inner_.write_data(v);
    }
    uint8_t read_data() override { return inner_.read_data(); }
    void write_mcr(uint8_t v) override { inner_.write_mcr(v); }
    uint8_t read_mcr() override { return inner_.read_mcr(); }
    uint8_t read_lsr() override { return inner_.read_lsr(); }
    uint8_t read_msr() override { return inner_.read_msr(); }
    int wake_fd() override { return inner_.wake_fd(); }
    uint64_t next_event_ns() override { return inner_.next_event_ns(); }
    bool receive_quiet() override { return quiet_ && inner_.receive_quiet(); }
    long probes = 0;

private:
    platform::Uart& inner_;
    bool quiet_;
};

struct RealStation {
    RealStation(platform::Uart& com1, platform::Keyboard& keys) {
        m.plug(clock, keys, mouse, video, lpt, com1, com2);
        s = std::make_unique<station::Station>(m, station::kStamperBuild);
    }
    platform::RealClock clock;
    platform::NoMouse mouse;
    platform::FixedVideoBios video{3};
    platform::IdleParallelPort lpt;
    platform::IdleUart com2;
    platform::Machine m;
    std::unique_ptr<station::Station> s;
};

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct WaitCase {
    const char* name;
    int (*wait)(station::Station&, int);
    int before_ms;  // the wait's own pause before its first probe
};

class QuietLine : public ::testing::TestWithParam<std::tuple<WaitCase, bool>> {};

TEST_P(QuietLine, SleepsUntilThePressWhereTheLineIsQuietAndProbesEvery8msWhereItCannotTell) {
    const auto& [c, quiet] = GetParam();
    platform::RealClock bench_clock;
    bench::BenchLog log(bench_clock);
    bench::BenchJig jig(bench_clock, &log);
    CountingLine line(jig, quiet);
    constexpr int kPressAfterMs = 200;
    AtTime keys(bench_clock, bench_clock.now_ns() + uint64_t(c.before_ms + kPressAfterMs) * 1000000u, &jig);
    RealStation r(line, keys);
    station::Initial_Serial_Port(*r.s, 0);
    line.probes = 0;

    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.wait(*r.s, 0), 1);
    const double waited = ms_since(t0);
    EXPECT_EQ(jig.loopbacks(), 1u);
    // Taken at the first probe after the press: one probe window (8 ms) after it, give or take
    // a busy machine's scheduling.
    EXPECT_GE(waited, c.before_ms + kPressAfterMs);
    EXPECT_LT(waited, c.before_ms + kPressAfterMs + 500);
    if (quiet) {
        // One probe before the sleep, one after the press.
        EXPECT_LE(line.probes, 3);
    } else {
        // 200 ms of probes 8 ms apart: about 25, fewer when a busy machine wakes the sleeps late.
        EXPECT_GE(line.probes, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    JigWaits, QuietLine,
    ::testing::Combine(::testing::Values(WaitCase{"Standby", station::InSignal_Reset_OR_SendDataToPQS, 0},
                                         WaitCase{"ResetWait", station::InSignal_Reset, 1000}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "QuietLine" : "LineThatCannotTell");
    });

// After the start signal, with the PQS link, the standby waits for the monitor's PQS label:
// only a key ends that wait, so the station sleeps until one comes instead of looking every 8 ms.
TEST(QuietLineBench, TheWaitForThePqsLabelSleepsUntilAKey) {
    platform::RealClock clock;
    bench::BenchLog log(clock);
    bench::BenchJig jig(clock, &log);
    constexpr int kKeyAfterMs = 300;
    AtTime keys(clock, clock.now_ns() + kKeyAfterMs * 1000000ull, nullptr, platform::keys::F5);
    RealStation r(jig, keys);
    r.s->Use_PQS_Count = 1;
    r.s->flag_SN = 1;
    r.s->WhatModel = 5;
    station::Initial_Serial_Port(*r.s, 0);
    ASSERT_TRUE(station::Enable_PQS_MODEL(*r.s));
    jig.press("start");

    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*r.s, 0), 3);  // F5: a command
    EXPECT_EQ(r.s->key, 24);
    EXPECT_GE(ms_since(t0), kKeyAfterMs);
    // Looking every 8 ms would be about 37 looks.
    EXPECT_LE(keys.polls, 8);
}

// "at ms N jig start" runs at the station's next access of the bench after N ms: the bench's
// line names that time as its next event, so a station asleep in the standby wakes for it.
TEST(QuietLineBench, AVerbArmedOnBenchTimeWakesASleepingStandby) {
    platform::RealClock clock;
    std::string error;
    auto b = bench::Bench::create("", clock, error);
    ASSERT_TRUE(b) << error;
    ASSERT_TRUE(b->script_verb("at", "ms 200 jig start", error)) << error;
    ASSERT_EQ(error, "");
    // The keys' own event, long after: only if the bench's time did not wake the station.
    AtTime keys(clock, clock.now_ns() + 3000000000ull, nullptr);
    RealStation r(b->com1(), keys);
    station::Initial_Serial_Port(*r.s, 0);

    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*r.s, 0), 1);
    const double waited = ms_since(t0);
    EXPECT_GE(waited, 200);
    EXPECT_LT(waited, 1000);
}

}  // namespace
