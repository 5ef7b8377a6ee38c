// edidview: shows EDID files as the station's screen, as text. See docs/edidview.md.
#include <cstdio>

#include "viewer/edidview.h"

int main(int argc, char** argv) { return station::edidview::run(argc - 1, argv + 1, stdout, stderr); }
