#pragma once
// Reading the headless text screen back in tests: cells at station positions (1-based).
#include <string>

#include "station/station.h"

namespace station::testing {

// len stored characters from (col, row), both counted from 1.
inline std::string cells(const Station& s, int col, int row, int len) {
    return s.m.screen.row_bytes(row - 1).substr(static_cast<size_t>(col - 1), static_cast<size_t>(len));
}

// From (col, row) to the end of the row, trailing blanks trimmed.
inline std::string rest(const Station& s, int col, int row) {
    std::string r = cells(s, col, row, 81 - col);
    size_t end = r.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : r.substr(0, end + 1);
}

inline int attr(const Station& s, int col, int row) { return s.m.screen.at(col - 1, row - 1).attr; }

}  // namespace station::testing
