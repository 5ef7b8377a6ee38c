// station-report over a large production record: a database of 1 000 000 cycles of layout 2
// (made here, with the indexes a station keeps), reported by the built tool as a whole process
// (its time and its peak memory, warm cache), and one serial number looked up, by the tool and
// in the process. STATION_BENCH_SHORT=1 makes the database 20 000 cycles.
#include <benchmark/benchmark.h>

#include "bench_short.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "station-report/report.h"
#include "station-report/sqlite/sqlite_source.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

int rows() { return bench_short::short_form() ? 20000 : 1000000; }

// The serial number looked up: one written in the middle of the record.
std::string serial_of(int i) {
    char t[16];
    std::snprintf(t, sizeof t, "KR4%07d", i);
    return t;
}
std::string looked_up() { return serial_of(rows() / 2); }

// Layout 2 as the station keeps it: every column of layout 1 and the new ones.
const char kCreate[] =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE cycles (id INTEGER PRIMARY KEY,"
    " local_start TEXT NOT NULL, utc_start TEXT NOT NULL, local_end TEXT NOT NULL, utc_end TEXT NOT NULL,"
    " program TEXT NOT NULL, release TEXT NOT NULL, mode TEXT NOT NULL, options TEXT NOT NULL,"
    " station TEXT NOT NULL, data_file TEXT NOT NULL, data_sha256 TEXT NOT NULL,"
    " buyer TEXT NOT NULL, model TEXT NOT NULL, labels TEXT NOT NULL,"
    " serial_hex TEXT NOT NULL, serial_text TEXT NOT NULL, edid_written TEXT NOT NULL, edid_read TEXT NOT NULL,"
    " verdict TEXT NOT NULL, step TEXT NOT NULL, message TEXT NOT NULL, cycle_s REAL NOT NULL,"
    " pqs_delivered INTEGER NOT NULL, cms_written INTEGER NOT NULL,"
    " cycle_id TEXT NOT NULL UNIQUE, utc_offset_min INTEGER NOT NULL, build_id TEXT, production_date TEXT,"
    " pqs_label TEXT, box_label TEXT, retries INTEGER, bus_speed INTEGER, models_sha256 TEXT);"
    "PRAGMA user_version=2;";

std::string stamp(long s) {
    const time_t t = s;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// A day shift of one station: a cycle every 3.5 s, nine in ten OK, a retest of each NG.
bool make_record(const std::string& path, int n) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    bool ok = sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db,
                                  "INSERT INTO cycles VALUES (NULL, ?1, ?2, ?3, ?4, 'stamper', '4.45.11', 'write', 'W',"
                                  " 'line1-st3', 'JX.HEX', ?5, 'JX', ?6, ?7, ?8, ?9, ?10, ?10, ?11, ?12, ?13, 2.25, 1, 0,"
                                  " ?14, 540, '8c16ca3a1b2c', '2026-01-05', ?7, NULL, 0, 3, ?5)",
                                  -1, &st, nullptr) == SQLITE_OK;
    std::mt19937_64 random(33);
    const char* const models[] = {"QJX 1540", "QJX 1741", "QAV 1570", "QTB 1015", "QZL 1750"};
    const std::string edid(512, 'A');
    const std::string sha(64, 'c');
    long t = 1767600000;  // 2026-01-05 08:00 UTC
    int serial = 0;
    for (int i = 0; ok && i < n; ++i) {
        t += 3 + static_cast<long>(random() % 2);
        const unsigned r = static_cast<unsigned>(random() % 100);
        const char* verdict = r < 90 ? "OK" : r < 96 ? "NG" : r < 98 ? "refused" : "cancelled";
        const bool ng = r >= 90 && r < 96;
        if (!ng || i % 2) ++serial;  // every other NG is tried again under its label
        const std::string label = serial_of(serial);
        const std::string local = stamp(t + 9 * 3600), utc = stamp(t);
        char id[40];
        std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(random()),
                      static_cast<unsigned long long>(random()));
        const std::string texts[] = {local, utc, stamp(t + 9 * 3600 + 2), stamp(t + 2), sha, models[i % 5], label,
                                     "4B52", std::string(verdict) == "OK" ? label : "", edid, verdict,
                                     ng ? "write" : "", ng ? "..! COMM. ERROR: Write to EEPROM in Analog..!" : "", id};
        for (int k = 0; k < 14; ++k)
            sqlite3_bind_text(st, k + 1, texts[k].data(), static_cast<int>(texts[k].size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const std::string& ddl : station_report::report_indexes(2))
        ok = ok && sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// In a folder of its own, removed at the end; BENCH_REPORT_DB=FILE keeps it there instead (made
// when missing), for a look with other tools.
struct Record {
    fs::path dir, db;
    bool ok = false;
    Record() {
        if (const char* keep = std::getenv("BENCH_REPORT_DB")) {
            db = keep;
            ok = fs::exists(db) || make_record(db.string(), rows());
            return;
        }
        dir = fs::temp_directory_path() / ("bench_report_" + std::to_string(getpid()));
        fs::create_directories(dir);
        db = dir / "line1-st3.db";
        ok = make_record(db.string(), rows());
    }
    ~Record() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

const Record& record() {
    static Record r;
    return r;
}

std::string tool() {
    if (const char* t = std::getenv("STATION_REPORT")) return t;
    return (fs::read_symlink("/proc/self/exe").parent_path() / "station-report").string();
}

// Runs the tool with args, its output to /dev/null; its peak resident memory in kB, -1 if it failed.
long spawn_tool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {tool()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0) return -1;
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return ru.ru_maxrss;
}

void run_tool(benchmark::State& state, const std::vector<std::string>& args) {
    const Record& r = record();
    if (!r.ok || !fs::exists(tool())) {
        bench_short::fail(state, "no record made, or no station-report (set STATION_REPORT to the built tool)");
        return;
    }
    spawn_tool(args);  // the page cache warm
    long peak = 0;
    for (auto _ : state) {
        const long kb = spawn_tool(args);
        if (kb < 0) bench_short::fail(state, "station-report failed");
        peak = std::max(peak, kb);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["cycles"] = rows();
}

void BM_ReportWholeRecord(benchmark::State& state) { run_tool(state, {record().db.string()}); }
BENCHMARK(BM_ReportWholeRecord)->Iterations(bench_short::iterations(5))->Unit(benchmark::kMillisecond);

void BM_ReportWholeRecordJsonPerDay(benchmark::State& state) {
    run_tool(state, {"--json", "--per", "day", record().db.string()});
}
BENCHMARK(BM_ReportWholeRecordJsonPerDay)->Iterations(bench_short::iterations(3))->Unit(benchmark::kMillisecond);

void BM_SerialLookupTool(benchmark::State& state) { run_tool(state, {"--serial", looked_up(), record().db.string()}); }
BENCHMARK(BM_SerialLookupTool)->Iterations(bench_short::iterations(20))->Unit(benchmark::kMillisecond);

// The look-up alone, the source open: what a served page would pay per query.
void BM_SerialLookupInProcess(benchmark::State& state) {
    const Record& r = record();
    std::string error;
    std::unique_ptr<station_report::Source> s = r.ok ? station_report::open_sqlite_source(r.db.string(), error) : nullptr;
    if (!s) {
        bench_short::fail(state, "no record");
        return;
    }
    size_t found = 0;
    for (auto _ : state) {
        station_report::SerialCycles c;
        if (!station_report::serial_cycles({s.get()}, looked_up(), c, error)) bench_short::fail(state, error.c_str());
        found = c.cycles.size();
    }
    state.counters["cycles_found"] = static_cast<double>(found);
}
BENCHMARK(BM_SerialLookupInProcess)->MinTime(bench_short::min_time())->Unit(benchmark::kMicrosecond);

}  // namespace

STATION_BENCHMARK_MAIN()
