#pragma once
// station-report: the production record of one or more stations (one database each, merged)
// as yield per model and per hour or day, the most frequent failures, and every serial number
// written with OK more than once; as a table (80 columns), CSV or JSON, and the cycles per
// period as an SVG bar chart. The figures are computed from sources (source.h) and rendered
// from the computed tables alone.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "station-report/source.h"

namespace station_report {

struct Options {
    std::vector<std::string> files;
    std::string since, until;  // "YYYY-MM-DD[ hh[:mm[:ss]]]", local time of the cycle's start
    std::string model;         // only this model (as the screen names it, "QJX 4015") or buyer
    bool per_day = false;      // periods of a day instead of an hour
    bool csv = false, json = false;
    std::string svg;           // also draw the cycles per period into this file
    std::string export_to;     // copy the one database given to this new file instead
    std::string serial;        // every cycle of this serial number instead
    bool serial_given = false;
    bool help = false, version = false;  // --help, --version: only that is answered
};

// Reads the command line (without the program name) by the tools' convention; false with the
// reason of a usage error in error.
bool parse(int argc, const char* const* argv, Options& o, std::string& error);
const char* usage_text();
std::string version_text();
// Every database a regular file that can be opened; false with "FILE: why" in error.
bool check_sources(const Options& o, std::string& error);

struct Count {
    int ok = 0, ng = 0, refused = 0, cancelled = 0;
    int monitors = 0, first_pass = 0;  // monitors tested (OK or NG) and those whose first test was OK
    int cycles() const { return ok + ng + refused + cancelled; }
};

struct Reason {
    std::string step, message;
    int count = 0;
};

// One good write of a serial number: which database, when, which station.
struct Written {
    std::string source, start, station;
};

struct Duplicate {
    std::string serial, model;
    std::vector<Written> cycles;  // each OK write of it, oldest first
};

// The model as the station's screen names it: the manufacturer's letters and the product code
// as EDID bytes 10 and 11 in that order ("QJX 4015"), from the stored form, which has the code as
// a number ("QJX 1540"). The one form of a model the report shows and --model takes.
std::string screen_model(const std::string& stored);
// The stored form of a model the screen names (screen_model's inverse; other text unchanged).
std::string stored_model(const std::string& screen);

// Text as every output form shows it: control bytes and bytes that are not UTF-8 as \xNN.
std::string visible(std::string_view text);

// The chart's bars: per hour, day, week (from its Monday) or month, chosen from the span.
enum class ChartUnit { Hour, Day, Week, Month };

struct Figures {
    size_t databases = 0;
    long long counted_once = 0;                          // cycles held by more than one database
    std::string first, last;                             // local start of the first and last cycle
    std::vector<std::pair<std::string, Count>> models;   // by model name
    std::vector<std::pair<std::string, std::string>> buyers;  // model -> buyer
    std::vector<std::pair<std::string, Count>> periods;  // by period, oldest first
    std::vector<std::pair<std::string, Count>> hours;    // always per hour
    ChartUnit chart_unit = ChartUnit::Hour;
    std::vector<std::pair<std::string, Count>> chart;    // the chart's bars, oldest first
    Count total;
    std::vector<Reason> reasons;                         // most frequent first
    std::vector<Duplicate> duplicates;
};

// The figures of the cycles that pass the options' filters, each cycle counted once however many
// sources hold it; false with the reason in error.
bool figures(const std::vector<Source*>& sources, const Options& o, Figures& f, std::string& error);

// The figures as figures() makes them, a server's source's counted by the server itself.
bool compute_figures(const std::vector<Source*>& sources, const Options& o, Figures& f, std::string& error);
// The chart's bars of f.hours (figures() draws them itself).
void chart_of(Figures& f);

std::string table(const Figures& f, const Options& o);
std::string csv(const Figures& f, const Options& o);
std::string json(const Figures& f, const Options& o);
std::string svg(const Figures& f);

// Every cycle of one serial number across the sources, each once, oldest first.
struct SerialCycles {
    std::string serial;
    size_t databases = 0;
    std::vector<CycleDetail> cycles;
};
bool serial_cycles(const std::vector<Source*>& sources, const std::string& serial, SerialCycles& s, std::string& error);
std::string serial_table(const SerialCycles& s);
std::string serial_csv(const SerialCycles& s);
std::string serial_json(const SerialCycles& s);

// The whole tool: 0 done, 2 a wrong command line, 1 a database that cannot be read.
int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace station_report
