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

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace station::testing {

// The screen as a golden file holds it: the 25 rows as UTF-8 (trailing blanks trimmed), then
// one character per cell for the attributes.
inline std::string golden_form(const platform::TextScreen& scr) {
    std::string out = scr.dump_utf8();
    out += "attributes: . 07, b 1E, g 20, G 27, y 2E, r 47, w 70, R 74\n";
    for (int r = 0; r < platform::TextScreen::kRows; ++r) {
        for (int c = 0; c < platform::TextScreen::kCols; ++c) {
            switch (scr.at(c, r).attr) {
            case 0x07: out += '.'; break;
            case 0x1E: out += 'b'; break;
            case 0x20: out += 'g'; break;
            case 0x27: out += 'G'; break;
            case 0x2E: out += 'y'; break;
            case 0x47: out += 'r'; break;
            case 0x70: out += 'w'; break;
            case 0x74: out += 'R'; break;
            default: out += '?'; break;
            }
        }
        out += '\n';
    }
    return out;
}

inline std::string golden_path(const std::string& name) {
    return std::string(STATION_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

inline std::string read_golden(const std::string& name) {
    std::ifstream f(golden_path(name));
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The text against its golden file; STATION_UPDATE_GOLDEN=1 writes the file anew first.
inline void expect_golden_text(const std::string& got, const std::string& name) {
    if (std::getenv("STATION_UPDATE_GOLDEN")) std::ofstream(golden_path(name)) << got;
    EXPECT_EQ(got, read_golden(name)) << "golden " << name;
}

inline void expect_golden(const platform::TextScreen& scr, const std::string& name) {
    expect_golden_text(golden_form(scr), name);
}

}  // namespace station::testing
