/*
 * Starts the shared program entry with the quality-control build's description.
 */
#include "builds/builds.h"

int main(int argc, char** argv) { return station::program_main(station::kQcStampBuild, argc, argv); }
