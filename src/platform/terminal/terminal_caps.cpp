// The terminal's colour count from terminfo, before curses takes the screen. Kept apart:
// <term.h> defines macros named like the capabilities (buttons, lines, ...).
#include <curses.h>
#include <term.h>

namespace platform {

// -2 when the terminal is unknown to terminfo; 0 for a terminal without colours.
int terminfo_colors(int fd) {
    int err = 0;
    TERMINAL* const before = cur_term;
    if (setupterm(nullptr, fd, &err) != OK) return -2;
    const int n = tigetnum(const_cast<char*>("colors"));
    // Only a look: the description read for it is given back (curses reads its own when the
    // station takes the screen), so a look at every start-up check leaks nothing.
    TERMINAL* const probe = set_curterm(before);
    if (probe && probe != before) del_curterm(probe);
    return n < 0 ? 0 : n;
}

}  // namespace platform
