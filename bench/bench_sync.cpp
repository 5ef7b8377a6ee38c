// station-sync against a real PostgreSQL server of the benchmark's own (the tests' server:
// packaged initdb/pg_ctl, an unprivileged user, loopback): how long a committed cycle takes to
// be on the server while the sync follows the record, and how fast a backlog of 10 000 cycles
// (an outage's) is shipped. Without a server the cases say why and are skipped.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_short.h"
#include "support/pg_server.h"
#include "support/sync_fixture.h"

namespace {

using testing_support::PgServer;
using testing_support::StationRecord;
using Clock = std::chrono::steady_clock;

const std::string kSync = std::string(STATION_BINARY_DIR) + "/station-sync";

PgServer& server() {
    static PgServer pg;
    return pg;
}

std::string scratch(const std::string& name) {
    const std::string dir = std::string(STATION_BINARY_DIR) + "/bench-sync";
    std::filesystem::create_directories(dir);
    const std::string p = dir + "/" + name;
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
    return p;
}

// A committed cycle until it is on the server, the sync following the record.
void BM_SyncCommitToServer(benchmark::State& state) {
    PgServer& pg = server();
    if (!pg.up()) {
        state.SkipWithError(("no PostgreSQL server: " + pg.why_not()).c_str());
        return;
    }
    StationRecord rec(scratch("latency.db"), 1);
    testing_support::Background sync(kSync, {"--password-file=" + pg.password_file(), "--source=latency", rec.path(), pg.conninfo()},
                                     scratch("latency.log"));
    PGconn* c = PQconnectdb((pg.conninfo() + " password=" + pg.password()).c_str());
    auto on_server = [&](const std::string& id) {
        const char* v[] = {id.c_str()};
        PGresult* r = PQexecParams(c, "SELECT 1 FROM factory.cycles WHERE cycle_id = $1", 1, nullptr, v, nullptr, nullptr, 0);
        const bool there = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        PQclear(r);
        return there;
    };
    double worst = 0;
    for (auto _ : state) {
        const std::string id = rec.add();
        const auto t0 = Clock::now();
        while (!on_server(id)) {
            if (Clock::now() - t0 > std::chrono::seconds(30)) {
                PQfinish(c);
                bench_short::fail(state, "a cycle not on the server after 30 s");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        worst = std::max(worst, s);
        state.SetIterationTime(s);
        // Cycles come a few seconds apart at a station; the next is not made while one is shipped.
        std::this_thread::sleep_for(std::chrono::milliseconds(bench_short::short_form() ? 0 : 137));
    }
    PQfinish(c);
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_SyncCommitToServer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_short::iterations(30));

// An outage's backlog: the whole record shipped by one station-sync --once, its start-up included.
void BM_SyncBacklog(benchmark::State& state) {
    PgServer& pg = server();
    if (!pg.up()) {
        state.SkipWithError(("no PostgreSQL server: " + pg.why_not()).c_str());
        return;
    }
    const int n = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = scratch("backlog.db");
        {
            StationRecord rec(path);
            rec.exec("BEGIN");
            rec.add(n);
            rec.exec("COMMIT");
        }
        const std::string source = "backlog-" + std::to_string(round++);
        state.ResumeTiming();
        testing_support::Background sync(kSync, {"--once", "--password-file=" + pg.password_file(), "--source=" + source, path, pg.conninfo()},
                                         scratch("backlog.log"));
        const int status = sync.wait();
        state.PauseTiming();
        if (status != 0) {
            bench_short::fail(state, ("station-sync --once failed: " + sync.log()).c_str());
            return;
        }
        state.ResumeTiming();
    }
    state.counters["cycles_per_s"] = benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SyncBacklog)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(bench_short::iterations(5));

}  // namespace

STATION_BENCHMARK_MAIN();
