#pragma once
// station-sync: follows a station's production record and ships every committed cycle to the
// factory's PostgreSQL server, each cycle once, whatever happens to either side. The station
// never waits for it: the record is only read, and an unreachable server is retried with
// back-off while the station goes on recording.
#include <cstdio>
#include <string>

namespace station_sync {

struct Options {
    std::string record;         // the station's SQLite record
    std::string conninfo;       // libpq's key=value words or a postgresql:// URL, without a password
    std::string password_file;  // a file of mode 0600 holding the password ("" libpq's own means)
    std::string source;         // the record's name on the server (default host:absolute path)
    bool once = false;          // ship what is there and end
    int timeout_s = 10;         // an exchange with the server given up after this long
    int poll_ms = 250;          // how often a waiting sync looks for new cycles
    int max_backoff_s = 30;     // the longest pause between two tries
};

// The command line (without the program name), in the tools' one convention (common/): 0
// parsed; 2 a usage error (said in error); -1 --help asked, -2 --version.
int parse(int argc, const char* const* argv, Options& o, std::string& error);

extern const char kUsage[];

// Reads the password from its file: a regular file that no one but its owner may read; false
// with the reason.
bool read_password_file(const std::string& path, std::string& password, std::string& error);

// The whole tool: 0 done (or stopped by SIGTERM/SIGINT), 1 --once could not ship, 2 a wrong
// command line.
int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace station_sync
