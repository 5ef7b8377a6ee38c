#pragma once
// The 80 x 25 text screen: cells of (character, attribute) as in PC text memory,
// a cursor for formatted output and the normal attribute that output uses.
// Every write is bounded to the cells; a backend renders the cells when it is polled.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

class TextScreen {
public:
    static constexpr int kCols = 80;
    static constexpr int kRows = 25;

    // Direct write into text memory, positions counted from 0; cells outside the screen are dropped.
    void put(int col, int row, uint8_t ch, uint8_t attr);
    void write_string(int col, int row, std::string_view text, uint8_t attr);

    // Cursor output, as the run-time library's console output does it: the normal attribute,
    // line feed to the start of the next row, carriage return, tab to the next multiple of 8,
    // backspace, and a scroll when output runs past the bottom row.
    void gotoxy(int col1, int row1);  // counted from 1, as cursor positioning is
    void put_char(uint8_t ch);
    void put_text(std::string_view text);
    void clear();  // blanks with the normal attribute, cursor home

    int cursor_col() const { return cur_col_; }  // from 0
    int cursor_row() const { return cur_row_; }
    uint8_t normal_attr() const { return normal_attr_; }
    void set_normal_attr(uint8_t a) { normal_attr_ = a; }

    const Cell& at(int col, int row) const { return cells_[row][col]; }
    // Text of one row (0-based) as stored bytes, without trailing blanks trimmed.
    std::string row_bytes(int row) const;
    // Row as UTF-8 with the PC character set mapped, trailing blanks trimmed.
    std::string row_utf8(int row) const;
    // Every row, UTF-8, trailing blanks trimmed, each followed by a line feed.
    std::string dump_utf8() const;
    // Row as UTF-8, trailing blanks trimmed, appended to out.
    void append_row_utf8(std::string& out, int row) const;

    uint64_t version() const { return version_; }

private:
    void scroll_up();
    std::array<std::array<Cell, kCols>, kRows> cells_{};
    int cur_col_ = 0, cur_row_ = 0;
    uint8_t normal_attr_ = 0x07;
    uint64_t version_ = 1;
};

// Code page 437 as Unicode code points, and as UTF-8 text.
char32_t cp437_to_unicode(uint8_t c);
std::string cp437_to_utf8(uint8_t c);
void append_cp437_utf8(std::string& out, uint8_t c);

}  // namespace platform
