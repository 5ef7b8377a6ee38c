// station-report: yield and failures of the stations' production records. See docs/record.md.
#include <cstdio>
#include <cstring>
#include <exception>

#include "builds/builds.h"
#include "platform/version.h"
#include "station-report/report.h"

int main(int argc, char** argv) {
    // --version, as every program and tool of the station answers it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(platform::version_text("station-report", station::release_number(station::kStamperBuild)).c_str(),
                       stdout);
            return 0;
        }
    }
    try {
        return station_report::run(argc - 1, argv + 1, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station-report: %s\n", e.what());
        return 1;
    }
}
