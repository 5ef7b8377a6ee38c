// station-report: yield and failures of the stations' production records. See docs/record.md.
#include <cstdio>
#include <exception>

#include "station-report/report.h"

int main(int argc, char** argv) {
    try {
        return station_report::run(argc - 1, argv + 1, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station-report: %s\n", e.what());
        return 1;
    }
}
