// The terminal's colour count from terminfo, before curses takes the screen. Kept apart:
// <term.h> defines macros named like the capabilities (buttons, lines, ...).
#include <curses.h>
#include <term.h>

#include <string>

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

// What the terminal lacks that the station needs: cursor addressing to draw its screen and
// function keys for its commands. Empty when it has both; "unknown" when terminfo has no
// description of it.
std::string terminfo_missing(int fd) {
    int err = 0;
    TERMINAL* const before = cur_term;
    if (setupterm(nullptr, fd, &err) != OK) return "unknown";
    auto has = [](const char* cap) {
        const char* v = tigetstr(const_cast<char*>(cap));
        return v != nullptr && v != reinterpret_cast<char*>(-1) && *v != 0;
    };
    std::string missing;
    if (!has("cup")) missing = "cursor addressing";
    bool any_key = false;
    for (int n = 1; n <= 10 && !any_key; ++n) any_key = has(("kf" + std::to_string(n)).c_str());
    if (!any_key) missing += std::string(missing.empty() ? "" : " and no ") + "function keys (F1 to F10)";
    TERMINAL* const probe = set_curterm(before);
    if (probe && probe != before) del_curterm(probe);
    return missing;
}

}  // namespace platform
