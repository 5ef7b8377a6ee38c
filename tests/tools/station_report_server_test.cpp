// station-report on the factory's server: two stations' records shipped by station-sync give,
// from a postgresql:// source, the report their files give (each form, the filters, the serial
// look-up), and the live page's figures; a password in the URL is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "station-report/live.h"
#include "support/pg_server.h"
#include "support/sync_fixture.h"
#include "support/test_machine.h"

namespace {

using testing_support::PgServer;
using testing_support::ScratchDir;
using testing_support::StationRecord;

struct Line {
    ScratchDir d{"report_server"};
    StationRecord a{d.file("line1-a.db")}, b{d.file("line1-b.db")};
    std::string pgpass;
    explicit Line(const PgServer& pg) {
        a.add(40);
        b.add(25);
        // The same serial number good at both stations; a retest; failures with the same message.
        a.add_at("2027-01-05 16:00:00", "OK", "QJX 1540", "KR9999999");
        b.add_at("2027-01-05 16:05:00", "OK", "QJX 1540", "KR9999999");
        b.add_at("2027-01-05 16:06:00", "NG", "QJX 1540", "KR9999998", "EEPROM write-protected; \"quoted\", 'too'");
        b.add_at("2027-01-05 16:07:00", "OK", "QJX 1540", "KR9999998");
        pgpass = d.file("pgpass", "127.0.0.1:" + std::to_string(pg.port()) + ":factory:station:" + pg.password() + "\n");
        ::chmod(pgpass.c_str(), 0600);
        for (const StationRecord* r : {&a, &b}) sync(pg, r->path());
        // Rows completed after the sync shipped them: a good write's later facts (nothing the
        // figures count), and a failed test that the station then records as cancelled (the
        // monitor's first test is its good one after it; a failure less).
        a.exec("UPDATE cycles SET utc_end = '2027-01-05 16:00:30', pqs_delivered = 0, message = 'completed'"
               " WHERE local_start = '2027-01-05 16:00:00'");
        b.exec("UPDATE cycles SET verdict = 'cancelled', step = '', message = 'completed later', utc_end = '2027-01-05 16:06:30'"
               " WHERE local_start = '2027-01-05 16:06:00'");
        sync(pg, a.path());
        sync(pg, b.path());
        // The same rows offered again, from a copy of a station's file.
        a.exec("VACUUM INTO '" + d.file("line1-a-copy.db") + "'");
        sync(pg, d.file("line1-a-copy.db"));
    }
    static void sync(const PgServer& pg, const std::string& record) {
        std::string out;
        EXPECT_EQ(testing_support::run_command(testing_support::program_path("station-sync") + " --once --password-file " +
                                                   pg.password_file() + " " + record + " '" + pg.conninfo() + "' 2>&1",
                                               out),
                  0)
            << out;
    }
    // The report's output for args, run as the program.
    std::string report(const std::string& args, int& status) const {
        std::string out;
        status = testing_support::run_command("PGPASSFILE=" + pgpass + " " + testing_support::program_path("station-report") +
                                                  " " + args + " 2>&1",
                                              out);
        return out;
    }
};

// The report of the files as the server's would name its one source.
std::string as_from(const std::string& text, const Line& l, const std::string& url) {
    std::string t = std::regex_replace(text, std::regex(l.a.path() + "|" + l.b.path()), url);
    // The table names a file by its name and the server by its database's.
    t = std::regex_replace(t, std::regex("line1-[ab]\\.db"), "factory");
    // The header says how many databases were read: two files, one server.
    t = std::regex_replace(t, std::regex("\"databases\": \\d+"), "\"databases\": N");
    t = std::regex_replace(t, std::regex("\\d+ databases?"), "N databases");
    return t;
}

TEST(StationReportOnServer, SameReportAsTheStationsFilesInEachFormAndFilter) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    Line line(pg);
    const std::string files = line.a.path() + " " + line.b.path();
    const char* forms[] = {"--json", "--csv", "", "--json --per day", "--json --since '2027-01-05 06:10' --until '2027-01-05 16:06'",
                           "--json --model 'QJX 4015'", "--serial KR9999999", "--serial KR9999998 --json"};
    for (const char* form : forms) {
        int s1 = 0, s2 = 0;
        const std::string from_files = line.report(std::string(form) + " " + files, s1);
        const std::string from_server = line.report(std::string(form) + " '" + pg.url() + "'", s2);
        ASSERT_EQ(s1, 0) << from_files;
        ASSERT_EQ(s2, 0) << from_server;
        EXPECT_EQ(as_from(from_server, line, pg.url()), as_from(from_files, line, pg.url())) << form;
    }
    // A file and the server together: the file's cycles are the server's too, counted once.
    int s1 = 0, s2 = 0;
    const std::string mixed = line.report("--json " + line.a.path() + " '" + pg.url() + "'", s1);
    const std::string both = line.report("--json " + files, s2);
    ASSERT_EQ(s1, 0) << mixed;
    const auto total = [](const std::string& j) { return j.substr(j.find("\"total\""), j.find("\n", j.find("\"total\"")) - j.find("\"total\"")); };
    EXPECT_EQ(total(mixed), total(both)) << mixed;
    EXPECT_NE(mixed.find("\"counted_once\": 41"), std::string::npos) << mixed;
    // The figures are not empty: the fixture's failures and its serial number written twice.
    int s = 0;
    const std::string json = line.report("--json '" + pg.url() + "'", s);
    EXPECT_NE(json.find("\"serial\": \"KR9999999\""), std::string::npos) << json;
    EXPECT_NE(json.find("EEPROM write-protected"), std::string::npos) << json;
}

TEST(StationReportOnServer, SummariesMadeByTheUpgradeCountTheRowsAlreadyThere) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    Line line(pg);
    // The server as the schema's first version left it: the cycles without their summaries.
    pg.query("DROP TRIGGER cycles_added ON factory.cycles; DROP TRIGGER cycles_changed ON factory.cycles;"
             " DROP TRIGGER cycles_removed ON factory.cycles; DROP TRIGGER cycles_emptied ON factory.cycles;"
             " DROP FUNCTION factory.cycles_added(), factory.cycles_changed(), factory.cycles_removed(), factory.cycles_emptied();"
             " DROP TABLE factory.hour_counts, factory.monitor_first, factory.model_first, factory.reason_counts,"
             " factory.serial_writes; DROP INDEX factory.cycles_monitor; UPDATE factory.schema_version SET version = 1");
    Line::sync(pg, line.a.path());
    EXPECT_EQ(pg.scalar("SELECT version FROM factory.schema_version"), "2");
    int s1 = 0, s2 = 0;
    const std::string from_files = line.report("--json " + line.a.path() + " " + line.b.path(), s1);
    const std::string from_server = line.report("--json '" + pg.url() + "'", s2);
    ASSERT_EQ(s2, 0) << from_server;
    EXPECT_EQ(as_from(from_server, line, pg.url()), as_from(from_files, line, pg.url()));
    // And they follow the rows from then on: a cycle more at the other station.
    line.b.add_at("2027-01-05 17:00:00", "NG", "QJX 1540", "KR9999999", "EEPROM fault");
    Line::sync(pg, line.b.path());
    EXPECT_EQ(as_from(line.report("--json '" + pg.url() + "'", s2), line, pg.url()),
              as_from(line.report("--json " + line.a.path() + " " + line.b.path(), s1), line, pg.url()));
}

TEST(StationReportOnServer, SummariesFollowCyclesRemovedOnTheServer) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    Line line(pg);
    // A later test of the monitor written twice, and a model's third cycle of another buyer.
    line.b.add_at("2027-01-05 18:00:00", "NG", "QJX 1540", "KR9999999", "EEPROM fault");
    line.b.exec("UPDATE cycles SET buyer = 'Buyer B', utc_end = '2027-01-05 16:06:40' WHERE local_start = '2027-01-05 16:06:00'");
    Line::sync(pg, line.b.path());
    // The factory prunes cycles: the model's first two (so its first is of the other buyer),
    // both good writes of that monitor (so its first test is the failed one, hours later), and
    // monitors' every test. The files without them report the same.
    const std::string which = " WHERE local_start IN ('2027-01-05 06:00:00', '2027-01-05 06:00:03', '2027-01-05 16:00:00',"
                              " '2027-01-05 16:05:00')";
    pg.query("DELETE FROM factory.cycles" + which);
    line.a.exec("DELETE FROM cycles" + which);
    line.b.exec("DELETE FROM cycles" + which);
    int s1 = 0, s2 = 0;
    const std::string from_files = line.report("--json " + line.a.path() + " " + line.b.path(), s1);
    const std::string from_server = line.report("--json '" + pg.url() + "'", s2);
    ASSERT_EQ(s2, 0) << from_server;
    EXPECT_EQ(as_from(from_server, line, pg.url()), as_from(from_files, line, pg.url()));
    EXPECT_NE(from_server.find("\"buyer\": \"Buyer B\""), std::string::npos) << from_server;
    EXPECT_NE(from_server.find("{\"period\": \"2027-01-05 18\", \"ok\": 0, \"ng\": 1, \"refused\": 0, \"cancelled\": 0,"
                               " \"monitors\": 1, \"first_pass\": 0}"),
              std::string::npos)
        << from_server;
}

TEST(StationReportOnServer, LiveFiguresFromTheServer) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    Line line(pg);
    station_report::LiveOptions files, server;
    files.files = {line.a.path(), line.b.path()};
    server.files = {pg.url()};
    setenv("PGPASSFILE", line.pgpass.c_str(), 1);
    std::string from_files, from_server, error;
    ASSERT_TRUE(station_report::live_json(files, "2027-01-05 16:30:00", from_files, error)) << error;
    ASSERT_TRUE(station_report::live_json(server, "2027-01-05 16:30:00", from_server, error)) << error;
    unsetenv("PGPASSFILE");
    // The server is one source: its cycles of both stations under one name; the chart and the
    // failures are the same.
    auto after = [](const std::string& t, const char* key) { return t.substr(t.find(key)); };
    EXPECT_EQ(after(from_server, "\"failures\""), std::regex_replace(after(from_files, "\"failures\""), std::regex("line1-[ab]"), "factory"));
}

TEST(StationReportOnServer, PasswordInTheUrlIsRefused) {
    std::string out;
    const int status = testing_support::run_command(
        testing_support::program_path("station-report") + " 'postgresql://station:secret@127.0.0.1:1/factory' 2>&1", out);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("holds a password"), std::string::npos) << out;
}

}  // namespace
