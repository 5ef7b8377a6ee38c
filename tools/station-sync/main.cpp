// station-sync: ships a station's production record to the factory's server. See the README.
#include <cstdio>
#include <exception>

#include "station-sync/sync.h"

int main(int argc, char** argv) {
    try {
        return station_sync::run(argc - 1, argv + 1, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station-sync: %s\n", e.what());
        return 1;
    }
}
