// The production record's file itself: layout 2 and the upgrade of a layout-1 file, files that
// are not a station's record, a file locked by another program, moved or deleted under the
// station, and a copy of the file taken between cycles.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <chrono>
#include <set>

#include "platform/sqlite/record_store.h"
#include "station-report/sqlite/sqlite_source.h"
#include "support/test_machine.h"

namespace fs = std::filesystem;

namespace {

// 32 lower-case hex digits, as a cycle id is.
bool is_cycle_id(const std::string& id) {
    // The length test alone turns away an empty id, and an upper-case digit or a dash fails the
    // second test.
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The store upgrades a layout-1 file where it lies, so each test copies this fixture into its
// scratch folder and opens the copy only.
const fs::path kLayout1 = fs::path(STATION_SOURCE_DIR) / "tests/fixtures/record/layout1.db";

// Reads in binary so two results can be compared byte for byte. A file that cannot be opened
// yields an empty string.
std::string bytes_of(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A value-returning helper cannot use ASSERT, so a failed read is only noted here and the caller's
// own check of the row count stops the test.
std::vector<platform::StoredCycle> rows_of(const std::string& db) {
    std::vector<platform::StoredCycle> rows;
    std::string error;
    EXPECT_TRUE(platform::read_record(db, rows, error)) << error;
    return rows;
}

// One SQL connection of a test: answers of single-value queries, statements run.
struct Sql {
    sqlite3* db = nullptr;
    explicit Sql(const std::string& path) { sqlite3_open(path.c_str(), &db); }
    // Closing also rolls back a transaction still open on this connection, so leaving a scope is
    // enough to release its lock. A null handle is a harmless no-op.
    ~Sql() { sqlite3_close_v2(db); }
    // Runs several statements separated by semicolons and stops at the first that fails.
    bool exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Gives the first column of the first row. "(none)" means that the query failed or had no row,
    // while an SQL NULL comes back as an empty string.
    std::string text(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::string v = "(none)";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            // SQLite owns the text and frees it with the statement, so it is copied into v before
            // the finalize below.
            v = t ? reinterpret_cast<const char*>(t) : "";
        }
        sqlite3_finalize(st);
        return v;
    }
};

// A whole cycle told to the store as the station tells it.
bool one_cycle(platform::RecordStore& store, const std::string& label, platform::Verdict v = platform::Verdict::Ok) {
    // The calls follow the order of a real cycle: start, label, write, read-back, verdict. The
    // times are fixed and agree with the offset (08:15 local less 07:15 UTC is 60 minutes), so
    // rows of different calls differ in label and cycle id. The result is that of verdict(), which
    // is also true for a row that is only held in memory because the file is locked.
    platform::CycleStart c;
    c.local_start = "2026-01-05 08:15:00";
    c.utc_start = "2026-01-05 07:15:00";
    c.utc_offset_min = 60;
    c.station = "line3-st2";
    c.program = "stamper";
    c.release = "4.45.11";
    c.build_id = "abc123";
    c.mode = "write";
    c.model = "QJX 1540";
    store.cycle_started(c);
    store.label(label);
    platform::CycleWritten w;
    w.serial_hex = "01020304";
    w.descriptor = label;
    w.production_date = "2004-W09";
    w.edid_hex = "00FFFFFFFFFFFF00";
    store.written(w);
    // The same bytes as were written: the read-back of a good monitor.
    store.read_back(w.edid_hex);
    platform::CycleEnd e;
    e.local_end = "2026-01-05 08:15:03";
    e.utc_end = "2026-01-05 07:15:03";
    e.verdict = v;
    e.cycle_s = 2.25;
    e.retries = 2;
    e.bus_speed = 3;
    e.box_label = "1S" + label;
    return store.verdict(e);
}

TEST(RecordLayout, AFileOfLayout1IsUpgradedInPlaceKeepingEveryRow) {
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("station.db");
    fs::copy_file(kLayout1, db);
    const auto before = rows_of(db);
    // The fixture's three rows fix the counts used below: three old rows plus the one added after
    // the upgrade make four.
    ASSERT_EQ(before.size(), 3u);
    {
        auto store = platform::RecordStore::open(db);
        ASSERT_EQ(store->trouble(), "");
        EXPECT_TRUE(one_cycle(*store, "KR41012347"));
    }
    // Opened only after the block above has closed the store, so the checks see what was left in
    // the file.
    Sql sql(db);
    EXPECT_EQ(sql.text("PRAGMA user_version"), "2");
    const auto after = rows_of(db);
    ASSERT_EQ(after.size(), 4u);
    std::set<std::string> ids;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i].labels, before[i].labels);
        EXPECT_EQ(after[i].verdict, before[i].verdict);
        EXPECT_EQ(after[i].edid_written, before[i].edid_written);
        EXPECT_EQ(after[i].local_start, before[i].local_start);
        // The file was made in New York in January: local time five hours behind UTC.
        EXPECT_EQ(after[i].utc_offset_min, -300);
        EXPECT_TRUE(is_cycle_id(after[i].cycle_id)) << after[i].cycle_id;
        // The set drops duplicates, so a size of 3 after the loop proves that no two old rows
        // share an id.
        ids.insert(after[i].cycle_id);
        EXPECT_EQ(after[i].build_id, "") << "layout 1 did not keep it";
    }
    EXPECT_EQ(ids.size(), 3u) << "each row an id of its own";
    // The inner query puts the ids in order before they are joined. The old rows stay 1 to 3 and
    // the new cycle continues with 4 instead of reusing a number.
    EXPECT_EQ(sql.text("SELECT group_concat(id) FROM (SELECT id FROM cycles ORDER BY id)"), "1,2,3,4") << "the rows keep their numbers";
    EXPECT_EQ(after[3].labels, "KR41012347");
    std::string error;
    EXPECT_TRUE(platform::record_intact(db, error)) << error;
}

// A copy of a layout-1 file taken before its station upgraded it, reported beside the upgraded
// file: the upgrade gives each old row the id the report knows it by, so its cycles count once.
TEST(RecordLayout, ACopyTakenBeforeTheUpgradeAddsNoCycleBesideTheUpgradedFile) {
    testing_support::ScratchDir s("record_layout");
    const std::string old_copy = s.file("copy.db"), live = s.file("station.db");
    fs::copy_file(kLayout1, old_copy);
    fs::copy_file(kLayout1, live);
    {
        // No cycle is told here: opening the store is by itself enough to upgrade the file.
        auto store = platform::RecordStore::open(live);
        ASSERT_EQ(store->trouble(), "");
    }
    // The two versions must really differ, or equal totals below would say nothing about the
    // upgrade.
    ASSERT_EQ(Sql(live).text("PRAGMA user_version"), "2");
    ASSERT_EQ(Sql(old_copy).text("PRAGMA user_version"), "1");
    std::string one, both;
    ASSERT_EQ(testing_support::run_command(testing_support::program_path("station-report") + " --json " + live, one), 0)
        << one;
    ASSERT_EQ(testing_support::run_command(
                  testing_support::program_path("station-report") + " --json " + live + " " + old_copy, both),
              0)
        << both;
    // Cuts the report's text from the "total" key to the next closing brace, so totals are
    // compared as text without parsing the JSON. A report without the key gives "none".
    const auto total = [](const std::string& json) {
        const size_t at = json.find("\"total\"");
        return at == std::string::npos ? std::string("none") : json.substr(at, json.find('}', at) - at);
    };
    // Without this check, two reports that both lack a total would compare as equal.
    EXPECT_NE(total(one), "none") << one;
    EXPECT_EQ(total(both), total(one)) << both;
}

TEST(RecordLayout, AnUpgradedFileHasTheLayoutOfANewOne) {
    testing_support::ScratchDir s("record_layout");
    const std::string upgraded = s.file("upgraded.db"), fresh = s.file("fresh.db");
    fs::copy_file(kLayout1, upgraded);
    // A report that could write the file has added its indexes of layout 1 meanwhile.
    {
        // A separate connection plays the report and is closed before the store opens the file for
        // its upgrade.
        Sql reader(upgraded);
        for (const std::string& ddl : station_report::report_indexes(1)) ASSERT_TRUE(reader.exec(ddl)) << ddl;
    }
    {
        auto store = platform::RecordStore::open(upgraded);
        EXPECT_EQ(store->trouble(), "");
    }
    // The returned store is dropped at once; creating the file with its tables is all that is
    // wanted of it.
    platform::RecordStore::open(fresh);
    // Indexes that SQLite makes for a UNIQUE column have a NULL sql. Joining with NULL gives NULL,
    // which group_concat leaves out, so without ifnull those indexes would vanish from the
    // comparison. Sorting by name makes the order of creation irrelevant.
    const std::string schema = "SELECT group_concat(type || ' ' || name || ' ' || ifnull(sql, ''), '; ') FROM "
                               "(SELECT * FROM sqlite_master ORDER BY name)";
    const std::string a = Sql(upgraded).text(schema), b = Sql(fresh).text(schema);
    EXPECT_EQ(a, b);
    // Also shows that the query really answered, since two failed queries would both give "(none)"
    // and compare equal. As a equals b, this check and the next hold for the upgraded file too.
    EXPECT_NE(b.find("cycle_id TEXT NOT NULL UNIQUE"), std::string::npos) << b;
    EXPECT_EQ(b.find("cycles_layout1"), std::string::npos) << b;
}

// A reader's own indexes and the library's statistics tables belong to a station's record too.
TEST(RecordLayout, AReadersIndexesAndStatisticsLeaveItAStationsRecord) {
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("station.db");
    {
        auto store = platform::RecordStore::open(db);
        ASSERT_TRUE(one_cycle(*store, "KR41012345"));
    }
    ASSERT_TRUE(Sql(db).exec("CREATE INDEX cycles_by_station ON cycles (station); ANALYZE"));
    // The file is judged anew at each opening, so the store is opened again now that the index and
    // the statistics are there.
    auto store = platform::RecordStore::open(db);
    EXPECT_EQ(store->trouble(), "");
    EXPECT_TRUE(one_cycle(*store, "KR41012346"));
    EXPECT_EQ(rows_of(db).size(), 2u);
}

TEST(RecordLayout, EveryColumnOfACycleIsKept) {
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("station.db");
    {
        auto store = platform::RecordStore::open(db);
        ASSERT_TRUE(one_cycle(*store, "KR41012345"));
        ASSERT_TRUE(one_cycle(*store, "KR41012346"));
    }
    const auto rows = rows_of(db);
    ASSERT_EQ(rows.size(), 2u);
    const platform::StoredCycle& r = rows[0];
    EXPECT_EQ(r.station, "line3-st2");
    EXPECT_EQ(r.build_id, "abc123");
    EXPECT_EQ(r.utc_offset_min, 60);
    EXPECT_EQ(r.production_date, "2004-W09");
    EXPECT_EQ(r.box_label, "1SKR41012345");
    EXPECT_EQ(r.retries, 2);
    EXPECT_EQ(r.bus_speed, 3);
    EXPECT_DOUBLE_EQ(r.cycle_s, 2.25);
    // Both cycles carry the same times and station, so the id cannot be a function of those alone.
    EXPECT_NE(rows[0].cycle_id, rows[1].cycle_id);
}

TEST(RecordLayout, TheOkRowKeptBeforeThePulseIsCompletedByTheCyclesEnd) {
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("station.db");
    auto store = platform::RecordStore::open(db);
    ASSERT_TRUE(one_cycle(*store, "KR41012345"));
    ASSERT_EQ(rows_of(db).size(), 1u) << "kept at the verdict";
    platform::CycleEnd later;
    later.verdict = platform::Verdict::Ok;
    later.pqs_delivered = true;
    later.cycle_s = 2.31;
    // No cycle_started() comes between the two verdicts, which is what makes the second one update
    // the row. The fields left unset in it, such as the label, must not wipe what the row already
    // holds.
    ASSERT_TRUE(store->verdict(later));
    const auto rows = rows_of(db);
    ASSERT_EQ(rows.size(), 1u) << "the same cycle's row, not a second one";
    EXPECT_TRUE(rows[0].pqs_delivered);
    EXPECT_DOUBLE_EQ(rows[0].cycle_s, 2.31);
    EXPECT_EQ(rows[0].labels, "KR41012345");
}

struct Foreign {
    const char* name;
    const char* sql;      // what another program made of the file (nullptr: text that is no database)
    const char* told;     // part of the reason given
};

// The cases range from plainly foreign to nearly right. One has a table named cycles and version
// 1, yet other columns, so neither name nor version is enough. Another has no table at all but
// version 7, above the current layout 2, and is taken for the file of a newer station.
const Foreign kForeign[] = {
    {"OtherTables", "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO customers VALUES (1, 'x')",
     "not a station record (it holds customers)"},
    {"CyclesOfAnotherLayout", "CREATE TABLE cycles (id INTEGER PRIMARY KEY, started TEXT); PRAGMA user_version=1",
     "its table cycles has another layout"},
    {"OurTableBesideAnother",
     "CREATE TABLE cycles (id INTEGER PRIMARY KEY, started TEXT); CREATE TABLE notes (t TEXT)", "it holds notes"},
    {"AVersionButNoTable", "PRAGMA user_version=7", "newer station"},
    {"NotADatabase", nullptr, "not a database"},
};

void PrintTo(const Foreign& f, std::ostream* os) { *os << f.name; }

class RecordForeign : public testing::TestWithParam<Foreign> {};

TEST_P(RecordForeign, IsRefusedAtStartUpAndLeftUntouched) {
    const Foreign& f = GetParam();
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("foreign.db");
    if (f.sql) {
        Sql other(db);
        ASSERT_TRUE(other.exec(f.sql));
    } else {
        s.file("foreign.db", "name,serial\nA,1\n");
    }
    // Taken after the other program's connection has closed, so its own last writes are not
    // mistaken for the store's.
    const std::string before = bytes_of(db);
    auto store = platform::RecordStore::open(db);
    EXPECT_NE(store->trouble().find(f.told), std::string::npos) << store->trouble();
    EXPECT_FALSE(one_cycle(*store, "KR41012345")) << "no row goes into it";
    // The store is closed before the comparison, so that anything it might write on closing would
    // be caught as well.
    store.reset();
    EXPECT_EQ(bytes_of(db), before) << "the file is as it was";
    EXPECT_FALSE(fs::exists(db + "-wal"));
    if (f.sql) {
        // Write-ahead logging is recorded in the database file itself, so "delete" shows that the
        // store did not switch the file over before refusing it.
        EXPECT_EQ(Sql(db).text("PRAGMA journal_mode"), "delete");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RecordForeign, testing::ValuesIn(kForeign),
                         [](const testing::TestParamInfo<Foreign>& i) { return std::string(i.param.name); });

TEST(RecordStoreBusy, ALockedFileHoldsTheRowsInMemoryTellsOnceAndWritesThemWhenFree) {
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("station.db");
    auto store = platform::RecordStore::open(db);
    ASSERT_TRUE(one_cycle(*store, "KR41012345"));
    Sql other(db);
    // IMMEDIATE takes the write lock at once, without waiting for a first write. Other connections
    // can still read.
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));  // another program's write transaction
    EXPECT_TRUE(one_cycle(*store, "KR41012346")) << "held, not lost";
    EXPECT_EQ(store->held(), 1u);
    EXPECT_NE(store->take_notice().find("locked by another program"), std::string::npos);
    EXPECT_TRUE(one_cycle(*store, "KR41012347"));
    EXPECT_EQ(store->held(), 2u);
    // take_notice() hands the message over and clears it, and the second held row raises no new
    // one.
    EXPECT_EQ(store->take_notice(), "") << "told once";
    ASSERT_TRUE(other.exec("COMMIT"));
    // The first cycle after the lock is gone also writes what was held: one row from before the
    // lock, two held and this one make four.
    EXPECT_TRUE(one_cycle(*store, "KR41012348"));
    EXPECT_EQ(store->held(), 0u);
    const auto rows = rows_of(db);
    ASSERT_EQ(rows.size(), 4u);
    // The labels end in 5 to 8 in the order of the cycles, so the held rows went in ahead of the
    // newest.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i].labels, "KR4101234" + std::to_string(5 + i)) << "in their order";
}

TEST(RecordStoreBusy, HeldRowsAreWrittenAtTheProgramsEnd) {
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("station.db");
    auto store = platform::RecordStore::open(db);
    {
        Sql other(db);
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
        EXPECT_TRUE(one_cycle(*store, "KR41012345"));
        EXPECT_EQ(store->held(), 1u);
    }  // the other program lets go before the end
    // No further cycle comes to carry the held row along, so finish() has to write it.
    EXPECT_TRUE(store->finish().empty());
    EXPECT_EQ(rows_of(db).size(), 1u);
}

TEST(RecordStoreBusy, ALockAtStartUpIsWaitedOutAtTheFirstCycle) {
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("station.db");
    Sql other(db);
    // Creating and dropping a table leaves a real database without tables. EXCLUSIVE then shuts
    // out readers too, so the store cannot even look at what the file holds when it opens.
    ASSERT_TRUE(other.exec("CREATE TABLE IF NOT EXISTS x (a); DROP TABLE x; BEGIN EXCLUSIVE"));
    auto store = platform::RecordStore::open(db);
    EXPECT_NE(store->trouble().find("locked"), std::string::npos) << store->trouble();
    ASSERT_TRUE(other.exec("COMMIT"));
    // The same store object tries the file again at its next cycle; it need not be reopened.
    EXPECT_TRUE(one_cycle(*store, "KR41012345"));
    EXPECT_EQ(rows_of(db).size(), 1u);
}

struct GoneCase {
    const char* name;
    bool rename;  // else deleted
};
void PrintTo(const GoneCase& g, std::ostream* os) { *os << g.name; }
class RecordFileGone : public testing::TestWithParam<GoneCase> {};

TEST_P(RecordFileGone, IsStartedAgainWhereItBelongsAndTold) {
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("station.db");
    auto store = platform::RecordStore::open(db);
    ASSERT_TRUE(one_cycle(*store, "KR41012345"));
    // The log and its index go with the database, as SQLite pairs them by name: renamed together,
    // moved.db still finds its own moved.db-wal. Either may be absent, hence the check.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (!fs::exists(db + suffix)) continue;
        if (GetParam().rename) fs::rename(db + suffix, s.file(std::string("moved.db") + suffix));
        else fs::remove(db + suffix);
    }
    // The store's open handle still reaches the old file after a rename or a delete, so writing on
    // without a look at the path would put this row where nobody finds it.
    ASSERT_TRUE(one_cycle(*store, "KR41012346"));
    EXPECT_NE(store->take_notice().find("was moved or deleted"), std::string::npos);
    const auto rows = rows_of(db);
    // One row, not two: the new file starts empty and the earlier cycle stays with the old one.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].labels, "KR41012346");
    if (GetParam().rename) {
        EXPECT_EQ(rows_of(s.file("moved.db")).size(), 1u) << "the moved file keeps its rows";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, RecordFileGone, testing::Values(GoneCase{"Deleted", false}, GoneCase{"Renamed", true}),
                         [](const testing::TestParamInfo<GoneCase>& i) { return std::string(i.param.name); });

TEST(RecordCopy, TheFileAloneCopiedBetweenCyclesHoldsEveryCycle) {
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("station.db");
    auto store = platform::RecordStore::open(db);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(one_cycle(*store, "KR4101234" + std::to_string(i)));
    // The station still runs (its connection open, its log in place): the file is copied alone.
    const std::string copy = s.file("copy.db");
    // Rows that were still only in the write-ahead log would be missing from this copy, so the
    // test holds only if each cycle has reached the main file by now.
    fs::copy_file(db, copy);
    EXPECT_EQ(rows_of(copy).size(), 5u);
}

// A station killed (SIGKILL) at random moments while it commits cycles and checkpoints the
// log: every time, the file is intact and holds every cycle whose verdict() had returned.
TEST(RecordKill, KilledWhileCommittingOrCheckpointingTheFileHoldsEveryKeptCycle) {
    testing_support::ScratchDir s("record_layout");
    const std::string db = s.file("station.db");
    // A fixed seed gives the same series of delays on every run, though where in a commit each
    // kill falls still depends on the machine.
    std::mt19937 random(12345);
    size_t kept_before = 0;
    for (int round = 0; round < 12; ++round) {
        int pipe_fd[2];
        ASSERT_EQ(pipe(pipe_fd), 0);
        // Output still buffered at the fork would be copied into the child and could be printed
        // twice.
        std::fflush(stdout);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipe_fd[0]);
            // Opened in the child, after the fork, because an SQLite connection must not be
            // carried across one.
            auto store = platform::RecordStore::open(db);
            for (int i = 0;; ++i) {
                // The label tells the round and the cycle apart: round 3, cycle 17 gives KR300017.
                // The child leaves by _exit so that it never runs the test framework's own ending.
                if (!one_cycle(*store, "KR" + std::to_string(round * 100000 + i))) _exit(3);
                const char one = 'k';
                if (write(pipe_fd[1], &one, 1) != 1) _exit(4);  // this cycle's verdict() returned
            }
        }
        // While the parent holds a write end of its own, the read loop below would never see the
        // end of the pipe.
        close(pipe_fd[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 150));
        kill(pid, SIGKILL);
        int status = 0;
        // Waiting here makes sure that the writer is gone, and its file locks with it, before the
        // database is examined.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << WEXITSTATUS(status);
        // Bytes already in the pipe outlive the writer, so the confirmed cycles can be counted
        // after the kill.
        size_t confirmed = 0;
        char buf[256];
        ssize_t n;
        while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0) confirmed += static_cast<size_t>(n);
        close(pipe_fd[0]);
        std::string error;
        ASSERT_TRUE(platform::record_intact(db, error)) << "round " << round << ": " << error;
        const size_t kept = rows_of(db).size();
        // At least, not exactly: the kill may fall after a commit but before its byte. With 40
        // rows from earlier rounds and 10 bytes read, 51 rows are as right as 50. The same file
        // serves all rounds, so older rows must survive later kills too.
        EXPECT_GE(kept, kept_before + confirmed) << "round " << round;
        kept_before = kept;
    }
    // More rows than rounds shows that the writers really got to commit cycles; with none kept,
    // the checks above would pass without testing anything.
    EXPECT_GT(kept_before, 12u);
}

}  // namespace
