// station-report's command line, by the tools' one convention.
#include <fcntl.h>
#include <unistd.h>

#include "builds/builds.h"
#include "common/command_line.h"
#include "platform/files.h"
#include "station-report/postgres/pg_source.h"
#include "platform/version.h"
#include "station-report/report.h"

namespace station_report {

namespace {

const char kUsage[] =
    "Usage: station-report [options] DATABASE...\n"
    "  the production records of one or more stations (one database each), merged:\n"
    "  yield per model and per hour, the most frequent failures, and every serial number\n"
    "  written with OK more than once; a cycle that several databases hold counts once\n"
    "  --since TIME   cycles that started at TIME or later (YYYY-MM-DD[ hh[:mm[:ss]]])\n"
    "  --until TIME   cycles that started before TIME\n"
    "  --model NAME   one model (as the screen names it, \"QJX 4015\") or one buyer\n"
    "  --per day      yield per day instead of per hour\n"
    "  --csv          the tables as CSV, one after another with a blank line between\n"
    "  --json         the figures as one JSON object\n"
    "  --svg FILE     also draw the cycles per period as a stacked bar chart\n"
    "  --serial TEXT  every cycle of that serial number instead, across the databases\n"
    "  --export FILE  copy the one database given to the new file FILE, consistent at one\n"
    "                 moment while its station runs, instead of a report\n"
    "  --version      the release and build\n"
    "  --help         this text\n";

// Every fourth year, except centuries that 400 does not divide: 2024 and 2000 are leap years, 1900
// is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; full_time tests the month before it calls this.
int days_in(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Two kinds of failure, so that parse can tell a mistyped form from a date that does not exist:
// "2024-5-1" is WrongForm, "2024-02-30" is NoSuchTime.
enum class TimeText { Good, WrongForm, NoSuchTime };

// A time as given on the command line, widened to the stored form "YYYY-MM-DD hh:mm:ss".
TimeText full_time(const std::string& t, std::string& into) {
    // Used twice: as the pattern, where 0 means any digit and other characters stand for
    // themselves, and as the filler for the fields left out.
    static const char kForm[] = "0000-00-00 00:00:00";
    // The upper limit also keeps the loop inside the 19 characters of kForm, which it indexes by
    // the position in t.
    if (t.size() < 10 || t.size() > 19) return TimeText::WrongForm;
    for (size_t i = 0; i < t.size(); ++i) {
        const bool digit = kForm[i] == '0';
        if (digit ? !(t[i] >= '0' && t[i] <= '9') : t[i] != kForm[i] && !(i == 10 && t[i] == 'T'))
            return TimeText::WrongForm;
    }
    // A time may stop only after a whole field. "2024-05-01 0" matches the pattern as far as it
    // goes but ends inside the hour, and its 12 characters are refused here.
    if (t.size() != 10 && t.size() != 13 && t.size() != 16 && t.size() != 19) return TimeText::WrongForm;
    // "2024-05-01T07" has 13 characters and takes ":00:00" from kForm; the next line turns the T
    // into the stored blank, giving "2024-05-01 07:00:00".
    std::string full = t + std::string(kForm + t.size());
    full[10] = ' ';
    // The pattern check left only digits in these places, so std::stoi cannot throw and no field
    // is negative; the range test below needs no lower limit for the hour.
    const int y = std::stoi(full.substr(0, 4)), mo = std::stoi(full.substr(5, 2)), d = std::stoi(full.substr(8, 2));
    const int h = std::stoi(full.substr(11, 2)), mi = std::stoi(full.substr(14, 2)), se = std::stoi(full.substr(17, 2));
    // The widened fields of a date alone are zeros: a day of 00 comes from no text given.
    if (mo < 1 || mo > 12 || d < 1 || d > days_in(y, mo) || h > 23 || mi > 59 || se > 59) return TimeText::NoSuchTime;
    into = full;
    return TimeText::Good;
}

}  // namespace

const char* usage_text() { return kUsage; }

std::string version_text() {
    return platform::version_text("station-report", station::release_number(station::kStamperBuild));
}

bool parse(int argc, const char* const* argv, Options& o, std::string& error) {
    tools::CommandLine line;
    if (!line.parse(argc, argv,
                    {{"--since", true}, {"--until", true}, {"--model", true}, {"--per", true}, {"--csv", false},
                     {"--json", false}, {"--svg", true}, {"--export", true}, {"--serial", true}},
                    error))
        return false;
    o.help = line.help();
    o.version = line.version();
    // Leaves before the checks below, so help and version need no database.
    if (o.help || o.version) return true;
    for (const std::string bound : {"--since", "--until"}) {
        if (!line.has(bound)) continue;
        const std::string t = line.value(bound);
        // A bound is stored widened, and only when it is good. A date alone means its midnight, so
        // --until 2024-05-02 takes in the whole of 1 May and nothing of 2 May.
        switch (full_time(t, bound == "--since" ? o.since : o.until)) {
        case TimeText::Good: break;
        case TimeText::WrongForm:
            error = bound + " " + t + ": not a time of the form YYYY-MM-DD[ hh[:mm[:ss]]]";
            return false;
        case TimeText::NoSuchTime:
            error = bound + " " + t + ": no such date or time";
            return false;
        }
    }
    o.model = line.value("--model");
    if (line.has("--per")) {
        const std::string p = line.value("--per");
        if (p != "hour" && p != "day") {
            error = "--per " + p + ": hour or day";
            return false;
        }
        o.per_day = p == "day";
    }
    o.csv = line.has("--csv");
    o.json = line.has("--json");
    o.svg = line.value("--svg");
    o.export_to = line.value("--export");
    // An empty serial number could not be told from an absent one by o.serial alone, so whether it
    // was given is kept apart and the empty one refused below.
    o.serial_given = line.has("--serial");
    o.serial = line.value("--serial");
    o.files = line.operands();
    if (o.csv && o.json) {
        error = "--csv and --json: choose one";
        return false;
    }
    if (o.files.empty()) {
        error = "no database given";
        return false;
    }
    // A reversed window is a mistake; an empty one (until = since) is only empty.
    if (!o.since.empty() && !o.until.empty() && o.until < o.since) {
        error = "--until " + o.until + " is before --since " + o.since;
        return false;
    }
    if (o.serial_given && o.serial.empty()) {
        error = "--serial: an empty serial number";
        return false;
    }
    // Options that choose or shape a report are refused here, not silently ignored, and so is a
    // second database.
    if (!o.export_to.empty() && (o.files.size() != 1 || o.serial_given || !o.svg.empty() || o.csv || o.json ||
                                 !o.since.empty() || !o.until.empty() || !o.model.empty() || o.per_day)) {
        error = "--export FILE takes one database and no other option";
        return false;
    }
    // --csv and --json may go with --serial; what narrows, groups or draws the cycles may not.
    if (o.serial_given && (!o.svg.empty() || !o.since.empty() || !o.until.empty() || !o.model.empty() || o.per_day)) {
        error = "--serial TEXT takes no --since, --until, --model, --per or --svg";
        return false;
    }
    return true;
}

// Stops at the first file that cannot be opened and names it in error. Servers are passed over
// without a connection attempt, so an unreachable one shows up later, when its source is opened.
bool check_sources(const Options& o, std::string& error) {
    for (const std::string& file : o.files) {
        if (is_server_url(file)) continue;  // the factory's server, not a file
        // A database is a regular file: a directory would be told as a disk I/O error, and a
        // named pipe would hold the report forever.
        std::string why;
        const int fd = platform::open_regular_file(file, why);
        if (fd < 0) {
            error = file + ": " + why;
            return false;
        }
        // The descriptor served just the test; left open, one would leak for each database.
        close(fd);
    }
    return true;
}

}  // namespace station_report
