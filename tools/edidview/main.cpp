// edidview: shows EDID files as the station's screen, as text. See the README.
#include <cstdio>

#include "edidview/edidview.h"

int main(int argc, char** argv) { return station::edidview::run(argc - 1, argv + 1, stdout, stderr); }
