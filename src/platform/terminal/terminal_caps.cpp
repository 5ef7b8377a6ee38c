// The terminal's colour count from terminfo, before curses takes the screen. Kept apart:
// <term.h> defines macros named like the capabilities (buttons, lines, ...).
#include <curses.h>
#include <term.h>

namespace platform {

int terminfo_colors(int fd) {
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) return -1;
    return tigetnum(const_cast<char*>("colors"));
}

}  // namespace platform
