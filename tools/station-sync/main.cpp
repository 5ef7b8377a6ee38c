// station-sync: ships a station's production record to the factory's server. See the README.
#include <cstdio>
#include <cstring>
#include <exception>

#include "builds/builds.h"
#include "platform/version.h"
#include "station-sync/sync.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(platform::version_text("station-sync", station::release_number(station::kStamperBuild)).c_str(),
                       stdout);
            return 0;
        }
    }
    try {
        return station_sync::run(argc - 1, argv + 1, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station-sync: %s\n", e.what());
        return 1;
    }
}
