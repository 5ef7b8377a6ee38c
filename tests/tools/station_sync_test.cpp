// station-sync against a real PostgreSQL server of the test's own: every cycle of a station's
// record on the server exactly once, with every column, through the faults a factory sees (the
// server stopped or frozen mid-sync, the sync killed between its insert and its commit, the
// same rows offered twice, the station writing all along); the password kept off the command
// line; the schema made on first use.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "support/pg_server.h"
#include "support/sync_fixture.h"
#include "support/test_machine.h"

namespace {

using testing_support::Background;
using testing_support::eventually;
using testing_support::PgServer;
using testing_support::ScratchDir;
using testing_support::StationRecord;
using testing_support::WritingStation;

const std::string kSync = testing_support::program_path("station-sync");

std::vector<std::string> server_ids(const PgServer& pg) {
    std::vector<std::string> ids;
    for (const auto& r : pg.query("SELECT cycle_id FROM factory.cycles ORDER BY cycle_id")) ids.push_back(r[0]);
    return ids;
}

int server_count(const PgServer& pg) {
    try {
        return std::stoi(pg.scalar("SELECT count(*) FROM factory.cycles"));
    } catch (const std::exception&) {
        return -1;  // down, frozen, or no table yet
    }
}

// Every cycle of the station's file, each with every column as the file holds it now.
std::vector<std::string> server_dump(const PgServer& pg) {
    std::string sel;
    for (const std::string& c : testing_support::kLayout2Columns)
        sel += (sel.empty() ? "" : " || '|' || ") + ("coalesce(" + c + "::text, '<null>')");
    std::vector<std::string> rows;
    for (const auto& r : pg.query("SELECT " + sel + " FROM factory.cycles ORDER BY cycle_id")) rows.push_back(r[0]);
    return rows;
}

// Each cycle of the station's file on the server, with the same values, once.
void expect_same_rows(StationRecord& rec, const PgServer& pg) {
    const std::vector<std::string> want = rec.cycle_ids();
    EXPECT_EQ(server_ids(pg), want);
    const std::vector<std::string> there = server_dump(pg), here = rec.dump(testing_support::kLayout2Columns);
    EXPECT_EQ(there.size(), here.size());
    for (size_t i = 0; i < std::min(there.size(), here.size()); ++i)
        if (there[i] != here[i]) {
            ADD_FAILURE() << "a cycle differs on the server:\n  server " << there[i] << "\n  record " << here[i];
            break;
        }
}

std::vector<std::string> sync_args(const PgServer& pg, const std::string& record, std::vector<std::string> extra = {}) {
    extra.push_back("--password-file=" + pg.password_file());
    extra.push_back(record);
    extra.push_back(pg.conninfo());
    return extra;
}

int sync_once(const PgServer& pg, const std::string& record, std::string& out, const std::string& extra = "") {
    return testing_support::run_command(kSync + " --once " + extra + " --password-file " + pg.password_file() + " " +
                                            record + " '" + pg.conninfo() + "' 2>&1",
                                        out);
}

TEST(StationSync, ShipsEveryCycleOnceWithEveryColumnAndItsSchema) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    ScratchDir d("sync");
    StationRecord rec(d.file("station.db"), 37);
    std::string out;
    ASSERT_EQ(sync_once(pg, rec.path(), out), 0) << out;
    EXPECT_NE(out.find("shipped 37 cycles"), std::string::npos) << out;
    // Every column of the station, value for value (quotes kept).
    EXPECT_EQ(server_dump(pg), rec.dump(testing_support::kLayout2Columns));
    // The server's types: a number stays a number for the report's sums.
    EXPECT_EQ(pg.scalar("SELECT data_type FROM information_schema.columns WHERE table_schema = 'factory' AND "
                        "table_name = 'cycles' AND column_name = 'retries'"),
              "bigint");
    EXPECT_EQ(pg.scalar("SELECT sum(retries) FROM factory.cycles"), std::to_string((0 + 1 + 2) * 12 + 0));
    // The schema's version, and the indexes of the report's questions.
    EXPECT_EQ(pg.scalar("SELECT version FROM factory.schema_version"), "2");
    EXPECT_EQ(pg.scalar("SELECT count(*) FROM pg_indexes WHERE schemaname = 'factory' AND indexname IN "
                        "('cycles_utc_start', 'cycles_local_start', 'cycles_model', 'cycles_station', 'cycles_serial')"),
              "5");
    // Again: nothing new, nothing doubled; then the next cycles only.
    ASSERT_EQ(sync_once(pg, rec.path(), out), 0) << out;
    EXPECT_NE(out.find("shipped 0 cycles"), std::string::npos) << out;
    rec.add(5);
    ASSERT_EQ(sync_once(pg, rec.path(), out), 0) << out;
    EXPECT_NE(out.find("shipped 5 cycles"), std::string::npos) << out;
    expect_same_rows(rec, pg);
}

TEST(StationSync, CarriesAColumnTheStationAddsLater) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    ScratchDir d("sync");
    StationRecord rec(d.file("station.db"), 3);
    WritingStation station(rec.path(), 0, 0);
    Background sync(kSync, sync_args(pg, rec.path()), d.file("sync.log"));
    ASSERT_TRUE(eventually([&] { return server_count(pg) == 3; }, 20000)) << sync.log();
    // A later layout of the station, while the sync runs.
    rec.exec("ALTER TABLE cycles ADD COLUMN operator_badge TEXT");
    rec.add(2);
    rec.exec("UPDATE cycles SET operator_badge = 'B-' || id WHERE id > 3");
    rec.add(1);
    ASSERT_TRUE(eventually([&] { return server_count(pg) == 6; }, 20000)) << sync.log();
    EXPECT_EQ(pg.scalar("SELECT string_agg(coalesce(operator_badge, '-'), ',' ORDER BY local_start) FROM factory.cycles"),
              "-,-,-,B-4,B-5,-")
        << sync.log();
    EXPECT_EQ(sync.stop(SIGTERM), 0) << sync.log();
}

TEST(StationSync, RowCompletedAfterItsFirstCommitReachesTheServerButNoOlderState) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    ScratchDir d("sync");
    StationRecord rec(d.file("station.db"), 3);
    rec.exec("VACUUM INTO '" + d.file("before.db") + "'");
    Background sync(kSync, sync_args(pg, rec.path()), d.file("sync.log"));
    ASSERT_TRUE(eventually([&] { return server_count(pg) == 3; }, 20000)) << sync.log();
    // The station completes its last row after the sync shipped it: the jig's pulse is over,
    // the host took the frame.
    rec.exec("UPDATE cycles SET utc_end = '2027-01-05 23:59:59', pqs_delivered = 0, message = 'completed' WHERE id = 3");
    ASSERT_TRUE(eventually([&] { return pg.scalar("SELECT count(*) FROM factory.cycles WHERE message = 'completed'") == "1"; }, 20000))
        << sync.log();
    expect_same_rows(rec, pg);
    EXPECT_EQ(sync.stop(SIGTERM), 0);
    // A copy taken before, shipped afterwards, leaves the later state alone.
    std::string out;
    ASSERT_EQ(sync_once(pg, d.file("before.db"), out), 0) << out;
    expect_same_rows(rec, pg);
}

// The faults: each ends with exactly the station's cycles on the server.

TEST(StationSyncFaults, ServerStoppedMidSyncAndStartedAgain) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    ScratchDir d("sync");
    StationRecord rec(d.file("station.db"), 50);
    Background sync(kSync, sync_args(pg, rec.path()), d.file("sync.log"));
    {
        WritingStation station(rec.path(), 300, 5);
        ASSERT_TRUE(eventually([&] { return server_count(pg) >= 100; }, 20000)) << sync.log();
        ASSERT_TRUE(pg.stop());
        EXPECT_TRUE(sync.wait_for_log("trying again in", 20000)) << sync.log();
        EXPECT_NE(sync.log().find("the station goes on recording"), std::string::npos) << sync.log();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_TRUE(pg.start()) << pg.log();
        station.wait();
    }
    ASSERT_TRUE(eventually([&] { return server_count(pg) == 350; }, 60000)) << sync.log();
    EXPECT_TRUE(sync.wait_for_log("server reachable again", 1000)) << sync.log();
    expect_same_rows(rec, pg);
    EXPECT_EQ(sync.stop(SIGTERM), 0);
}

TEST(StationSyncFaults, ServerFrozenLongerThanTheTimeout) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    ScratchDir d("sync");
    StationRecord rec(d.file("station.db"), 20);
    Background sync(kSync, sync_args(pg, rec.path(), {"--timeout=1"}), d.file("sync.log"));
    ASSERT_TRUE(eventually([&] { return server_count(pg) == 20; }, 20000)) << sync.log();
    {
        WritingStation station(rec.path(), 200, 10);
        pg.freeze();
        // The sync gives its exchange up, says so, and tries again, while the server is frozen.
        const bool said = sync.wait_for_log("no answer from the server within 1 s", 15000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        pg.thaw();
        EXPECT_TRUE(said) << sync.log();
        station.wait();
    }
    ASSERT_TRUE(eventually([&] { return server_count(pg) == 220; }, 60000)) << sync.log();
    expect_same_rows(rec, pg);
    EXPECT_EQ(sync.stop(SIGTERM), 0);
}

TEST(StationSyncFaults, KilledBetweenInsertAndCommit) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    ScratchDir d("sync");
    StationRecord rec(d.file("station.db"), 10);
    std::string out;
    ASSERT_EQ(sync_once(pg, rec.path(), out), 0) << out;
    rec.add(15);
    // The test holds the record's position row, so that the sync's transaction stops after
    // its insert of the 15 cycles and before its commit; there the sync is killed.
    PGconn* holder = PQconnectdb((pg.conninfo() + " password=" + pg.password()).c_str());
    ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
    PQclear(PQexec(holder, "BEGIN"));
    PGresult* r = PQexec(holder, "SELECT last_id FROM factory.shipped FOR UPDATE");
    ASSERT_EQ(PQntuples(r), 1);
    PQclear(r);
    Background sync(kSync, sync_args(pg, rec.path(), {"--timeout=60"}), d.file("sync.log"));
    ASSERT_TRUE(eventually(
        [&] {
            return pg.scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'station-sync' AND "
                             "wait_event_type = 'Lock' AND query LIKE 'INSERT INTO factory.shipped%'") == "1";
        },
        20000))
        << sync.log();
    // Its insert into the cycles is made, not committed: it holds the table's row lock.
    EXPECT_EQ(pg.scalar("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a USING (pid) WHERE "
                        "a.application_name = 'station-sync' AND l.relation = 'factory.cycles'::regclass AND "
                        "l.mode = 'RowExclusiveLock' AND l.granted"),
              "1");
    EXPECT_EQ(sync.stop(SIGKILL), -SIGKILL);
    PQclear(PQexec(holder, "COMMIT"));
    PQfinish(holder);
    ASSERT_TRUE(eventually([&] { return pg.scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'station-sync'") == "0"; }, 20000));
    EXPECT_EQ(server_count(pg), 10);
    ASSERT_EQ(sync_once(pg, rec.path(), out), 0) << out;
    EXPECT_NE(out.find("shipped 15 cycles of"), std::string::npos) << out;
    expect_same_rows(rec, pg);
}

TEST(StationSyncFaults, SameRowsOfferedTwice) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    ScratchDir d("sync");
    StationRecord rec(d.file("station.db"), 400);
    // Two syncs of the same record at once.
    {
        Background a(kSync, sync_args(pg, rec.path()), d.file("a.log"));
        Background b(kSync, sync_args(pg, rec.path()), d.file("b.log"));
        ASSERT_TRUE(eventually([&] { return server_count(pg) == 400; }, 30000)) << a.log() << b.log();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    expect_same_rows(rec, pg);
    std::string out;
    // A copy of the record, gathered from the station, shipped as a record of its own.
    rec.add(20);
    rec.exec("VACUUM INTO '" + d.file("copy.db") + "'");
    ASSERT_EQ(sync_once(pg, d.file("copy.db"), out), 0) << out;
    EXPECT_NE(out.find("shipped 420 cycles of " + d.file("copy.db") + " (20 new on the server)"), std::string::npos) << out;
    // The position forgotten: the whole record offered again.
    pg.query("DELETE FROM factory.shipped");
    ASSERT_EQ(sync_once(pg, rec.path(), out), 0) << out;
    EXPECT_NE(out.find("shipped 420 cycles of " + rec.path() + " (0 new on the server)"), std::string::npos) << out;
    expect_same_rows(rec, pg);
}

TEST(StationSyncFaults, StationWritingWhileTheSyncRuns) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    ScratchDir d("sync");
    StationRecord rec(d.file("station.db"));
    Background sync(kSync, sync_args(pg, rec.path()), d.file("sync.log"));
    {
        // The station's own store, a cycle as fast as the file takes it (each OK row kept, then
        // completed), then at a station's pace.
        WritingStation burst(rec.path(), 900, 0);
        burst.wait();
        WritingStation steady(rec.path(), 100, 5);
        steady.wait();
    }
    ASSERT_TRUE(eventually([&] { return server_count(pg) == 1000; }, 60000)) << sync.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    expect_same_rows(rec, pg);
    EXPECT_EQ(sync.stop(SIGTERM), 0);
}

TEST(StationSync, ReplacedRecordShipsFromTheStartEachCycleOnce) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    ScratchDir d("sync");
    std::string out;
    {
        StationRecord rec(d.file("station.db"), 30);
        ASSERT_EQ(sync_once(pg, rec.path(), out), 0) << out;
    }
    std::filesystem::remove(d.file("station.db"));
    std::filesystem::remove(d.file("station.db-wal"));
    std::filesystem::remove(d.file("station.db-shm"));
    // A new file at the same path: its rows 1..12 are not the rows the position names.
    StationRecord fresh(d.file("station.db"), 12);
    ASSERT_EQ(sync_once(pg, fresh.path(), out), 0) << out;
    EXPECT_NE(out.find("does not match this record"), std::string::npos) << out;
    EXPECT_NE(out.find("shipped 12 cycles"), std::string::npos) << out;
    EXPECT_EQ(server_count(pg), 42);
}

TEST(StationSync, UnreachableServerRetriedWithGrowingPauses) {
    ScratchDir d("sync");
    StationRecord rec(d.file("station.db"), 3);
    // A loopback port nobody listens on.
    Background sync(kSync, {rec.path(), "host=127.0.0.1 port=1 dbname=factory user=station connect_timeout=1"},
                    d.file("sync.log"));
    ASSERT_TRUE(sync.wait_for_log("trying again in 4 s", 15000)) << sync.log();
    const std::string log = sync.log();
    EXPECT_NE(log.find("server unreachable"), std::string::npos) << log;
    EXPECT_LT(log.find("trying again in 1 s"), log.find("trying again in 2 s")) << log;
    EXPECT_LT(log.find("trying again in 2 s"), log.find("trying again in 4 s")) << log;
    EXPECT_EQ(sync.stop(SIGTERM), 0) << "a stop signal ends the pause at once";
    std::string out;
    EXPECT_EQ(testing_support::run_command(kSync + " --once " + rec.path() + " 'host=127.0.0.1 port=1 user=x' 2>&1", out), 1)
        << out;
    EXPECT_NE(out.find("server unreachable"), std::string::npos) << out;
}

// The password: from a file only its owner reads, or libpq's own password file; never on the
// command line. And the command line's convention.
TEST(StationSync, PasswordKeptOffTheCommandLine) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    ScratchDir d("sync");
    StationRecord rec(d.file("station.db"), 4);
    std::string out;
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"'" + pg.conninfo() + " password=" + pg.password() + "'", 2, "holds a password"},
        {"'postgresql://station:" + pg.password() + "@127.0.0.1:" + std::to_string(pg.port()) + "/factory'", 2,
         "holds a password"},
        {"--password-file " + d.file("open.pw", pg.password()) + " '" + pg.conninfo() + "'", 1, "mode 0644"},
        {"--password-file " + d.file("wrong.pw") + " '" + pg.conninfo() + "'", 1, "cannot be read"},
    };
    ::chmod(d.file("open.pw").c_str(), 0644);
    for (const Case& c : cases) {
        EXPECT_EQ(testing_support::run_command(kSync + " --once " + rec.path() + " " + c.args + " 2>&1", out), c.status)
            << c.args << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    }
    EXPECT_EQ(server_count(pg), -1) << "nothing was shipped";
    // libpq's password file, and the URL form.
    const std::string pgpass = d.file("pgpass", "127.0.0.1:" + std::to_string(pg.port()) + ":factory:station:" + pg.password() + "\n");
    ::chmod(pgpass.c_str(), 0600);
    EXPECT_EQ(testing_support::run_command("PGPASSFILE=" + pgpass + " " + kSync + " --once " + rec.path() + " '" + pg.url() + "' 2>&1", out), 0)
        << out;
    EXPECT_EQ(server_count(pg), 4);
}

TEST(StationSync, CommandLineConvention) {
    std::string out;
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"--help", 0, "usage: station-sync"},
        {"", 2, "a record and a connection string are needed"},
        {"--version", 0, "station-sync "},
        {"--once --once a.db host=x", 2, "option --once given twice"},
        {"--timeout=0 a.db host=x", 2, "--timeout 0: give a number from 1 to 3600"},
        {"--timeout a.db host=x", 2, "--timeout a.db: give a number from 1 to 3600"},
        {"--timeout --once a.db host=x", 2, "a value may not begin with --"},
        {"--frobnicate a.db host=x", 2, "unknown option --frobnicate"},
        {"a.db 'host=x nonsense'", 2, "missing \"=\""},
    };
    for (const Case& c : cases) {
        const int status = testing_support::run_command(kSync + " " + c.args + " 2>/dev/null", out);
        std::string err;
        testing_support::run_command(kSync + " " + c.args + " 2>&1 >/dev/null", err);
        EXPECT_EQ(status, c.status) << c.args;
        EXPECT_NE((c.status == 0 ? out : err).find(c.says), std::string::npos) << c.args << "\n" << out << err;
        if (c.status == 0) {
            EXPECT_EQ(err, "") << c.args;
        }
    }
}

}  // namespace
