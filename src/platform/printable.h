#pragma once
// Text from outside the program (a script line, a setting) shown in a message on a terminal:
// control bytes and bytes that are no UTF-8 are written as escapes, so that a line with an
// escape sequence in it cannot move the cursor, change colours or retitle the window.
#include <string>
#include <string_view>

namespace platform {

// \t, \r, \n and \e by name, other control bytes (C0, DEL, the C1 range) and bytes that are
// not part of a well-formed UTF-8 character as \xNN; a backslash as \\. Everything else as is.
std::string printable(std::string_view text);

}  // namespace platform
