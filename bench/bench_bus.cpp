// Bus timing on the bench: the delay unit as measured, the time of a 128-byte page write, of
// the 128-byte read-back and of the MCU's capabilities read of a 128-byte EDID against the bus
// waits the code asked for, and, on the virtual clock, the real time of a whole write and verify.
//
// ratio is the whole time against the waits; own_ratio leaves out what the phases the machine
// interrupted (over their waits by more than 1 us: the process lost the processor) took beyond
// them, which is the station's own overhead. BM_SpinLoss measures how much of a spinning
// core's time this machine takes away (a virtual machine's host, other processes): a transfer
// that spins through its waits cannot beat 1 + about that share.
#include <benchmark/benchmark.h>

#include "bench_rig.h"
#include "bench_short.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench.h"
#include "bench/mcu.h"
#include "builds/builds.h"
#include "link/iic_com.h"
#include "link/mcu.h"
#include "link/pciic.h"
#include "platform/headless/script.h"
#include "station/station.h"

namespace {

using bench_rig::NoKeys;

// The board's port with the time of every write and the bus waits asked for until then: the
// phases of a transfer as a logic analyser on the lines would see them.
class PhasePort final : public platform::ParallelPort {
public:
    PhasePort(platform::ParallelPort& inner, platform::Clock& c) : inner_(inner), clock_(c) { writes.reserve(1 << 16); }
    void write_data(uint8_t v) override {
        note();
        inner_.write_data(v);
    }
    uint8_t read_status() override {
        ++reads;
        return inner_.read_status();
    }
    void write_control(uint8_t v) override {
        note();
        inner_.write_control(v);
    }
    uint8_t bios_init() override { return inner_.bios_init(); }
    // The shortest phase (write to write) against the waits asked for within it.
    double shortest_phase_ratio() const {
        double shortest = 1e9;
        for (size_t i = 1; i < writes.size(); ++i) {
            const uint64_t asked = writes[i].waits_ns - writes[i - 1].waits_ns;
            if (asked > 0) shortest = std::min(shortest, double(writes[i].at_ns - writes[i - 1].at_ns) / double(asked));
        }
        return shortest;
    }
    // Time the phases took beyond their waits; the phases over by more than 1 us, and what
    // they took beyond their waits.
    double over_ms(long& late, double& late_ms) const {
        double over = 0, late_over = 0;
        late = 0;
        for (size_t i = 1; i < writes.size(); ++i) {
            const int64_t d = int64_t(writes[i].at_ns - writes[i - 1].at_ns) - int64_t(writes[i].waits_ns - writes[i - 1].waits_ns);
            if (d > 0) over += double(d);
            if (d > 1000) {
                ++late;
                late_over += double(d);
            }
        }
        late_ms = late_over / 1e6;
        return over / 1e6;
    }
    void clear() {
        writes.clear();
        reads = 0;
    }
    const uint64_t* waits = nullptr;
    long reads = 0;
    struct Write {
        uint64_t at_ns, waits_ns;
    };
    std::vector<Write> writes;

private:
    void note() { writes.push_back({clock_.now_ns(), waits ? *waits : 0}); }
    platform::ParallelPort& inner_;
    platform::Clock& clock_;
};

struct Rig {
    explicit Rig(platform::Clock& c) {
        std::string error;
        b = bench::Bench::create("", c, error);
        port = std::make_unique<PhasePort>(b->lpt(), c);
        m.plug(c, keys, mouse, video, *port, b->com1(), b->com2());
        s = std::make_unique<station::Station>(m, station::kStamperBuild);
        bench_rig::pattern_model(*s);
        port->waits = &s->bus_wait_ns;
        station::GetSpeed(*s);
    }
    NoKeys keys;
    platform::NoMouse mouse;
    platform::FixedVideoBios video;
    platform::Machine m;
    std::unique_ptr<bench::Bench> b;
    std::unique_ptr<PhasePort> port;
    std::unique_ptr<station::Station> s;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DelayUnit(benchmark::State& state) {
    platform::RealClock clock;
    Rig rig(clock);
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        station::Delay(*rig.s, 1000);
        total += seconds_since(t0);
    }
    state.counters["unit_us"] = total / state.iterations() / 1000 * 1e6;
    state.counters["TEN_micro_sec"] = double(rig.s->TEN_micro_sec);
}
BENCHMARK(BM_DelayUnit)->Iterations(bench_short::iterations(200))->Unit(benchmark::kMillisecond);

// Time of one operation on the real clock against the sum of its nominal waits.
template <class F> void against_nominal(benchmark::State& state, F op, std::function<void(Rig&)> setup = {}) {
    platform::RealClock clock;
    Rig rig(clock);
    if (setup) setup(rig);
    double real = 0, nominal = 0, shortest = 1e9, over = 0, interrupted = 0;
    long late = 0;
    for (auto _ : state) {
        rig.s->bus_wait_ns = 0;
        rig.port->clear();
        auto t0 = std::chrono::steady_clock::now();
        if (op(*rig.s) != 1) bench_short::fail(state, "the operation failed");
        real += seconds_since(t0);
        nominal += rig.s->bus_wait_ns / 1e9;
        shortest = std::min(shortest, rig.port->shortest_phase_ratio());
        long late_here = 0;
        double late_ms = 0;
        over += rig.port->over_ms(late_here, late_ms);
        late += late_here;
        interrupted += late_ms;
    }
    const double n = double(state.iterations());
    // Every phase at least the waits asked for in it (the I2C minima stand on them).
    state.counters["shortest_phase"] = shortest;
    state.counters["reads"] = double(rig.port->reads);
    state.counters["over_ms"] = over / n;
    state.counters["late_phases"] = double(late) / n;
    if (shortest < 1.0) bench_short::fail(state, "a phase shorter than its waits");
    state.counters["real_ms"] = real / n * 1e3;
    state.counters["nominal_ms"] = nominal / n * 1e3;
    state.counters["ratio"] = real / nominal;
    state.counters["own_ratio"] = (real - interrupted / 1e3) / nominal;
}

void BM_WriteEeprom128(benchmark::State& state) {
    against_nominal(state, [](station::Station& s) { return station::Write_Eeprom(s); });
}
BENCHMARK(BM_WriteEeprom128)->Iterations(bench_short::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadEeprom128(benchmark::State& state) {
    against_nominal(state, [](station::Station& s) {
        station::receive_iic(s, 0, 128, 0);
        return 1;
    });
}
BENCHMARK(BM_ReadEeprom128)->Iterations(bench_short::iterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();

// The read-back of the MCU copy: 7-byte requests, 10 ms for the MCU to prepare each fragment,
// 25-byte replies, over a capabilities string that holds the 128-byte EDID.
void BM_McuCapabilitiesRead128(benchmark::State& state) {
    against_nominal(
        state, [](station::Station& s) { return station::ReadMcuEdid(s); },
        [](Rig& rig) {
            std::vector<uint8_t> copy(128);
            for (int i = 0; i < 128; ++i) copy[i] = uint8_t(rig.s->data[i]);
            rig.b->mcu().load(copy);
        });
}
BENCHMARK(BM_McuCapabilitiesRead128)->Iterations(bench_short::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

// The MCU write on the real clock: 8 frames of 22 bytes, each confirmed by the bench MCU, which
// clocks its reply itself (200 us after the frame, then six bytes at 100 kHz); the station's
// reply receiver polls through that time, which is the MCU's and so not in the nominal waits.
void BM_SaveEdidToMcu128(benchmark::State& state) {
    against_nominal(
        state, [](station::Station& s) { return station::SaveEDIDtoMCU(s); },
        [](Rig& rig) {
            for (int k = 0; k < 16; ++k) rig.s->Startaddr[k] = 0x40 + 8 * k;
        });
}
BENCHMARK(BM_SaveEdidToMcu128)->Iterations(bench_short::iterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();

// A core spinning on the clock for 300 ms: the share of that time it did not run (gaps between
// two reads of the clock over 1 us), and how often that happened.
void BM_SpinLoss(benchmark::State& state) {
    const uint64_t spin_ns = bench_short::short_form() ? 50000000u : 300000000u;
    double lost = 0, gaps = 0, wall = 0;
    for (auto _ : state) {
        platform::RealClock clock;
        const uint64_t t0 = clock.now_ns();
        uint64_t last = t0;
        while (last - t0 < spin_ns) {
            const uint64_t t = clock.now_ns();
            if (t - last > 1000) {
                lost += double(t - last);
                ++gaps;
            }
            last = t;
        }
        wall += double(last - t0);
    }
    state.counters["lost_percent"] = 100 * lost / wall;
    state.counters["gaps_per_s"] = gaps / (wall / 1e9);
}
BENCHMARK(BM_SpinLoss)->Iterations(bench_short::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteAndVerifyVirtual(benchmark::State& state) {
    for (auto _ : state) {
        platform::VirtualClock clock;
        Rig rig(clock);
        if (station::Write_Eeprom(*rig.s) != 1 || station::Read_eeprom(*rig.s) != 1)
            bench_short::fail(state, "write and verify failed");
        state.counters["bus_ms"] = clock.now_ns() / 1e6;
    }
}
BENCHMARK(BM_WriteAndVerifyVirtual)->MinTime(bench_short::min_time())->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

STATION_BENCHMARK_MAIN()
