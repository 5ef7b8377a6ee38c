// station-report --serve: how long the live page and its figures take to be served, the built
// tool serving four stations' records of a whole shift of cycles each (3 000 a station, 8 hours up
// to now), asked over loopback by a client that keeps its connection, as the page's script does.
// STATION_BENCH_SHORT=1 makes the records 300 cycles.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_short.h"
#include "support/sync_fixture.h"

namespace {

using testing_support::Background;
using testing_support::StationRecord;

const std::string kReport = std::string(STATION_BINARY_DIR) + "/station-report";
// The process id picks a port from 18000 to 19999, so two runs at once seldom meet on one; the
// server and the client both take it from here.
const int kPort = 18000 + static_cast<int>(::getpid() % 2000);

std::string local(time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

struct Line {
    std::vector<std::string> files;
    std::unique_ptr<Background> server;
    Line() {
        const std::string dir = std::string(STATION_BINARY_DIR) + "/bench-live";
        // Rows left by an earlier run would lie outside the eight hours that end now.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const int n = bench_short::short_form() ? 300 : 3000;
        const time_t now = std::time(nullptr);
        for (int s = 0; s < 4; ++s) {
            files.push_back(dir + "/line1-" + std::to_string(s) + ".db");
            StationRecord r(files.back());
            // One transaction per file spares a commit for each row.
            r.exec("BEGIN");
            for (int i = 0; i < n; ++i) {
                // The test for 23 comes first: cycle 0 and cycle 943 (23 * 41) are NG, cycle 41 is
                // refused.
                const char* verdict = i % 23 == 0 ? "NG" : i % 41 == 0 ? "refused" : "OK";
                // Multiplying before dividing keeps the spacing even: with 3000 cycles the step is
                // 9.6 s, so cycle 5 lies 48 s after the start and the last one 10 s before now.
                // Serials stay apart by station, as KR200005 for cycle 5 of station 2.
                r.add_at(local(now - 8 * 3600 + static_cast<time_t>(i) * 8 * 3600 / n), verdict, i % 3 ? "QJX 1540" : "ABC 1234",
                         "KR" + std::to_string(s * 100000 + i), verdict[0] == 'O' ? "" : "EEPROM write-protected");
            }
            r.exec("COMMIT");
        }
        std::vector<std::string> args = {"--serve", "127.0.0.1:" + std::to_string(kPort)};
        args.insert(args.end(), files.begin(), files.end());
        server = std::make_unique<Background>(kReport, args, dir + "/server.log");
        server->wait_for_log("serving the live page", 20000);
    }
    ~Line() { server->stop(SIGTERM); }
};

// Built by the first case that runs, before its timed loop, and shared by the later ones; the
// server is stopped at program exit.
Line& line() {
    static Line l;
    return l;
}

void serve(benchmark::State& state, const char* path) {
    Line& l = line();
    // The constructor reports no failure itself, so each case looks for the start-up line in the
    // log.
    if (l.server->log().find("serving the live page") == std::string::npos) {
        bench_short::fail(state, ("the live page was not served: " + l.server->log()).c_str());
        return;
    }
    // One client outlives the loop, so connecting is not paid again for each request while the
    // connection holds.
    httplib::Client client("127.0.0.1", kPort);
    client.set_keep_alive(true);
    size_t bytes = 0;
    for (auto _ : state) {
        auto r = client.Get(path);
        if (!r || r->status != 200) {
            bench_short::fail(state, "no answer from the live page");
            return;
        }
        bytes = r->body.size();
    }
    // The size of the last answer, not a sum.
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_LivePage(benchmark::State& state) { serve(state, "/"); }
void BM_LiveScript(benchmark::State& state) { serve(state, "/live.js"); }
void BM_LiveFigures(benchmark::State& state) { serve(state, "/api/live.json"); }
// The work is done in another process, so wall time is measured rather than this one's CPU time.
BENCHMARK(BM_LivePage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::min_time());
BENCHMARK(BM_LiveScript)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::min_time());
BENCHMARK(BM_LiveFigures)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::min_time());

}  // namespace

STATION_BENCHMARK_MAIN();
