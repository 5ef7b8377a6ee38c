// station-report on a fixture of two stations' databases, each built by real bench cycles:
// the yield per model and per hour or day, first-pass yield, the failures, the serial number
// that went out twice, the filters, the CSV and JSON forms, the 80-column table, and an SVG chart
// that an XML library reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sqlite/record_store.h"
#include "station-report/report.h"
#include "station-report/sqlite/sqlite_source.h"
#include "support/test_machine.h"

namespace fs = std::filesystem;
using testing_support::program_path;
using testing_support::run_command;

namespace {

// Simulated station runs write SQLite records, and the tests question those records by three
// routes. figures_of calls the library and compares struct fields, report calls the tool's entry
// function and compares its status, stdout and stderr, and run_command hands files to outside
// programs. The tests on the two stations share one fixture, made at its first use and then kept,
// directory included. Their expected numbers follow from the two scripts below, so a changed
// script line changes figures in many tests. The tests on time limits and on unlabelled cycles
// record databases of their own.
const fs::path kExamples = fs::path(STATION_SOURCE_DIR) / "examples";

// Station A (the production station, 08:15): KR..45 OK; a label of another form refused; KR..46
// NG on a monitor that takes no writes, then OK on the next try; KR..47 OK.
const char kStationA[] =
    "key F3\nwait 50\ntype KR41012345\nenter\nwait 4000\n"
    "type KRX1012345\nenter\nwait 3000\njig reset\nwait 1000\n"
    "monitor new\nmonitor fault wp\ntype KR41012346\nenter\nwait 4000\njig reset\nwait 2000\nmonitor fault none\n"
    "type KR41012346\nenter\nwait 4000\n"
    "type KR41012347\nenter\nwait 4000\njig expect ok 3\njig expect ng 2\n";
// Station B (release 4.40, 09:30): KR..45 again, OK (the serial number goes out twice); KR..46 NG;
// KR..48 out of sequence, its question left open when the run ends (cancelled).
const char kStationB[] =
    "type 1\nwait 200\nkey F3\nwait 50\ntype KR41012345\nenter\nwait 4000\n"
    "monitor new\nmonitor fault wp\ntype KR41012346\nenter\nwait 4000\nenter\nwait 2000\nmonitor fault none\n"
    "type KR41012348\nenter\nwait 1000\nexpect out of sequence\n";

// scratch must stay declared before dir: members are initialised in declaration order, and dir is
// a reference into scratch. For the same reason a copied Fixture would still refer to the
// directory of the object it was copied from.
struct Fixture {
    testing_support::ScratchDir scratch{"report"};
    const fs::path& dir = scratch.dir;
    std::string a, b;
    Fixture() {
        a = (dir / "line1-a.db").string();
        b = (dir / "line1-b.db").string();
        // The clocks put the stations in two different hours of one day, with A before B. That
        // order decides the first-pass figures: KR..46 is first tested at A, where it fails, so
        // its NG at B opens no new monitor.
        run("stamper", "20260105081500", kStationA, a);
        run("stamp440", "20260105093000", kStationB, b);
    }
    // The script file is named after the program, so the two runs do not overwrite each other's
    // script. In the redirection the order matters: stderr first goes where the output is
    // captured, and only then is stdout discarded. The other way round, both would be lost and a
    // failure would print no reason.
    void run(const char* program, const char* clock, const char* script, const std::string& db) const {
        const fs::path s = dir / (std::string(program) + ".txt");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the program reads it.
        std::ofstream(s) << script;
        std::string out;
        const int status = run_command("cd " + dir.string() + " && " + program_path(program) + " --sim=load=" +
                                           (kExamples / "jx.hex").string() + ",date=20040301,clock=" + clock +
                                           " --record " + db + " --script " + s.string() + " W 2>&1 >/dev/null",
                                       out);
        // The script's own expect lines are checked through this status. EXPECT lets the
        // construction go on after a failure, so the second station is recorded even if the first
        // run went wrong.
        EXPECT_EQ(status, 0) << program << " (every script line held)\n" << out;
    }
};

// A function-local static is built on the first call, inside a running test, so a failed station
// run is reported under the test that happened to come first. The later tests reuse the same
// directory, and files they add to it need names that do not collide.
const Fixture& fixture() {
    static Fixture f;
    return f;
}

using Result = testing_support::ToolResult;

Result report(const std::vector<std::string>& args) { return testing_support::run_tool_main(station_report::run, args); }

// Opens each file, then merges them into one set of figures. owned keeps the sources alive while
// figures works through the raw pointers in sources, so it has to outlive that call.
station_report::Figures figures_of(const std::vector<std::string>& files, station_report::Options o = {}) {
    std::vector<std::unique_ptr<station_report::Source>> owned;
    std::vector<station_report::Source*> sources;
    std::string error;
    for (const std::string& f : files) {
        owned.push_back(station_report::open_sqlite_source(f, error));
        EXPECT_TRUE(owned.back()) << error;
        // A file that did not open has already failed the test. Leaving it out keeps a null
        // pointer from reaching figures.
        if (owned.back()) sources.push_back(owned.back().get());
    }
    station_report::Figures figures;
    EXPECT_TRUE(station_report::figures(sources, o, figures, error)) << error;
    return figures;
}

// The numbers come in the order of the CSV columns: ok, ng, refused, cancelled, monitors,
// first_pass. what names the row in a failure message, since a failure points at this helper and
// not at its caller.
void expect_count(const station_report::Count& c, int ok, int ng, int refused, int cancelled, int monitors, int first_pass,
                  const std::string& what) {
    EXPECT_EQ(c.ok, ok) << what;
    EXPECT_EQ(c.ng, ng) << what;
    EXPECT_EQ(c.refused, refused) << what;
    EXPECT_EQ(c.cancelled, cancelled) << what;
    EXPECT_EQ(c.monitors, monitors) << what;
    EXPECT_EQ(c.first_pass, first_pass) << what;
}

TEST(StationReport, FiguresOfTwoStationsMerged) {
    const Fixture& x = fixture();
    const station_report::Figures f = figures_of({x.a, x.b});
    EXPECT_EQ(f.databases, 2u);
    // Station A gives 3 OK, 1 NG and 1 refused, station B 1 OK, 1 NG and 1 cancelled: together 4,
    // 2, 1, 1. The three monitors are KR..45, KR..46 and KR..47. The refused label and the
    // cancelled KR..48 count as cycles but not as monitors.
    ASSERT_EQ(f.models.size(), 1u);
    EXPECT_EQ(f.models[0].first, "QJX 4015");
    // Monitors by label: KR..45 and KR..47 passed at their first test, KR..46 did not.
    expect_count(f.models[0].second, 4, 2, 1, 1, 3, 2, "the model");
    expect_count(f.total, 4, 2, 1, 1, 3, 2, "all");
    // Cycles count in the hour they ran, a monitor only in the hour of its first test. So 09:00
    // has three cycles and no monitor.
    ASSERT_EQ(f.periods.size(), 2u);
    EXPECT_EQ(f.periods[0].first, "2026-01-05 08");
    expect_count(f.periods[0].second, 3, 1, 1, 0, 3, 2, "08:00");
    EXPECT_EQ(f.periods[1].first, "2026-01-05 09");
    expect_count(f.periods[1].second, 1, 1, 0, 1, 0, 0, "09:00: both monitors were first tested at 08:00");

    // Failures are grouped by step and message. The write error of KR..46 happened once at each
    // station and makes one entry of 2, the refused label another of 1. The cancelled cycle adds
    // no entry.
    ASSERT_EQ(f.reasons.size(), 2u);
    EXPECT_EQ(f.reasons[0].count, 2);
    EXPECT_EQ(f.reasons[0].step, "write");
    EXPECT_EQ(f.reasons[0].message, "..! COMM. ERROR: Write to EEPROM in Analog..!");
    EXPECT_EQ(f.reasons[1].count, 1);
    EXPECT_EQ(f.reasons[1].step, "label");

    // Only OK cycles make a duplicate. KR..46 was tested at both stations too, but passed just
    // once, on A's second try, so it is not listed.
    ASSERT_EQ(f.duplicates.size(), 1u);
    EXPECT_EQ(f.duplicates[0].serial, "KR41012345");
    ASSERT_EQ(f.duplicates[0].cycles.size(), 2u);
    EXPECT_EQ(f.duplicates[0].cycles[0].source, x.a);
    EXPECT_EQ(f.duplicates[0].cycles[1].source, x.b);

    // One station alone went out once with each serial number.
    EXPECT_TRUE(figures_of({x.a}).duplicates.empty());

    // A copy of station A's file beside it adds no cycle, no monitor and no duplicate.
    const std::string copy = (x.dir / "line1-a-copy.db").string();
    // overwrite_existing matters when the tests are repeated in one process: the fixture's
    // directory is still there, and with it the copy from the round before.
    fs::copy_file(x.a, copy, fs::copy_options::overwrite_existing);
    const station_report::Figures with_copy = figures_of({x.a, copy, x.b});
    // databases counts the files given, so the copy counts here. counted_once is the number of
    // cycles met again and left out: station A's five.
    EXPECT_EQ(with_copy.databases, 3u);
    EXPECT_EQ(with_copy.counted_once, 5);
    expect_count(with_copy.total, 4, 2, 1, 1, 3, 2, "all, with the copy");
    ASSERT_EQ(with_copy.duplicates.size(), 1u);
    EXPECT_EQ(with_copy.duplicates[0].cycles.size(), 2u);
}

TEST(StationReport, FiltersByTimeAndModel) {
    const Fixture& x = fixture();
    // The cases also cover the accepted forms of a time: hour only, minutes, seconds, and a T in
    // place of the blank. --model matches the model's name or its buyer. The waits in A's script
    // add up to about 22 s, so A's cycles lie before 08:16, and B's begin at 09:30: the window
    // between holds none, which still gives status 0 and zeros.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int ok, ng, refused, cancelled;
    } const cases[] = {
        {"since 09", {"--since", "2026-01-05 09"}, 1, 1, 0, 1},
        {"until 09", {"--until", "2026-01-05 09:00"}, 3, 1, 1, 0},
        {"a window without cycles", {"--since", "2026-01-05 08:16", "--until", "2026-01-05T09:29:59"}, 0, 0, 0, 0},
        {"the model", {"--model", "QJX 4015"}, 4, 2, 1, 1},
        {"the buyer", {"--model", "JX"}, 4, 2, 1, 1},
        {"another model", {"--model", "ABC 0001"}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", x.a, x.b});
        const Result r = report(args);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        // Starting at "total" keeps a model's or period's counts from matching. The closing comma
        // ends the last number, so that a cancelled count of 1 does not match 10.
        const std::string want = "\"total\": {\"ok\": " + std::to_string(c.ok) + ", \"ng\": " + std::to_string(c.ng) +
                                 ", \"refused\": " + std::to_string(c.refused) +
                                 ", \"cancelled\": " + std::to_string(c.cancelled) + ",";
        EXPECT_NE(r.out.find(want), std::string::npos) << c.what << "\n" << r.out;
    }
}

// The JSON's total counts, as "ok ng refused cancelled monitors first_pass".
std::string json_total(const std::string& json) {
    const size_t at = json.find("\"total\": {");
    if (at == std::string::npos) return "no total";
    // The first closing brace ends the search, which relies on total being a flat object. A key
    // found beyond it belongs to a later object and is treated as absent.
    const size_t end = json.find('}', at);
    std::string counts;
    for (const char* k : {"\"ok\": ", "\"ng\": ", "\"refused\": ", "\"cancelled\": ", "\"monitors\": ", "\"first_pass\": "}) {
        const size_t v = json.find(k, at);
        if (v == std::string::npos || v > end) return "no " + std::string(k);
        // stoi stops at the first character that is no digit, so the rest of the JSON after the
        // number does no harm. The missing-key texts above are returned rather than thrown, and so
        // appear in the caller's failed comparison.
        counts += (counts.empty() ? "" : " ") + std::to_string(std::stoi(json.substr(v + std::strlen(k))));
    }
    return counts;
}

// One right-button cycle of a model without serial numbers per run, each run's clock at its
// own second: the boundaries of --since (inclusive) and --until (exclusive) to the second.
TEST(StationReport, SinceIncludesACycleThatStartedExactlyThenAndUntilExcludesIt) {
    testing_support::ScratchDir scratch("report_edge");
    const std::string db = scratch.file("edge.db");
    const std::string script = scratch.file("s.txt", "click 300 100 right\nwait 4000\njig expect ok 1\n");
    // Both runs record into the same file, the second adding its row to the first's.
    for (const char* clock : {"20260105081500", "20260105081501"}) {
        std::string out;
        ASSERT_EQ(run_command("cd " + scratch.dir.string() + " && " + program_path("stamper") + " --sim=load=" +
                                  (kExamples / "eeprom.hex").string() + ",date=20040301,clock=" + clock + " --record " +
                                  db + " --script " + script + " W 2>&1 >/dev/null",
                              out),
                  0)
            << out;
    }
    std::vector<platform::StoredCycle> rows;
    std::string error;
    ASSERT_TRUE(platform::read_record(db, rows, error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    // The limits are taken from the recorded rows, not from the clock arguments, because the test
    // needs the exact second in which each cycle started. The comparison below works on text,
    // since the times run from year to second in fixed width.
    const std::string first = rows[0].local_start, second = rows[1].local_start;
    ASSERT_LT(first, second) << "the two cycles started in different seconds";
    // With cycles at 08:15:00 and 08:15:01, for instance, --since 08:15:01 keeps the second and
    // --until 08:15:01 the first. The same time for both limits leaves an empty window. Monitors
    // equal cycles here because these cycles carry no label.
    struct Case {
        std::vector<std::string> args;
        const char* total;
    } const cases[] = {
        {{"--since", second}, "1 0 0 0 1 1"},
        {{"--until", second}, "1 0 0 0 1 1"},
        {{"--since", first}, "2 0 0 0 2 2"},
        {{"--until", first}, "0 0 0 0 0 0"},
        {{"--since", first, "--until", second}, "1 0 0 0 1 1"},
        {{"--since", second, "--until", second}, "0 0 0 0 0 0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", db});
        const Result r = report(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(json_total(r.out), c.total) << c.args[0] << " " << c.args[1] << "\n" << r.out;
    }
}

// A model without serial numbers has no label to know a monitor by: each of its cycles is a
// monitor of its own, so OK, NG, OK is three monitors and two first passes, in the CSV and JSON.
TEST(StationReport, EachUnlabelledCycleIsAMonitorOfItsOwn) {
    testing_support::ScratchDir scratch("report_unlabelled");
    const std::string db = scratch.file("nolabel.db");
    // The write fault is set for the second monitor only and lifted before the third, which gives
    // OK, NG, OK. The two jig lines at the end make the run itself fail if the verdicts were
    // others.
    const std::string script = scratch.file(
        "s.txt",
        "click 300 100 right\nwait 4000\n"
        "monitor new\nmonitor fault wp\nclick 300 100 right\nwait 4000\njig reset\nwait 2000\nmonitor fault none\n"
        "monitor new\nclick 300 100 right\nwait 4000\njig expect ok 2\njig expect ng 1\n");
    std::string out;
    ASSERT_EQ(run_command("cd " + scratch.dir.string() + " && " + program_path("stamper") + " --sim=load=" +
                              (kExamples / "eeprom.hex").string() + ",date=20040301,clock=20260105081500 --record " +
                              db + " --script " + script + " W 2>&1 >/dev/null",
                          out),
              0)
        << out;
    const Result json = report({"--json", db});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json_total(json.out), "2 1 0 0 3 2") << json.out;
    const Result csv = report({"--csv", db});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // The model's row: ...,ok,ng,refused,cancelled,monitors,first_pass
    std::istringstream lines(csv.out);
    std::string header, row;
    std::getline(lines, header);
    std::getline(lines, row);
    ASSERT_NE(header.find("monitors,first_pass"), std::string::npos) << csv.out;
    // Without this check a shorter row would make the unsigned subtraction below wrap round, and
    // substr would throw instead of showing the CSV.
    ASSERT_GE(row.size(), 12u) << csv.out;
    // The compared tail is six commas and six digits, 12 characters. Its leading comma makes sure
    // the OK count is 2 and not the end of 12.
    EXPECT_EQ(row.substr(row.size() - 12), ",2,1,0,0,3,2") << csv.out;
}

TEST(StationReport, TableFitsEightyColumnsAndShowsTheFigures) {
    const Fixture& x = fixture();
    const Result r = report({x.a, x.b});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        ++n;
        EXPECT_LE(line.size(), 80u) << line;
    }
    // An empty or cut-off report would pass the width check above, so a minimum number of lines is
    // asked for as well.
    EXPECT_GT(n, 15);
    // Yield is OK over OK plus NG, without refused and cancelled cycles: 4 of 6 is 66.7%, 3 of 4
    // is 75.0%. First-pass yield is 2 of 3 monitors, and a dash where no monitor was first tested
    // in that hour. The blanks are part of the comparison and so check the column positions. The
    // table shows a database by its file name, not its path.
    for (const char* want : {"QJX 4015   JX              4      2       1         1   66.7%      66.7%",
                             "2026-01-05 08:00           3      1       1         0   75.0%      66.7%",
                             "2026-01-05 09:00           1      1       0         1   50.0%          -",
                             "    2  write        ..! COMM. ERROR: Write to EEPROM in Analog..!",
                             "KR41012345       QJX 4015       2", "    line1-a.db 2026-01-05 08:15:00 ",
                             "    line1-b.db 2026-01-05 09:30:00 "})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    // Per day, the two hours fall into one row with the same figures as the total.
    const Result day = report({"--per", "day", x.a, x.b});
    EXPECT_NE(day.out.find("2026-01-05                 4      2       1         1   66.7%      66.7%"), std::string::npos)
        << day.out;
}

TEST(StationReport, CsvAndJsonCarryTheSameFigures) {
    const Fixture& x = fixture();
    const Result c = report({"--csv", x.a, x.b});
    ASSERT_EQ(c.status, 0) << c.err;
    // The line breaks at both ends of a pattern tie it to a whole row; the last one is open
    // because the rest of its row is not compared.
    for (const char* want : {"model,buyer,ok,ng,refused,cancelled,monitors,first_pass\nQJX 4015,JX,4,2,1,1,3,2\n",
                             "\n2026-01-05 09,1,1,0,1,0,0\n", "\n2,write,..! COMM. ERROR: Write to EEPROM in Analog..!\n",
                             "\nKR41012345,QJX 4015,"})
        EXPECT_NE(c.out.find(want), std::string::npos) << want << "\n" << c.out;

    const Result j = report({"--json", x.a, x.b});
    ASSERT_EQ(j.status, 0) << j.err;
    const fs::path file = x.dir / "report.json";
    std::ofstream(file) << j.out;
    // A JSON reader nobody here wrote.
    std::string out;
    // Output that is not valid JSON, or lacks one of these keys, ends Python with an error and a
    // status other than 0.
    EXPECT_EQ(run_command("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); m=d[\"models\"][0]; "
                          "print(d[\"databases\"], m[\"model\"], m[\"ok\"], m[\"ng\"], m[\"refused\"], m[\"cancelled\"], "
                          "m[\"first_pass\"], len(d[\"periods\"]), d[\"failures\"][0][\"count\"], "
                          "d[\"duplicates\"][0][\"serial\"], len(d[\"duplicates\"][0][\"cycles\"]))' " +
                              file.string(),
                          out),
              0);
    // In order: 2 databases, the model (its name holds a blank), 4 OK, 2 NG, 1 refused, 1
    // cancelled, 2 first passes, 2 periods, 2 failures of the commonest kind, then the duplicate
    // serial number and its 2 cycles.
    EXPECT_EQ(out, "2 QJX 4015 4 2 1 1 2 2 2 KR41012345 2\n");
}

TEST(StationReport, SvgIsAChartThatAnXmlLibraryReads) {
    const Fixture& x = fixture();
    const fs::path svg = x.dir / "shift.svg";
    ASSERT_EQ(report({"--svg", svg.string(), x.a, x.b}).status, 0);
    // Per hour group: each stacked bar's verdict and height (the busiest hour, five cycles, is
    // the chart's full 240 units).
    std::string out;
    // findall looks at direct children only, so the hour groups must sit directly under the root
    // and the bars directly in their group. stderr is captured too, so that a parse error or
    // failed assert shows up in the test's message.
    ASSERT_EQ(run_command("python3 -c '\n"
                          "import sys, xml.etree.ElementTree as E\n"
                          "ns = {\"s\": \"http://www.w3.org/2000/svg\"}\n"
                          "root = E.parse(sys.argv[1]).getroot()\n"
                          "assert root.tag == \"{http://www.w3.org/2000/svg}svg\", root.tag\n"
                          "for g in root.findall(\"s:g\", ns):\n"
                          "    bars = \" \".join(\"%s=%.0f\" % (r.get(\"class\"), float(r.get(\"height\"))) for r in g.findall(\"s:rect\", ns))\n"
                          "    print(g.get(\"data-period\"), bars)\n"
                          "' " + svg.string() + " 2>&1",
                          out),
              0)
        << out;
    // Five cycles fill 240 units, so one cycle is 48: three OK make 144. At 09:00 three cycles
    // reach 144 in all, on the same scale. A verdict that did not occur has no bar.
    EXPECT_EQ(out, "2026-01-05 08 OK=144 NG=48 refused=48\n2026-01-05 09 OK=48 NG=48 cancelled=48\n");
}

TEST(StationReport, WrongCommandLinesAndUnreadableFilesAreTold) {
    const Fixture& x = fixture();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } const cases[] = {
        {{}, "station-report: no database given\n"},
        {{"--since", "yesterday", x.a}, "station-report: --since yesterday: not a time of the form YYYY-MM-DD[ hh[:mm[:ss]]]\n"},
        {{"--per", "week", x.a}, "station-report: --per week: hour or day\n"},
        {{"--csv", "--json", x.a}, "station-report: --csv and --json: choose one\n"},
        {{"--frobnicate", x.a}, "station-report: unknown option --frobnicate\n"},
        {{"--model"}, "station-report: option --model needs a value\n"},
    };
    // Usage errors: status 2 and the hint, as every tool of the station answers them.
    for (const Case& c : cases) {
        // The whole of stderr is compared, so a second message would fail the test too. stdout
        // must stay empty, to keep a message from being taken for a report.
        const Result r = report(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, c.message + std::string("Try 'station-report --help' for the options.\n"));
        EXPECT_EQ(r.out, "");
    }
    // A database that is no regular file is named with what it is, and nothing waits on it.
    ASSERT_EQ(mkfifo((x.dir / "pipe.db").c_str(), 0600), 0);
    // Opening a named pipe for reading normally blocks until a writer comes, so the tool has to
    // look at the file's type first, or this test would hang. The good database given before the
    // bad one shows that one bad file stops the whole report: status 1 and no partial figures.
    for (const auto& [path, why] : {std::pair<std::string, std::string>{x.dir.string(), "a directory, not a file"},
                                    {(x.dir / "pipe.db").string(), "a named pipe, not a file"},
                                    {(x.dir / "none.db").string(), "no such file"}}) {
        const Result r = report({x.a, path});
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_EQ(r.err, "station-report: " + path + ": " + why + "\n");
        EXPECT_EQ(r.out, "");
    }
    // A repeated run in the same process could not make the pipe again while the old one exists.
    std::filesystem::remove(x.dir / "pipe.db");
    // This one is a regular file, so it passes the check of the file's type and fails as a
    // database. Only the start of the message, with the path, is compared.
    const fs::path not_db = x.dir / "notes.txt";
    std::ofstream(not_db) << "not a database at all, just some words in a file of text\n";
    const Result r = report({x.a, not_db.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("station-report: " + not_db.string() + ": "), std::string::npos) << r.err;
    const Result help = report({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
}

TEST(StationReport, TheProgramLinksNoCurses) {
    std::string out;
    // ldd lists the shared libraries a program needs, directly or through another library. Two
    // names are looked for because ncurses can be built with its terminfo part in a separate
    // library, tinfo.
    run_command("ldd " + program_path("station-report") + " 2>&1", out);
    EXPECT_EQ(out.find("curses"), std::string::npos) << out;
    EXPECT_EQ(out.find("tinfo"), std::string::npos) << out;
}

}  // namespace
