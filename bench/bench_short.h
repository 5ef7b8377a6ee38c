#pragma once
// What every benchmark shares: the short form and the run's status. STATION_BENCH_SHORT=1 (the
// CI's smoke run) makes every case short; a case that fails makes the run end with status 1,
// so that a benchmark that no longer works is noticed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace bench_short {

inline bool short_form() {
    const char* v = std::getenv("STATION_BENCH_SHORT");
    return v && *v && std::strcmp(v, "0") != 0;
}
// n iterations, one in the short form.
inline int iterations(int n) { return short_form() ? 1 : n; }
// The least time of a case that finds its own number of iterations (the library's default).
inline double min_time() { return short_form() ? 0.01 : 0.5; }

inline bool& failed() {
    static bool f = false;
    return f;
}
inline void fail(benchmark::State& state, const char* why) {
    state.SkipWithError(why);
    failed() = true;
}

}  // namespace bench_short

#define STATION_BENCHMARK_MAIN()                          \
    int main(int argc, char** argv) {                     \
        benchmark::Initialize(&argc, argv);               \
        benchmark::RunSpecifiedBenchmarks();              \
        benchmark::Shutdown();                            \
        return bench_short::failed() ? 1 : 0;             \
    }
