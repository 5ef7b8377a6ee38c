// edidview: shows EDID files as the station's screen, as text. See docs/line-engineer.md.
#include <csignal>
#include <cstdio>
#include <exception>

#include "edidview/edidview.h"

int main(int argc, char** argv) {
    // A file that reaches the size limit fails its write (and the run) instead of killing it.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return station::edidview::run(argc - 1, argv + 1, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "edidview: %s\n", e.what());
        return 1;
    }
}
