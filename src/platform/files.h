#pragma once
// Files from outside the program (data files, EEPROM images, scripts, EDID files): opened
// without blocking, so that a named pipe or a device cannot hang the program, and taken only
// when they are regular files.
#include <cstddef>
#include <string>

namespace platform {

// Opens path for reading; returns the descriptor (the caller closes it), or -1 with why set to
// a short reason ("no such file", "a directory, not a file", "a named pipe, not a file", ...).
int open_regular_file(const std::string& path, std::string& why);

// Reads a regular file whole when it holds at most limit bytes; false with why set otherwise
// (the reasons above, a read error, or "too large: more than N bytes").
bool read_regular_file(const std::string& path, size_t limit, std::string& content, std::string& why);

// Reads an open descriptor (a pipe on standard input, say) up to its end, at most limit bytes.
bool read_stream(int fd, size_t limit, std::string& content, std::string& why);

}  // namespace platform
