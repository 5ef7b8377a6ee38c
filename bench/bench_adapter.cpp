// The EEPROM through an I2C adapter on the bench (the bench's stand-in for the kernel's calls,
// on the real clock): a 128-byte write (each page read back, as the writer does) and the
// 128-byte read-back, against the nominal time of their transfers at 100 kHz with a 5 ms write
// cycle per page.
#include <benchmark/benchmark.h>

#include "bench_rig.h"
#include "bench_short.h"

#include <chrono>
#include <memory>

#include "bench/bench.h"
#include "builds/builds.h"
#include "link/iic_com.h"
#include "link/pciic.h"
#include "station/station.h"

namespace {

using bench_rig::NoKeys;

struct AdapterRig {
    AdapterRig() {
        std::string error;
        b = bench::Bench::create("bus=i2c", clock, error);
        m.plug(clock, keys, mouse, video, b->lpt(), b->com1(), b->com2());
        adapter = std::make_unique<platform::I2cAdapter>("bench", "of the bench", *b->adapter_calls(),
                                                         std::vector<uint16_t>{0x50});
        adapter->open();
        m.i2c = adapter.get();
        s = std::make_unique<station::Station>(m, station::kStamperBuild);
        bench_rig::pattern_model(*s);
    }
    platform::RealClock clock;
    NoKeys keys;
    platform::NoMouse mouse;
    platform::FixedVideoBios video;
    platform::Machine m;
    std::unique_ptr<bench::Bench> b;
    std::unique_ptr<platform::I2cAdapter> adapter;
    std::unique_ptr<station::Station> s;
};

constexpr double kByteMs = 9 * 0.01;  // nine clocks of 10 us
constexpr double kWriteCycleMs = 5.0;

template <class F> void against_nominal(benchmark::State& state, double nominal_ms, F op) {
    AdapterRig rig;
    double real = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (op(*rig.s) != 1) bench_short::fail(state, "the operation failed");
        real += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["real_ms"] = real / state.iterations();
    state.counters["nominal_ms"] = nominal_ms;
    state.counters["ratio"] = real / state.iterations() / nominal_ms;
}

void BM_AdapterWriteEeprom128(benchmark::State& state) {
    // Per page: the write (address, offset, 8 bytes), its write cycle, the acknowledged poll
    // (address, 1 byte) and the page's read-back (address, offset; address, 8 bytes).
    const double nominal = 16 * ((10 + 2 + 11) * kByteMs + kWriteCycleMs);
    against_nominal(state, nominal, [](station::Station& s) { return station::Write_Eeprom(s); });
}
BENCHMARK(BM_AdapterWriteEeprom128)->Iterations(bench_short::iterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AdapterReadEeprom128(benchmark::State& state) {
    against_nominal(state, (2 + 129) * kByteMs, [](station::Station& s) {
        station::receive_iic(s, 0, 128, 0);
        return 1;
    });
}
BENCHMARK(BM_AdapterReadEeprom128)->Iterations(bench_short::iterations(20))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

STATION_BENCHMARK_MAIN()
