/*
 * Holds the character cells, the output cursor and a version number that a renderer compares to
 * see whether it must redraw. Direct writes go through put(); cursor output goes byte by byte
 * through put_char(), which handles control codes, wraps and scrolls, and stores printable bytes
 * through put() too. The UTF-8 readers share append_row_utf8().
 */
#include "platform/text_screen.h"

namespace platform {

void TextScreen::put(int col, int row, uint8_t ch, uint8_t attr) {
    if (col < 0 || col >= kCols || row < 0 || row >= kRows) return;
    Cell c{ch, attr};
    // Writing what is already there leaves the version alone, so repainting an unchanged screen
    // causes no redraw.
    if (cells_[row][col] != c) {
        cells_[row][col] = c;
        ++version_;
    }
}

void TextScreen::write_string(int col, int row, std::string_view text, uint8_t attr) {
    // Text past the right edge is cut by put(), not wrapped.
    for (size_t i = 0; i < text.size(); ++i) put(col + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attr);
}

void TextScreen::gotoxy(int col1, int row1) {
    // Out-of-range positions are ignored, as the run-time library's gotoxy does.
    if (col1 < 1 || col1 > kCols || row1 < 1 || row1 > kRows) return;
    if (cur_col_ == col1 - 1 && cur_row_ == row1 - 1) return;
    cur_col_ = col1 - 1;
    cur_row_ = row1 - 1;
    ++version_;
}

void TextScreen::scroll_up() {
    // Goes from the top down, so each row is copied up before it is overwritten.
    for (int r = 1; r < kRows; ++r) cells_[r - 1] = cells_[r];
    for (auto& c : cells_[kRows - 1]) c = Cell{' ', normal_attr_};
    ++version_;
}

void TextScreen::put_char(uint8_t ch) {
    switch (ch) {
    case '\n':
        cur_col_ = 0;
        if (++cur_row_ >= kRows) { cur_row_ = kRows - 1; scroll_up(); }
        return;
    case '\r': cur_col_ = 0; return;
    case '\t': {
        // Blanks up to the next multiple of 8; from column 72 on that is the end of the row,
        // and the cursor goes on at the start of the next one (counted, since it wraps).
        for (int n = 8 - cur_col_ % 8; n > 0; --n) put_char(' ');
        return;
    }
    // Moves back without erasing, and stops at the row's start.
    case '\b': if (cur_col_ > 0) --cur_col_; return;
    case '\a': return;
    default: break;
    }
    put(cur_col_, cur_row_, ch, normal_attr_);
    // Wraps as soon as the last column is filled, so a character in the bottom right cell scrolls
    // at once.
    if (++cur_col_ >= kCols) {
        cur_col_ = 0;
        if (++cur_row_ >= kRows) { cur_row_ = kRows - 1; scroll_up(); }
    }
}

void TextScreen::put_text(std::string_view text) {
    for (char c : text) put_char(static_cast<uint8_t>(c));
}

void TextScreen::clear() {
    for (auto& row : cells_)
        for (auto& c : row) c = Cell{' ', normal_attr_};
    cur_col_ = cur_row_ = 0;
    ++version_;
}

std::string TextScreen::row_bytes(int row) const {
    std::string s;
    if (row < 0 || row >= kRows) return s;
    for (const auto& c : cells_[row]) s.push_back(static_cast<char>(c.ch));
    return s;
}

void TextScreen::append_row_utf8(std::string& out, int row) const {
    if (row < 0 || row >= kRows) return;
    const auto& cells = cells_[row];
    // Trims by character alone, so trailing blanks with a coloured background go too.
    int end = kCols;
    while (end > 0 && cells[end - 1].ch == ' ') --end;
    for (int c = 0; c < end; ++c) append_cp437_utf8(out, cells[c].ch);
}

std::string TextScreen::row_utf8(int row) const {
    std::string out;
    append_row_utf8(out, row);
    return out;
}

std::string TextScreen::dump_utf8() const {
    std::string out;
    // A starting size only: mapped characters can take several bytes each, and the string then
    // grows.
    out.reserve(kRows * (kCols + 1));
    for (int r = 0; r < kRows; ++r) {
        append_row_utf8(out, r);
        out.push_back('\n');
    }
    return out;
}

}  // namespace platform
