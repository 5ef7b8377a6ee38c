// What the production record adds to a cycle: the time the station spends keeping one cycle's
// row (the start, the verdict's commit and its checkpoint), with the file free and with another
// program holding a write transaction on it the whole time. The record off (--record off)
// costs nothing; a cycle with the record on is longer by this much.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include "bench_short.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/sqlite/record_store.h"

namespace {

std::string scratch_db(const char* name) {
    // The working folder's disk, as the station's own station.db.
    return "bench_record_" + std::to_string(getpid()) + "_" + name + ".db";
}

void remove_db(const std::string& db) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
}

double seconds_since(const std::chrono::steady_clock::time_point& t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// One cycle as the station tells it: a 128-byte EDID written and read back. Adds the time
// spent before the OK pulse (the start and the OK row's commit) and after it (the row's
// completion and the checkpoint).
void one_cycle(platform::CycleSink& sink, int n, double* before_pulse = nullptr, double* after_pulse = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    platform::CycleStart c;
    c.local_start = c.utc_start = "2026-01-05 08:15:00";
    c.program = "stamper";
    c.mode = "write";
    c.model = "QJX 1540";
    sink.cycle_started(c);
    sink.label("KR4101" + std::to_string(1000 + n));
    platform::CycleWritten w;
    w.descriptor = "KR4101" + std::to_string(1000 + n);
    w.edid_hex = std::string(256, 'A');
    sink.written(w);
    sink.read_back(w.edid_hex);
    platform::CycleEnd e;
    e.verdict = platform::Verdict::Ok;
    e.completed_later = true;
    sink.verdict(e);  // the OK row before the pulse
    if (before_pulse) *before_pulse += seconds_since(t0);
    const auto t1 = std::chrono::steady_clock::now();
    e.completed_later = false;
    sink.verdict(e);  // completed at the cycle's end
    if (after_pulse) *after_pulse += seconds_since(t1);
}

void BM_RecordOff(benchmark::State& state) {
    platform::NullSink none;
    int n = 0;
    for (auto _ : state) one_cycle(none, n++);
}

void BM_RecordCycle(benchmark::State& state) {
    const std::string db = scratch_db("free");
    remove_db(db);
    auto store = platform::RecordStore::open(db);
    if (!store->trouble().empty()) bench_short::fail(state, "cannot open the scratch database");
    int n = 0;
    double before = 0, after = 0;
    for (auto _ : state) one_cycle(*store, n++, &before, &after);
    state.counters["before_pulse_ms"] = before / n * 1e3;
    state.counters["after_pulse_ms"] = after / n * 1e3;
    store.reset();
    remove_db(db);
}

// Another program holds the write lock: the rows wait in memory, the cycle does not.
void BM_RecordCycleFileLocked(benchmark::State& state) {
    const std::string db = scratch_db("locked");
    remove_db(db);
    auto store = platform::RecordStore::open(db);
    sqlite3* other = nullptr;
    sqlite3_open(db.c_str(), &other);
    if (sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        bench_short::fail(state, "the other connection could not take the lock");
    int n = 0;
    double before = 0, after = 0;
    for (auto _ : state) one_cycle(*store, n++, &before, &after);
    state.counters["before_pulse_ms"] = before / n * 1e3;
    state.counters["after_pulse_ms"] = after / n * 1e3;
    state.counters["held"] = static_cast<double>(store->held());
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    store.reset();
    remove_db(db);
}

}  // namespace

BENCHMARK(BM_RecordOff)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::min_time());
BENCHMARK(BM_RecordCycle)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::min_time());
BENCHMARK(BM_RecordCycleFileLocked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_short::iterations(50));

STATION_BENCHMARK_MAIN()
