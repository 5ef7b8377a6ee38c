#pragma once
// station-report --serve: a page for a screen at the line, served read-only by the report
// itself: per station and model the yield and first pass of the current hour and shift, the
// last failures with their messages, and the chart of the last hours, updated by the page's
// own script from the server's JSON endpoint every few seconds. The page, its script and its
// style are built into the program; the page fetches nothing from anywhere else.
#include <cstdio>
#include <string>
#include <vector>

namespace station_report {

struct LiveOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    std::vector<std::string> files;  // the stations' records, one station each
    int refresh_s = 5;               // how often the page asks for new figures
    int hours = 8;                   // the chart's hours, the current one included
    double low_yield_pct = 95;       // a shift's yield under this is marked on the page
};

// The live figures at local time now ("YYYY-MM-DD hh:mm:ss") as the endpoint serves them;
// false with the reason in error.
bool live_json(const LiveOptions& o, const std::string& now, std::string& json, std::string& error);

// The shift a local time falls in: three shifts from 06:00, 14:00 and 22:00 (the night shift
// began the day before until 06:00). Its name ("06-14") and its start ("YYYY-MM-DD hh:00:00").
void shift_of(const std::string& now, std::string& name, std::string& start);

// The command line of --serve (the tools' one convention, common/): --serve ADDR:PORT, options,
// files. 0 parsed, 2 a usage error (said in error), -1 --help, -2 --version.
int parse_live(int argc, const char* const* argv, LiveOptions& o, std::string& error);

// station-report --serve ...: serves until SIGTERM or SIGINT. 0 stopped, 1 the address cannot
// be listened on or a record cannot be read, 2 a wrong command line.
int serve(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace station_report
