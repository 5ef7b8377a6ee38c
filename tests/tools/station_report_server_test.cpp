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
        for (const StationRecord* r : {&a, &b}) {
            std::string out;
            EXPECT_EQ(testing_support::run_command(testing_support::program_path("station-sync") + " --once --password-file " +
                                                       pg.password_file() + " " + r->path() + " '" + pg.conninfo() + "' 2>&1",
                                                   out),
                      0)
                << out;
        }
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
