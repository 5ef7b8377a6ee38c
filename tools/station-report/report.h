#pragma once
// station-report: the production record of one or more stations (one database each, merged)
// as yield per model and per hour or day, the most frequent failures, and every serial number
// written with OK more than once; as a table (80 columns), CSV or JSON, and the yield per hour
// as an SVG bar chart.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sqlite/record_store.h"

namespace station_report {

struct Options {
    std::vector<std::string> files;
    std::string since, until;  // "YYYY-MM-DD[ hh[:mm[:ss]]]", local time of the cycle's start
    std::string model;         // only this model ("ABC 1234") or buyer
    bool per_day = false;      // periods of a day instead of an hour
    bool csv = false, json = false;
    std::string svg;           // also draw the yield per hour into this file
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

struct Figures {
    size_t databases = 0;
    std::string first, last;                             // local start of the first and last cycle
    std::vector<std::pair<std::string, Count>> models;   // by model name
    std::vector<std::pair<std::string, std::string>> buyers;  // model -> buyer
    std::vector<std::pair<std::string, Count>> periods;  // by period, oldest first
    std::vector<std::pair<std::string, Count>> hours;    // always per hour (the chart's)
    Count total;
    std::vector<Reason> reasons;                         // most frequent first
    std::vector<Duplicate> duplicates;
};

// The figures of the cycles that pass the options' filters.
Figures figures(const std::vector<platform::StoredCycle>& rows, const Options& o);

std::string table(const Figures& f, const Options& o);
std::string csv(const Figures& f, const Options& o);
std::string json(const Figures& f, const Options& o);
std::string svg(const Figures& f);

// The whole tool: 0 done, 2 a wrong command line, 1 a database that cannot be read.
int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace station_report
