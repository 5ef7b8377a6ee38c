// The terminal's colour count from terminfo, before curses takes the screen. Kept apart:
// <term.h> defines macros named like the capabilities (buttons, lines, ...).
#include <curses.h>
#include <term.h>

namespace platform {

// -2 when the terminal is unknown to terminfo; 0 for a terminal without colours.
int terminfo_colors(int fd) {
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) return -2;
    int n = tigetnum(const_cast<char*>("colors"));
    return n < 0 ? 0 : n;
}

}  // namespace platform
