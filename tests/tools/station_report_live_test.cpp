// station-report --serve: the live figures of the current hour and shift equal the report's own
// for the same span; the shifts; the page in a real browser (headless chromium) shows the
// endpoint's numbers and a cycle recorded at a station within its refresh time, without a
// reload; the command line.
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "station-report/live.h"
#include "station-report/report.h"
#include "support/sync_fixture.h"
#include "support/test_machine.h"

namespace {

using testing_support::Background;
using testing_support::ScratchDir;
using testing_support::StationRecord;

// The model entries of a JSON text (one a line): model name -> its counts as the report writes
// them, those after key in the line ("" the first).
std::map<std::string, std::string> model_counts(const std::string& json, const std::string& key) {
    std::map<std::string, std::string> m;
    const std::regex counts("\"ok\": \\d+, \"ng\": \\d+, \"refused\": \\d+, \"cancelled\": \\d+, \"monitors\": \\d+, "
                            "\"first_pass\": \\d+");
    std::istringstream lines(json);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find("{\"model\": \"");
        if (at == std::string::npos) continue;
        const size_t name_end = line.find('"', at + 11);
        const size_t from = key.empty() ? name_end : line.find(key, name_end);
        if (from == std::string::npos) continue;
        std::smatch found;
        const std::string rest = line.substr(from);
        if (std::regex_search(rest, found, counts)) m[line.substr(at + 11, name_end - at - 11)] = found.str();
    }
    return m;
}

std::string report_json(const std::string& since, const std::string& db) {
    const auto r = testing_support::run_tool_main(station_report::run, {"--json", "--since", since, db});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST(StationReportLive, FiguresOfTheHourAndShiftAreTheReportsForTheSameSpan) {
    ScratchDir d("live");
    StationRecord a(d.file("line1-a.db")), b(d.file("line1-b.db"));
    // Before the shift, in the shift before this hour, in this hour; two models, retests, failures.
    a.add_at("2027-01-05 13:59:59", "NG", "QJX 1540", "KR1", "before the shift");
    a.add_at("2027-01-05 14:00:00", "OK", "QJX 1540", "KR2");
    a.add_at("2027-01-05 14:10:00", "NG", "QJX 1540", "KR3", "EEPROM write-protected");
    a.add_at("2027-01-05 15:01:00", "OK", "QJX 1540", "KR3");
    a.add_at("2027-01-05 15:02:00", "OK", "ABC 1234", "KR4");
    a.add_at("2027-01-05 15:03:00", "refused", "ABC 1234", "KRX", "label refused");
    b.add_at("2027-01-05 14:30:00", "OK", "QJX 1540", "KR9");
    b.add_at("2027-01-05 15:20:00", "NG", "QJX 1540", "KR8", "<script>alert(1)</script>");
    station_report::LiveOptions o;
    o.files = {a.path(), b.path()};
    std::string json, error;
    ASSERT_TRUE(station_report::live_json(o, "2027-01-05 15:30:00", json, error)) << error;
    EXPECT_NE(json.find("\"shift\": {\"name\": \"14-22\", \"start\": \"2027-01-05 14:00:00\"}"), std::string::npos) << json;
    // Per station, the hour's and the shift's counts are the report's from the hour's and the
    // shift's start.
    for (const StationRecord* r : {&a, &b}) {
        const std::string station = std::filesystem::path(r->path()).stem().string();
        const size_t at = json.find("{\"name\": \"" + station + "\"");
        ASSERT_NE(at, std::string::npos) << json;
        const std::string part = json.substr(at, json.find("]}", at) - at);
        const auto shift_report = model_counts(report_json("2027-01-05 14:00:00", r->path()), "");
        const auto hour_report = model_counts(report_json("2027-01-05 15:00:00", r->path()), "");
        EXPECT_EQ(model_counts(part, "\"shift\": "), shift_report) << part;
        const auto hour_live = model_counts(part, "\"hour\": ");
        for (const auto& [model, counts] : hour_report) EXPECT_EQ(hour_live.at(model), counts) << model;
        EXPECT_FALSE(shift_report.empty());
    }
    // The shares: line1-a's QJX 4015 in the shift 2 OK of 3 tested, KR2 of its two monitors
    // passed first; line1-b's 1 of 2, KR9 passed first and KR8 did not.
    EXPECT_NE(json.find("\"monitors\": 2, \"first_pass\": 1, \"yield_pct\": 66.7, \"first_pass_pct\": 50.0}}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"monitors\": 2, \"first_pass\": 1, \"yield_pct\": 50.0, \"first_pass_pct\": 50.0}}"), std::string::npos) << json;
    // The last failures, newest first, with their messages as text (markup escaped); the one
    // before the chart's hours is still in them, one before the shift's start too.
    const size_t f1 = json.find("\\u003cscript>alert(1)\\u003c/script>"), f2 = json.find("label refused"),
                 f3 = json.find("EEPROM write-protected"), f4 = json.find("before the shift");
    ASSERT_NE(f1, std::string::npos) << json;
    EXPECT_LT(f1, f2);
    EXPECT_LT(f2, f3);
    EXPECT_LT(f3, f4);
    // The chart: eight hours up to this one, empty ones too.
    EXPECT_NE(json.find("{\"hour\": \"2027-01-05 08\", \"ok\": 0, \"ng\": 0, \"other\": 0, \"yield_pct\": null}"), std::string::npos);
    EXPECT_NE(json.find("{\"hour\": \"2027-01-05 15\", \"ok\": 2, \"ng\": 1, \"other\": 1, \"yield_pct\": 66.7}"), std::string::npos)
        << json;
    EXPECT_EQ(json.find("2027-01-05 07\""), std::string::npos);
}

TEST(StationReportLive, Shifts) {
    struct Case {
        const char *now, *name, *start;
    } const cases[] = {
        {"2027-01-05 05:59:59", "22-06", "2027-01-04 22:00:00"}, {"2027-01-05 06:00:00", "06-14", "2027-01-05 06:00:00"},
        {"2027-01-05 13:59:59", "06-14", "2027-01-05 06:00:00"}, {"2027-01-05 14:00:00", "14-22", "2027-01-05 14:00:00"},
        {"2027-01-05 22:00:00", "22-06", "2027-01-05 22:00:00"}, {"2027-01-01 00:30:00", "22-06", "2026-12-31 22:00:00"},
        {"2027-03-01 01:00:00", "22-06", "2027-02-28 22:00:00"},
    };
    for (const Case& c : cases) {
        std::string name, start;
        station_report::shift_of(c.now, name, start);
        EXPECT_EQ(name, c.name) << c.now;
        EXPECT_EQ(start, c.start) << c.now;
    }
}

TEST(StationReportLive, CommandLine) {
    const std::string prog = testing_support::program_path("station-report");
    struct Case {
        std::string args;
        int status;
        std::string says;
    } const cases[] = {
        {"--serve=127.0.0.1:1 --help", 0, "usage: station-report --serve"},
        {"--serve 127.0.0.1 a.db", 2, "--serve takes ADDR:PORT"},
        {"--serve=127.0.0.1:0 a.db", 2, "--serve takes ADDR:PORT"},
        {"--serve 127.0.0.1:8080", 2, "no database to serve"},
        {"--serve 127.0.0.1:8080 --refresh 2 --refresh=3 a.db", 2, "option --refresh given twice"},
        {"--serve 127.0.0.1:8080 --refresh=0 a.db", 2, "--refresh 0: give a number from 1 to 3600"},
        {"--serve=127.0.0.1:8080 --version", 0, "station-report "},
        {"--serve 127.0.0.1:8080 --json a.db", 2, "unknown option --json"},
        {"--serve 127.0.0.1:8080 /nonexistent/a.db", 1, "/nonexistent/a.db"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        const int status = testing_support::run_command(prog + " " + c.args + " 2>/dev/null", out);
        testing_support::run_command(prog + " " + c.args + " 2>&1 >/dev/null", err);
        EXPECT_EQ(status, c.status) << c.args;
        EXPECT_NE((c.status == 0 ? out : err).find(c.says), std::string::npos) << c.args << "\n" << out << err;
    }
}

std::string local_now() {
    const time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

int free_port() {
    std::string out;
    testing_support::run_command("python3 -c 'import socket; s=socket.socket(); s.bind((\"127.0.0.1\", 0)); print(s.getsockname()[1])'", out);
    return std::atoi(out.c_str());
}

TEST(StationReportLive, PageInABrowserShowsTheEndpointsNumbersAndANewCycleWithinItsRefresh) {
    ScratchDir d("live");
    StationRecord a(d.file("line1-a.db")), b(d.file("line1-b.db"));
    const std::string now = local_now();
    a.add_at(now, "OK", "QJX 1540", "KR1");
    a.add_at(now, "NG", "QJX 1540", "KR2", "EEPROM write-protected");
    a.add_at(now, "OK", "ABC 1234", "KR3");
    b.add_at(now, "NG", "QJX 1540", "KR4", "<img src=x onerror=alert(1)>");
    const int port = free_port();
    ASSERT_GT(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    Background server(testing_support::program_path("station-report"), {"--serve", address, "--refresh=2", a.path(), b.path()},
                      d.file("server.log"));
    ASSERT_TRUE(server.wait_for_log("serving the live page", 10000)) << server.log();
    Background browser("/usr/bin/python3",
                       {std::string(STATION_SOURCE_DIR) + "/tests/tools/live_page_check.py", "http://" + address + "/",
                        d.file("ready"), d.file("added"), "late cycle at the station", "2"},
                       d.file("browser.log"));
    ASSERT_TRUE(testing_support::eventually([&] { return std::filesystem::exists(d.file("ready")) || kill(browser.pid(), 0) != 0; }, 60000));
    if (!std::filesystem::exists(d.file("ready"))) {
        const int status = browser.wait();
        if (status == 77) GTEST_SKIP() << "no browser for this test: " << browser.log();
        FAIL() << "the browser's check ended early (" << status << "): " << browser.log();
    }
    a.add_at(local_now(), "NG", "ABC 1234", "KR5", "late cycle at the station");
    std::ofstream(d.file("added")) << "added\n";
    const int status = browser.wait();
    EXPECT_EQ(status, 0) << browser.log() << server.log();
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
}

}  // namespace
