// station-report on the factory's server: the whole report, and one day of it, over 10 000 000
// cycles in the server's table (the schema station-sync makes, with its indexes; made here by
// the server itself), by the built tool as a whole process. The server is the benchmark's own,
// as the tests start one; the table's triggers count the rows into the report's summaries as
// they go in (the whole report reads those, a day the rows). STATION_BENCH_SHORT=1 makes the
// table 100 000 cycles.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_short.h"
#include "support/pg_server.h"
#include "support/sync_fixture.h"

namespace {

using testing_support::Background;
using testing_support::PgServer;

long cycles() { return bench_short::short_form() ? 100000 : 10000000; }

struct Server {
    PgServer pg;
    std::string pgpass, dir, why;
    Server() {
        if (!pg.up()) {
            why = pg.why_not();
            return;
        }
        dir = std::string(STATION_BINARY_DIR) + "/bench-report-server";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        pgpass = dir + "/pgpass";
        {
            std::ofstream(pgpass) << "127.0.0.1:" << pg.port() << ":factory:station:" << pg.password() << "\n";
        }
        std::filesystem::permissions(pgpass, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        setenv("PGPASSFILE", pgpass.c_str(), 1);
        // The schema as station-sync makes it, from a record of one cycle.
        const std::string record = dir + "/station.db";
        { testing_support::StationRecord r(record, 1); }
        Background sync(std::string(STATION_BINARY_DIR) + "/station-sync",
                        {"--once", "--password-file=" + pg.password_file(), record, pg.conninfo()}, dir + "/sync.log");
        if (sync.wait() != 0) {
            why = "station-sync did not make the schema: " + sync.log();
            return;
        }
        // A line of six stations, a cycle every 3 s for the span, seven models; one monitor in
        // ten tested again; a few failures of a few kinds; the EDID columns as a station's.
        try {
            pg.query("INSERT INTO factory.cycles (local_start, utc_start, local_end, utc_end, program, release, mode, options,"
                     " station, data_file, data_sha256, buyer, model, labels, serial_hex, serial_text, edid_written, edid_read,"
                     " verdict, step, message, cycle_s, pqs_delivered, cms_written, cycle_id, utc_offset_min, build_id,"
                     " production_date, pqs_label, box_label, retries, bus_speed, models_sha256)"
                     " SELECT t, t, t, t, 'stamper', '4.45.11', 'write', 'W', 'line1-' || (g % 6), 'JX.HEX', 'ab', 'Buyer',"
                     " 'QJX ' || (1540 + g % 7), 'KR' || (g - (g % 10 = 1)::int), '0102', 'KR' || g, repeat('00ff', 64),"
                     " repeat('00ff', 64), v, CASE WHEN v = 'OK' THEN '' ELSE 'write' END,"
                     " CASE WHEN v = 'OK' THEN '' ELSE 'EEPROM fault ' || (g % 5) END, 2.25, 1, 1, md5(g::text), 60, 'b',"
                     " '2026-W01', '', '', 0, 3, 'cd'"
                     " FROM (SELECT g, to_char(timestamp '2026-01-01' + g * interval '3 seconds', 'YYYY-MM-DD HH24:MI:SS') AS t,"
                     " CASE WHEN g % 37 = 0 THEN 'NG' WHEN g % 101 = 0 THEN 'refused' WHEN g % 211 = 0 THEN 'cancelled'"
                     " ELSE 'OK' END AS v FROM generate_series(1, " + std::to_string(cycles()) + ") g) s");
            pg.query("VACUUM ANALYZE factory.cycles");
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
};

Server& server() {
    static Server s;
    return s;
}

void report(benchmark::State& state, std::vector<std::string> args) {
    Server& s = server();
    if (!s.why.empty()) {
        state.SkipWithError(("no server with the cycles: " + s.why).c_str());
        return;
    }
    args.push_back(s.pg.url());
    for (auto _ : state) {
        Background r(std::string(STATION_BINARY_DIR) + "/station-report", args, s.dir + "/report.out");
        const int status = r.wait();
        if (status != 0) {
            bench_short::fail(state, ("station-report failed: " + r.log()).c_str());
            return;
        }
    }
    state.counters["cycles"] = static_cast<double>(cycles());
}

void BM_ServerReportWhole(benchmark::State& state) { report(state, {}); }
void BM_ServerReportOneDay(benchmark::State& state) {
    report(state, {"--since", "2026-01-05", "--until", "2026-01-06"});
}
BENCHMARK(BM_ServerReportWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_short::iterations(3));
BENCHMARK(BM_ServerReportOneDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_short::iterations(3));

}  // namespace

STATION_BENCHMARK_MAIN();
