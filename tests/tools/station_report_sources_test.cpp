// station-report on records of row layout 2 made here with SQL (the station's own layout, with
// each cycle's id): copies counted once, the consistent copy (--export) while a writer runs,
// readers that may not write, control bytes in every output form, dates and model names, the
// look-up of one serial number, the plan that reads the covering index, the chart's periods.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "station-report/report.h"
#include "station-report/sqlite/sqlite_source.h"
#include "support/test_machine.h"

namespace fs = std::filesystem;
using testing_support::program_path;
using testing_support::run_command;

namespace {

const char kLayout2[] =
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

struct Row {
    std::string local{}, utc{};  // utc empty: the same as local
    std::string verdict = "OK", label{}, serial{};  // serial empty with an OK write: the label
    std::string model = "QJX 1540", buyer = "JX", mode = "write", step{}, message{}, station = "st1";
};

std::string next_id() {
    static int n = 0;
    char t[40];
    std::snprintf(t, sizeof t, "%08x%024x", static_cast<unsigned>(getpid()), ++n);
    return t;
}

sqlite3* open_db(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
    return db;
}

void insert(sqlite3* db, const Row& r) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO cycles VALUES (NULL, ?1, ?2, ?1, ?2, 'stamper', '4.45.11', ?3, 'W', ?4,"
                                 " 'JX.HEX', 'ab', ?5, ?6, ?7, '', ?8, 'EDIDEDID', 'EDIDEDID', ?9, ?10, ?11, 2.25, 1, 0,"
                                 " ?12, 0, 'b', '2026-01-05', NULL, NULL, 0, 3, NULL)",
                                 -1, &st, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    const std::string serial = r.serial.empty() && r.verdict == "OK" && r.mode == "write" ? r.label : r.serial;
    const std::string texts[] = {r.local, r.utc.empty() ? r.local : r.utc, r.mode, r.station, r.buyer, r.model,
                                 r.label, serial, r.verdict, r.step, r.message, next_id()};
    for (int i = 0; i < 12; ++i)
        sqlite3_bind_text(st, i + 1, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
}

std::string make_record(const std::string& path, const std::vector<Row>& rows) {
    sqlite3* db = open_db(path);
    EXPECT_EQ(sqlite3_exec(db, kLayout2, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    for (const Row& r : rows) insert(db, r);
    sqlite3_close(db);
    return path;
}

long long count_rows(const std::string& path) {
    sqlite3* db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM cycles", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

using Result = testing_support::ToolResult;
Result report(const std::vector<std::string>& args) { return testing_support::run_tool_main(station_report::run, args); }

// The figures' totals as the JSON gives them.
std::string total_of(const Result& r) {
    const size_t at = r.out.find("\"total\": {");
    return at == std::string::npos ? r.out : r.out.substr(at, r.out.find('}', at) - at + 1);
}

const std::vector<Row> kStation1 = {
    {"2026-01-05 08:00:00", "", "OK", "KR41012345"},
    {"2026-01-05 08:01:00", "", "NG", "KR41012346", "", "QJX 1540", "JX", "write", "write", "..! COMM. ERROR"},
    {"2026-01-05 08:02:00", "", "OK", "KR41012346"},
};
const std::vector<Row> kStation2 = {
    {"2026-01-05 09:00:00", "", "OK", "KR41012345", "", "QJX 1540", "JX", "write", "", "", "st2"},
    {"2026-01-05 09:01:00", "", "refused", "KRX", "", "QJX 1540", "JX", "write", "label", "WRONG LABEL", "st2"},
};

TEST(StationReportSources, EachCycleCountsOnceHoweverManyDatabasesHoldIt) {
    testing_support::ScratchDir scratch("report-merge");
    const std::string st1 = make_record(scratch.file("st1.db"), kStation1);
    const std::string st2 = make_record(scratch.file("st2.db"), kStation2);
    const std::string empty = make_record(scratch.file("empty.db"), {});
    const std::string copy = scratch.file("st1-copy.db");
    fs::copy_file(st1, copy);

    // Alone, merged, with a copy of one, and with the same file given twice: the same figures.
    const std::string want = "\"total\": {\"ok\": 3, \"ng\": 1, \"refused\": 1, \"cancelled\": 0, \"monitors\": 2, "
                             "\"first_pass\": 1}";
    for (const auto& files : std::vector<std::vector<std::string>>{{st1, st2}, {st1, copy, st2}, {st1, st2, st1}}) {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), files.begin(), files.end());
        const Result r = report(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(total_of(r), want) << files.size();
    }
    // The copy's cycles are named as counted once; KR..45 went out from both stations, not from
    // the copy; empty.db is a database of its own.
    const Result r = report({st1, copy, st2, empty});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"Production record: 4 databases, 5 cycles, 2026-01-05 08:00 to 2026-01-05 09:01\n",
                             "(3 cycles held by more than one database, counted once)\n",
                             "KR41012345       QJX 4015       2\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("KR41012346       QJX 4015"), std::string::npos) << r.out;
    const Result twice = report({st1, st1});
    EXPECT_NE(twice.out.find("Production record: 1 database, 3 cycles"), std::string::npos) << twice.out;
    EXPECT_NE(twice.err.find("the same file as"), std::string::npos) << twice.err;

    // A layout-1 file (no ids) and its copy: its rows are known by their content.
    testing_support::ScratchDir v1("report-merge-v1");
    const std::string old = v1.file("old.db");
    {
        sqlite3* db = open_db(old);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE cycles (id INTEGER PRIMARY KEY, local_start TEXT, utc_start TEXT,"
                               " local_end TEXT, utc_end TEXT, program TEXT, release TEXT, mode TEXT, options TEXT,"
                               " station TEXT, data_file TEXT, data_sha256 TEXT, buyer TEXT, model TEXT, labels TEXT,"
                               " serial_hex TEXT, serial_text TEXT, edid_written TEXT, edid_read TEXT, verdict TEXT,"
                               " step TEXT, message TEXT, cycle_s REAL, pqs_delivered INTEGER, cms_written INTEGER);"
                               "INSERT INTO cycles VALUES (NULL, '2026-01-05 08:00:00', '2026-01-05 07:00:00', '', '',"
                               " 'stamper', '4.45', 'write', '', 'h', '', '', 'JX', 'QJX 1540', 'KR1', '', 'KR1', '',"
                               " '', 'OK', '', '', 2, 0, 0);"
                               "INSERT INTO cycles SELECT NULL, local_start, utc_start, local_end, utc_end, program,"
                               " release, mode, options, station, data_file, data_sha256, buyer, model, labels,"
                               " serial_hex, serial_text, edid_written, edid_read, verdict, step, message, cycle_s,"
                               " pqs_delivered, cms_written FROM cycles;"
                               "PRAGMA user_version=1;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    fs::copy_file(old, v1.file("old-copy.db"));
    // Two cycles alike in all but their row: both count, once each, and the serial went out twice.
    const Result o = report({old, v1.file("old-copy.db")});
    EXPECT_NE(o.out.find("Production record: 2 databases, 2 cycles"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("(2 cycles held by more than one database, counted once)"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("KR1              QJX 4015       2"), std::string::npos) << o.out;
}

TEST(StationReportSources, HeaderTimesAreThoseOfTheTable) {
    // Station A keeps UTC+9 (09:00 local is 00:00 UTC), station B UTC-1 (06:00 local, 07:00 UTC):
    // the first cycle by UTC started at 09:00 local, the table's first hour is 06:00.
    testing_support::ScratchDir scratch("report-zones");
    const std::string a = make_record(scratch.file("a.db"), {{"2026-01-05 09:00:00", "2026-01-05 00:00:00", "OK", "K1"}});
    const std::string b = make_record(scratch.file("b.db"), {{"2026-01-05 06:00:00", "2026-01-05 07:00:00", "OK", "K2"}});
    const Result r = report({a, b});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 cycles, 2026-01-05 06:00 to 2026-01-05 09:00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Hour                      OK"), std::string::npos);
    const size_t table = r.out.find("Yield per hour");
    EXPECT_LT(r.out.find("2026-01-05 06:00 ", table), r.out.find("2026-01-05 09:00 ", table)) << r.out;
}

// Runs a shell command, its output and status.
Result shell(const std::string& cmd) {
    Result r{};
    r.status = run_command(cmd + " 2>&1", r.out);
    return r;
}

std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(StationReportSources, ReaderLeavesNoFilesAndReadsWhereItCannotWrite) {
    testing_support::ScratchDir scratch("report-readonly");
    ::chmod(scratch.dir.c_str(), 0755);
    const std::string db = make_record(scratch.file("st1.db"), kStation1);
    const std::string tool = program_path("station-report");

    // A folder it may write: nothing is left beside the database, and the report's indexes are there.
    Result r = shell(tool + " " + db);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(db + "-wal"));
    EXPECT_FALSE(fs::exists(db + "-shm"));
    {
        sqlite3* h = open_db(db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'cycles_%'", -1, &st,
                           nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), static_cast<int>(station_report::report_indexes(2).size()));
        sqlite3_finalize(st);
        sqlite3_close(h);
    }

    // A file its station has open (its -wal there): no index is built under the station's feet.
    const std::string live_db = make_record(scratch.file("open.db"), kStation1);
    {
        sqlite3* station = open_db(live_db);
        sqlite3_exec(station, "PRAGMA user_version", nullptr, nullptr, nullptr);
        ASSERT_TRUE(fs::exists(live_db + "-wal"));
        r = shell(tool + " " + live_db);
        EXPECT_EQ(r.status, 0) << r.out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(station, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'cycles_%'", -1,
                           &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 0);
        sqlite3_finalize(st);
        sqlite3_close(station);
    }

    // A folder of another user: read-only, the file left as it was, nothing made beside it. The
    // folder is under /tmp, which that user can reach wherever the build tree lies (a clone in a
    // folder of mode 0700 would hide the build tree's scratch folders from it).
    char other_dir[] = "/tmp/report-other.XXXXXX";
    ASSERT_NE(mkdtemp(other_dir), nullptr);
    ::chmod(other_dir, 0755);
    struct Removed {
        std::string dir;
        ~Removed() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } removed{other_dir};
    const std::string other = std::string(other_dir) + "/other.db";
    make_record(other, kStation1);
    const std::string before = contents(other);
    r = shell("setpriv --reuid=65534 --regid=65534 --clear-groups " + tool + " --json " + other);
    if (r.out.find("setpriv:") != std::string::npos) GTEST_SKIP() << "cannot run as another user here: " << r.out;
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"ok\": 2, \"ng\": 1"), std::string::npos) << r.out;
    EXPECT_EQ(contents(other), before);
    EXPECT_FALSE(fs::exists(other + "-wal"));
    EXPECT_FALSE(fs::exists(other + "-shm"));

    // Read-only media with the station's log beside the file: what the file holds is read, and the
    // reader is told that the log's cycles are not counted.
    const std::string media = scratch.file("media");
    fs::create_directories(media);
    const std::string on_media = media + "/st1.db";
    const std::string live = make_record(scratch.file("live.db"), kStation1);
    fs::copy_file(live, on_media);
    {
        // Its station's log: a cycle in the -wal, not yet in the file.
        sqlite3* h = open_db(live);
        sqlite3_exec(h, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        insert(h, {"2026-01-05 08:03:00", "", "OK", "KR41012347"});
        fs::copy_file(live + "-wal", on_media + "-wal");
        sqlite3_close(h);
    }
    r = shell("unshare -m sh -c 'mount --bind -o ro " + media + " " + media + " && " + tool + " --json " + on_media + "'");
    if (r.out.find("unshare:") != std::string::npos || r.out.find("mount:") != std::string::npos)
        GTEST_SKIP() << "no read-only mount here: " << r.out;
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"ok\": 2, \"ng\": 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("st1.db-wal: cannot be read here (read-only)"), std::string::npos) << r.out;
}

TEST(StationReportSources, ExportIsTheWholeRecordWhileItsStationWrites) {
    testing_support::ScratchDir scratch("report-export");
    const std::string db = make_record(scratch.file("station.db"), kStation1);
    // A station at work: a cycle committed every few milliseconds, its log never checkpointed,
    // so that the file alone lacks every one of them.
    std::atomic<long long> committed{3};
    std::atomic<bool> stop{false};
    std::thread station([&] {
        sqlite3* h = open_db(db);
        sqlite3_busy_timeout(h, 5000);
        sqlite3_exec(h, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        for (int i = 0; !stop; ++i) {
            insert(h, {"2026-01-05 10:00:00", "", "OK", "KR5" + std::to_string(i)});
            ++committed;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        sqlite3_close(h);
    });
    while (committed < 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const long long before = committed;
    const std::string copy = scratch.file("copy.db");
    const Result r = report({"--export", copy, db});
    const long long after = committed;
    stop = true;
    station.join();
    ASSERT_EQ(r.status, 0) << r.err;
    const long long n = count_rows(copy);
    EXPECT_GE(n, before);
    EXPECT_LE(n, after);
    EXPECT_EQ(r.out, db + ": " + std::to_string(n) + " cycles copied to " + copy + "\n");
    // The copy stands alone: no log beside it, and it passes SQLite's own check.
    EXPECT_FALSE(fs::exists(copy + "-wal"));
    std::string out;
    EXPECT_EQ(run_command("sqlite3 " + copy + " 'PRAGMA integrity_check; PRAGMA journal_mode;'", out), 0);
    EXPECT_EQ(out, "ok\ndelete\n");
    // An existing file is never overwritten.
    const Result again = report({"--export", copy, db});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "station-report: " + copy + ": exists already (the copy goes to a new file)\n");
    EXPECT_EQ(count_rows(copy), n);
}

TEST(StationReportSources, ControlBytesAreEscapedInEveryForm) {
    testing_support::ScratchDir scratch("report-bytes");
    // A model without serial numbers whose stored text is NONE and filler, written twice; a
    // message with a terminal escape and a byte that is not UTF-8.
    const std::string serial = std::string("NONE") + std::string(12, '\x01');
    const std::string db = make_record(
        scratch.file("st.db"),
        {{"2026-01-05 08:00:00", "", "OK", "", serial},
         {"2026-01-05 08:01:00", "", "OK", "", serial, "QJX 1540", "JX", "write", "", "", "st\x1b[2J"},
         {"2026-01-05 08:02:00", "", "NG", "", "", "QJX 1540", "JX", "write", "write", "bad \x1b[31mred\xff \xc3\xa9"}});
    const std::string svg = scratch.file("chart.svg");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {db, "--svg", svg}, {"--csv", db}, {"--json", db}, {"--serial", serial, db}, {"--serial", serial, "--json", db}}) {
        const Result r = report(args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (unsigned char c : r.out + contents(svg))
            EXPECT_TRUE(c >= 0x20 || c == '\n') << "byte " << int(c) << " in " << args[0] << " " << args[1] << "\n" << r.out;
        const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
        const bool lookup = args[0] == "--serial";
        if (!lookup) {
            EXPECT_NE(r.out.find(json ? "bad \\\\x1B[31mred\\\\xFF \xc3\xa9" : "bad \\x1B[31mred\\xFF \xc3\xa9"),
                      std::string::npos)
                << r.out;
        }
        EXPECT_NE(r.out.find(json ? "NONE\\\\x01" : "NONE\\x01"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(json ? "st\\\\x1B[2J" : "st\\x1B[2J"), std::string::npos) << r.out;
    }
    // What XML and JSON readers nobody here wrote make of them.
    std::string out;
    EXPECT_EQ(run_command("python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' " + svg + " 2>&1", out), 0)
        << out;
    const Result j = report({"--json", db});
    std::ofstream(scratch.file("r.json")) << j.out;
    EXPECT_EQ(run_command("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d[\"duplicates\"][0][\"serial\"])' " +
                              scratch.file("r.json") + " 2>&1",
                          out),
              0);
    std::string want = "NONE";
    for (int i = 0; i < 12; ++i) want += "\\x01";
    EXPECT_EQ(out, want + "\n");
}

TEST(StationReportSources, ImpossibleDatesAreRefusedAndUnknownModelsTold) {
    testing_support::ScratchDir scratch("report-dates");
    const std::string db = make_record(scratch.file("st.db"), kStation1);
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } const refused[] = {
        {{"--since", "2027-13-45"}, "station-report: --since 2027-13-45: no such date or time\n"},
        {{"--since", "2027-02-30"}, "station-report: --since 2027-02-30: no such date or time\n"},
        {{"--since", "2027-02-29"}, "station-report: --since 2027-02-29: no such date or time\n"},
        {{"--since", "2027-01-01 25:61:61"}, "station-report: --since 2027-01-01 25:61:61: no such date or time\n"},
        {{"--since", "2027-01-01 23:60"}, "station-report: --since 2027-01-01 23:60: no such date or time\n"},
        {{"--until", "2027-31-03"}, "station-report: --until 2027-31-03: no such date or time\n"},
        {{"--since", "2026-01-05 09", "--until", "2026-01-05 08"},
         "station-report: --until 2026-01-05 08:00:00 is before --since 2026-01-05 09:00:00\n"},
    };
    for (const Case& c : refused) {
        std::vector<std::string> args = c.args;
        args.push_back(db);
        const Result r = report(args);
        // Usage errors, as the tools answer them all.
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err + std::string("Try 'station-report --help' for the options.\n"));
        EXPECT_EQ(r.out, "");
    }
    const Result leap = report({"--json", "--since", "2028-02-29 23:59:59", db});
    EXPECT_EQ(leap.status, 0) << leap.err;

    // The model as the screen names it (Mfr and Name, "QJX 4015"), in every form, and --model takes it.
    const Result model = report({"--json", "--model", "QJX 4015", db});
    EXPECT_EQ(model.err, "");
    EXPECT_NE(model.out.find("\"model\": \"QJX 4015\""), std::string::npos) << model.out;
    EXPECT_NE(total_of(model).find("\"ok\": 2, \"ng\": 1"), std::string::npos) << model.out;
    // The stored form is no name of the model's: told, with the names there are.
    const Result stored = report({"--json", "--model", "QJX 1540", db});
    EXPECT_EQ(stored.status, 0);
    EXPECT_EQ(stored.err, "station-report: warning: no cycle of a model or buyer named \"QJX 1540\" (the models: QJX 4015)\n");
    // A model there is, outside the window: no warning.
    EXPECT_EQ(report({"--model", "JX", "--since", "2027-01-01", db}).err, "");

    struct Name {
        const char* stored;
        const char* screen;
    } const names[] = {{"QJX 1540", "QJX 4015"}, {"QAV 7015", "QAV 1570"}, {"QZL 0A1B", "QZL 1B0A"}, {"JX", "JX"},
                       {"QJX 15400", "QJX 15400"}};
    for (const Name& n : names) {
        EXPECT_EQ(station_report::screen_model(n.stored), n.screen);
        EXPECT_EQ(station_report::stored_model(n.screen), n.stored);
    }
}

TEST(StationReportSources, SerialShowsEveryCycleOfItOnce) {
    testing_support::ScratchDir scratch("report-serial");
    const std::string st1 = make_record(scratch.file("st1.db"), kStation1);
    const std::string st2 = make_record(scratch.file("st2.db"), kStation2);
    fs::copy_file(st1, scratch.file("st1-copy.db"));
    // KR..46: its NG (the label read, nothing written) and its OK, each once though two files hold them.
    const Result r = report({"--serial", "KR41012346", st1, scratch.file("st1-copy.db"), st2});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Serial number KR41012346: 2 cycles in 2 databases\n\n"
              "Start (local)       Verdict   Mode   Model    Station      Database\n"
              "2026-01-05 08:01:00 NG        write  QJX 4015 st1          st1.db\n"
              "    write: ..! COMM. ERROR\n"
              "2026-01-05 08:02:00 OK        write  QJX 4015 st1          st1.db\n");
    const Result both = report({"--serial", "KR41012345", "--csv", st1, st2});
    EXPECT_NE(both.out.find("\n2026-01-05 08:00:00,"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("\n2026-01-05 09:00:00,"), std::string::npos) << both.out;
    EXPECT_EQ(report({"--serial", "KR4101234", st1}).out, "Serial number KR4101234: 0 cycles in 0 databases\n");
}

TEST(StationReportSources, AReportReadsTheCoveringIndexAndASerialIsLookedUp) {
    testing_support::ScratchDir scratch("report-plan");
    const std::string db = make_record(scratch.file("st.db"), kStation1);
    sqlite3* h = open_db(db);
    for (const std::string& ddl : station_report::report_indexes(2))
        ASSERT_EQ(sqlite3_exec(h, ddl.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << ddl;
    station_report::Query all, window, model;
    window.since = "2026-01-05 08:00:00";
    window.until = "2026-01-05 09:00:00";
    model.model = "QJX 1540";
    model.buyer = "QJX 4015";
    auto plan_of = [&](const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(h);
        std::string plan;
        while (sqlite3_step(st) == SQLITE_ROW) plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3)) + std::string("\n");
        sqlite3_finalize(st);
        return plan;
    };
    for (const station_report::Query& q : {all, window, model}) {
        const std::string plan = plan_of(station_report::facts_query(2, q));
        EXPECT_NE(plan.find("USING COVERING INDEX cycles_report"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
    // One serial number: looked up in the indexes of serial texts and labels, never a scan.
    const std::string serial = plan_of(station_report::serial_query(2));
    EXPECT_NE(serial.find("USING INDEX cycles_serial_text (serial_text=?)"), std::string::npos) << serial;
    EXPECT_NE(serial.find("USING INDEX cycles_labels (labels>? AND labels<?)"), std::string::npos) << serial;
    EXPECT_EQ(serial.find("SCAN"), std::string::npos) << serial;
    sqlite3_close(h);
}

TEST(StationReportSources, ChartPeriodFollowsTheSpanAndCarriesDates) {
    testing_support::ScratchDir scratch("report-chart");
    struct Case {
        const char* first;
        const char* last;
        const char* unit;
        size_t bars;
        const char* first_bar;  // its data-period and its label
        const char* label;
    } const cases[] = {
        {"2026-01-05 08:10:00", "2026-01-06 07:59:00", "hour", 2, "2026-01-05 08", ">08h<"},
        {"2026-01-05 08:00:00", "2026-01-20 08:00:00", "day", 2, "2026-01-05", ">01-05<"},
        {"2026-01-07 08:00:00", "2026-07-20 08:00:00", "week", 2, "2026-01-05", ">01-05<"},
        {"2026-01-05 08:00:00", "2027-06-20 08:00:00", "month", 2, "2026-01", ">2026-01<"},
    };
    for (const Case& c : cases) {
        const std::string db = scratch.file(std::string(c.unit) + ".db");
        make_record(db, {{c.first, "", "OK", "A1"}, {c.last, "", "NG", "A2"}});
        const std::string svg = scratch.file(std::string(c.unit) + ".svg");
        ASSERT_EQ(report({"--svg", svg, db}).status, 0);
        const std::string s = contents(svg);
        EXPECT_NE(s.find(std::string("<title>Cycles per ") + c.unit + "</title>"), std::string::npos) << s;
        size_t bars = 0;
        for (size_t at = s.find("data-period="); at != std::string::npos; at = s.find("data-period=", at + 1)) ++bars;
        EXPECT_EQ(bars, c.bars) << c.unit;
        EXPECT_NE(s.find(std::string("data-period=\"") + c.first_bar + "\""), std::string::npos) << s;
        EXPECT_NE(s.find(c.label), std::string::npos) << s;
        // Dates under the bars (hours: the day; days and weeks: the year).
        EXPECT_NE(s.find(c.unit == std::string("hour") ? ">2026-01-05<" : c.unit == std::string("month") ? ">2026-01<" : ">2026<"),
                  std::string::npos)
            << s;
    }
    // A year of hours is a chart of weeks, tens of bars wide, not thousands.
    const std::string year = scratch.file("year.db");
    std::vector<Row> rows;
    for (int d = 0; d < 347; d += 2) {
        char t[32];
        std::snprintf(t, sizeof t, "2026-%02d-%02d 08:00:00", 1 + d / 31 % 12, 1 + d % 28);
        rows.push_back({t, "", "OK", "Y" + std::to_string(d)});
    }
    make_record(year, rows);
    const std::string svg = scratch.file("year.svg");
    ASSERT_EQ(report({"--svg", svg, year}).status, 0);
    const std::string s = contents(svg);
    const size_t w = s.find("width=\"");
    EXPECT_LE(std::stoi(s.substr(w + 7)), 2400) << s.substr(0, 300);
}

}  // namespace
