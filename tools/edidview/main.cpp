// edidview: shows EDID files as the station's screen, as text. See the README.
#include <cstdio>
#include <exception>

#include "edidview/edidview.h"

int main(int argc, char** argv) {
    try {
        return station::edidview::run(argc - 1, argv + 1, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "edidview: %s\n", e.what());
        return 1;
    }
}
