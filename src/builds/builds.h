#pragma once
// The four programs of the family and the common entry that sets up the machine for them.
#include <string>

#include "station/build.h"

namespace station {

extern const Build kStamperBuild;
extern const Build kStamp440Build;
extern const Build kQcStampBuild;
extern const Build kStamper2Build;

// The start of every program: the screen cleared, the usage text (and the end) without any
// argument, else the options read by the program's own rules.
void take_command_line(Station& s, int argc, const char* const* argv);

// The program's shut-down, once, on whichever way the program leaves after the start-up has
// touched the lines (the loop's end, a signal, the end of a script); nothing interrupts it.
void shut_down_once(Station& s);

// The run of the 1.x programs: usage text, options, start-up, the program's main loop,
// shut-down.
void run_production_station(Station& s, int argc, const char* const* argv);

// Option letter of argument i: the first character in upper case; 0 for a missing argument.
int option_letter(int argc, const char* const* argv, int i);

// The release as --version gives it: "4.45.11" of the title's "<Ver 4.45.11%c>". The tools
// carry the production station's.
std::string release_number(const Build& b);

// Parses the platform options, builds the machine, runs the program; returns the exit code.
int program_main(const Build& build, int argc, char** argv);

}  // namespace station
