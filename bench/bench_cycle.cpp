// One write cycle on the bench with the real clock: the time from the operator's last input
// (the right button for a BASIC model) to the good-result screen, against the bus waits the
// cycle's code asked for and the fixed pauses the cycle makes by design.
#include <benchmark/benchmark.h>

#include "bench_short.h"

#include <memory>
#include <string>

#include "bench/bench.h"
#include "bench/jig.h"
#include "builds/builds.h"
#include "data/loaddata.h"
#include "link/pciic.h"
#include "platform/headless/script.h"
#include "station/ddc.h"
#include "station/station.h"

namespace {

// The operator: nothing until the jig has had its OK, then F10.
class LeaveAfterOk final : public platform::Keyboard {
public:
    explicit LeaveAfterOk(bench::BenchJig& j) : jig_(j) {}
    bool key_waiting() override { return jig_.count(bench::BenchJig::Pulse::OK) > 0; }
    uint16_t read_key() override { return platform::keys::F10; }

private:
    bench::BenchJig& jig_;
};

void BM_WriteCycleToGoodResult(benchmark::State& state) {
    double last_input_to_ok = 0, nominal_bus = 0;
    for (auto _ : state) {
        platform::RealClock clock;
        std::string error;
        auto b = bench::Bench::create("", clock, error);
        LeaveAfterOk keys(b->jig());
        platform::NoMouse mouse;
        platform::FixedVideoBios video;
        platform::Machine m;
        m.plug(clock, keys, mouse, video, b->lpt(), b->com1(), b->com2());
        station::Station s(m, station::kStamperBuild);
        const char* argv[] = {"W"};
        s.build.parse_options(s, 1, argv);
        station::Station_Startup(s);
        const std::string file = std::string(STATION_SOURCE_DIR) + "/examples/basic.hex";
        if (station::Load_Files_Direct(s, file.c_str(), "basic.hex", nullptr, "", 2004, 3, 1) != 1) {
            bench_short::fail(state, "cannot load examples/basic.hex");
            return;
        }
        s.bus_wait_ns = 0;
        s.Old_Key = 0;
        s.key = 27;  // what the right button leaves for a BASIC model
        const uint64_t t0 = clock.now_ns();
        station::Main_Loop(s);
        const auto& pulses = b->jig().pulses();
        if (pulses.empty()) {
            bench_short::fail(state, "no OK pulse");
            return;
        }
        // The good-result screen follows the end of the OK pulse.
        last_input_to_ok += (pulses[0].start_ns + pulses[0].length_ns - t0) / 1e9;
        nominal_bus += s.bus_wait_ns / 1e9;
    }
    const double n = static_cast<double>(state.iterations());
    // Fixed pauses of the cycle by design: 0.8 s before the read-back and 0.4 s on the write
    // step's good screen, then 0.1 s and the 0.5 s OK pulse on the verified good result. What
    // is left over is the EEPROM's own write cycles (acknowledge polling) and the station's work.
    const double fixed = 0.8 + 0.4 + 0.1 + 0.5;
    state.counters["cycle_ms"] = last_input_to_ok / n * 1e3;
    state.counters["bus_nominal_ms"] = nominal_bus / n * 1e3;
    state.counters["fixed_pauses_ms"] = fixed * 1e3;
    state.counters["overhead_ms"] = (last_input_to_ok / n - nominal_bus / n - fixed) * 1e3;
}
BENCHMARK(BM_WriteCycleToGoodResult)->Iterations(bench_short::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

STATION_BENCHMARK_MAIN()
