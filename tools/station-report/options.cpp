// station-report's command line, by the tools' one convention.
#include <fcntl.h>
#include <unistd.h>

#include "builds/builds.h"
#include "common/command_line.h"
#include "platform/files.h"
#include "platform/version.h"
#include "station-report/report.h"

namespace station_report {

namespace {

const char kUsage[] =
    "Usage: station-report [options] DATABASE...\n"
    "  the production records of one or more stations (one database each), merged:\n"
    "  yield per model and per hour, the most frequent failures, and every serial number\n"
    "  written with OK more than once\n"
    "  --since TIME   cycles that started at TIME or later (YYYY-MM-DD[ hh[:mm[:ss]]])\n"
    "  --until TIME   cycles that started before TIME\n"
    "  --model NAME   one model (as the report names it, \"ABC 1234\") or one buyer\n"
    "  --per day      yield per day instead of per hour\n"
    "  --csv          the tables as CSV, one after another with a blank line between\n"
    "  --json         the figures as one JSON object\n"
    "  --svg FILE     also draw the yield per hour as a stacked bar chart\n"
    "  --version      the release and build\n"
    "  --help         this text\n";

// A time as given on the command line, widened to the stored form "YYYY-MM-DD hh:mm:ss".
bool full_time(const std::string& t, std::string& into) {
    static const char kForm[] = "0000-00-00 00:00:00";
    if (t.size() < 10 || t.size() > 19) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const bool digit = kForm[i] == '0';
        if (digit ? !(t[i] >= '0' && t[i] <= '9') : t[i] != kForm[i] && !(i == 10 && t[i] == 'T')) return false;
    }
    if (t.size() != 10 && t.size() != 13 && t.size() != 16 && t.size() != 19) return false;
    into = t + std::string(kForm + t.size());
    into[10] = ' ';
    return true;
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
                     {"--json", false}, {"--svg", true}},
                    error))
        return false;
    o.help = line.help();
    o.version = line.version();
    if (o.help || o.version) return true;
    for (const char* bound : {"--since", "--until"}) {
        if (!line.has(bound)) continue;
        const std::string t = line.value(bound);
        if (!full_time(t, std::string(bound) == "--since" ? o.since : o.until)) {
            error = std::string(bound) + " " + t + ": not a time of the form YYYY-MM-DD[ hh[:mm[:ss]]]";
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
    o.files = line.operands();
    if (o.csv && o.json) {
        error = "--csv and --json: choose one";
        return false;
    }
    if (o.files.empty()) {
        error = "no database given";
        return false;
    }
    return true;
}

bool check_sources(const Options& o, std::string& error) {
    for (const std::string& file : o.files) {
        // A database is a regular file: a directory would be told as a disk I/O error, and a
        // named pipe would hold the report forever.
        std::string why;
        const int fd = platform::open_regular_file(file, why);
        if (fd < 0) {
            error = file + ": " + why;
            return false;
        }
        close(fd);
    }
    return true;
}

}  // namespace station_report
