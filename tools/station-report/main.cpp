// station-report: yield and failures of the stations' production records. See docs/record.md.
#include <cstdio>
#include <cstring>
#include <exception>

#include "station-report/live.h"
#include "station-report/report.h"

int main(int argc, char** argv) {
    try {
        // --serve: the live page instead of a report (its own options, live.h).
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--") == 0) break;
            if (std::strcmp(argv[i], "--serve") == 0 || std::strncmp(argv[i], "--serve=", 8) == 0)
                return station_report::serve(argc - 1, argv + 1, stdout, stderr);
        }
        return station_report::run(argc - 1, argv + 1, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station-report: %s\n", e.what());
        return 1;
    }
}
