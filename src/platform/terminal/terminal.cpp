/*
 * Draws a TextScreen through curses and turns curses input into queued key words and mouse state.
 * Both idle() and drain_input() check signals, take the terminal over if that is still to be done,
 * and render; drain_input() then reads all waiting input. Keyboard and mouse queries both go
 * through drain_input(), so a key read during a mouse query stays queued for the keyboard.
 * started_ and restored_ allow one takeover and one return, with console text held back in
 * between.
 */
#include "platform/terminal/terminal.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
// Must precede the curses header, which declares cchar_t, setcchar() and mvadd_wch(), used in
// render(), only under this macro.
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

namespace platform {

int terminfo_colors(int fd);            // terminal_caps.cpp
std::string terminfo_missing(int fd);  // terminal_caps.cpp

namespace {
Terminal* g_terminal = nullptr;
void restore_at_exit() {
    if (g_terminal) g_terminal->restore();
}
// PC colour number -> curses colour number.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
}  // namespace

int EventMouse::buttons() {
    if (poll) poll();
    return held_;
}

// Positions are kept at eight units to a cell: column 10, row 5 becomes x 80, y 40. held_ is a
// mask of the buttons now down: with 1 held, a press of 2 gives 3, and a release of 1 then leaves
// 2.
void EventMouse::on_event(int col, int row, int button_bit, bool pressed) {
    x_ = col * 8;
    y_ = row * 8;
    if (pressed)
        held_ |= button_bit;
    else
        held_ &= ~button_bit;
}

bool TerminalKeyboard::key_waiting() {
    term_.drain_input();
    return !term_.queue().empty();
}

// Keys and mouse events both come on the terminal's input.
int TerminalKeyboard::wake_fd() { return term_.started() ? STDIN_FILENO : -1; }

// Compares the terminal's running count with the one seen at the previous call, so an arrival is
// reported once. Input read by a mouse query counts too, which keeps Machine::sleep_for_input()
// from sleeping while a key may already be queued.
bool TerminalKeyboard::took_input_since_asked() {
    const unsigned long now = term_.inputs_taken();
    const bool taken = now != asked_at_;
    asked_at_ = now;
    return taken;
}

// Blocks until a key word is queued. The 50 ms limit brings the loop back to drain_input() even
// without input, so signals are still checked and screen changes drawn.
uint16_t TerminalKeyboard::read_key() {
    for (;;) {
        term_.drain_input();
        if (!term_.queue().empty()) {
            uint16_t w = term_.queue().front();
            term_.queue().pop_front();
            return w;
        }
        term_.wait_input(50);
    }
}

uint16_t curses_key_to_word(int ch) {
    if (ch >= KEY_F(1) && ch <= KEY_F(12)) {
        static constexpr uint16_t kF[12] = {keys::F1, keys::F2, keys::F3, keys::F4, keys::F5,  keys::F6,
                                            keys::F7, keys::F8, keys::F9, keys::F10, keys::F11, keys::F12};
        return kF[ch - KEY_F(1)];
    }
    switch (ch) {
    case KEY_HOME: return keys::Home;
    case KEY_END: return keys::End;
    case KEY_PPAGE: return keys::PgUp;
    case KEY_NPAGE: return keys::PgDn;
    case KEY_UP: return keys::Up;
    case KEY_DOWN: return keys::Down;
    case KEY_LEFT: return keys::Left;
    case KEY_RIGHT: return keys::Right;
    case KEY_IC: return keys::Ins;
    case KEY_DC: return keys::Del;
    case KEY_ENTER: return keys::Enter;
    case KEY_BACKSPACE: return keys::Backspace;
    // Keypad keys in application mode carry the keypad's scan codes.
    case KEY_A1: return 0x4737;
    case KEY_A3: return 0x4939;
    case KEY_B2: return 0x4C35;
    case KEY_C1: return 0x4F31;
    case KEY_C3: return 0x5133;
    default: break;
    }
    if (ch == '\n' || ch == '\r') return keys::Enter;
    if (ch >= 0 && ch < 256) return key_word_for_char(static_cast<unsigned char>(ch));
    return 0;
}

Terminal::Terminal() : keyboard_(*this) {
    g_terminal = this;
    std::atexit(restore_at_exit);
    // A button query first reads waiting input, and reset() first tries the takeover, because the
    // mouse counts as present only once start() has succeeded.
    mouse_.poll = [this] { drain_input(); };
    mouse_.start = [this] { start(); };
}

Terminal::~Terminal() {
    restore();
    if (g_terminal == this) g_terminal = nullptr;
}

int Terminal::video_mode() {
    refusal_.clear();
    if (!isatty(STDOUT_FILENO) || !isatty(STDIN_FILENO)) {
        refusal_ = "standard input and output must be a terminal of at least 80 x 25 "
                   "(a run without one takes --script FILE)";
        return 0x12;
    }
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) {
        refusal_ = "the terminal's size cannot be read; the station needs at least 80 x 25";
        return 0x12;
    }
    if (ws.ws_col < 80 || ws.ws_row < 25) {
        refusal_ = "the terminal is " + std::to_string(ws.ws_col) + " x " + std::to_string(ws.ws_row) +
                   " (columns x rows); the station needs at least 80 x 25";
        if (status_line) refusal_ += ", and 80 x 26 to show the bench's status row as well";
        return 0x12;
    }
    // Before the takeover the colour count comes from terminfo, afterwards from what start()
    // stored. A count of 256 gives mode 3 and a count of 0 gives mode 7.
    if (!started_) {
        int colors = terminfo_colors(STDOUT_FILENO);
        if (colors == -2) {
            refusal_ = "the terminal " + term_name() + " is unknown to terminfo";
            return 0x12;
        }
        return colors >= 8 ? 3 : 7;
    }
    return colors_ >= 8 ? 3 : 7;
}

std::string Terminal::term_name() {
    const char* term = std::getenv("TERM");
    return std::string("TERM=") + (term && *term ? term : "(not set)");
}

std::string Terminal::unusable() const {
    if (!isatty(STDOUT_FILENO) || !isatty(STDIN_FILENO)) return {};
    const std::string missing = terminfo_missing(STDOUT_FILENO);
    if (missing.empty()) return {};
    if (missing == "unknown") return "the terminal " + term_name() + " is unknown to terminfo";
    return "the terminal " + term_name() + " has no " + missing +
           ", which the station needs; run it in a terminal that has them (xterm-256color, linux, screen)";
}

void Terminal::start() {
    if (started_ || restored_) return;
    // curses takes the character encoding from the locale and the escape delay from the
    // environment as it initialises, so both are set before initscr(). The final 0 keeps an
    // ESCDELAY the user has set.
    std::setlocale(LC_ALL, "");
    setenv("ESCDELAY", "25", 0);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
    if (!initscr()) return;
    started_ = true;
    // In raw mode Ctrl-C arrives as a character, not a signal. nodelay() below makes getch()
    // return ERR when nothing waits, which ends the loop in read_pending().
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    if (has_colors()) {
        start_color();
        // pair_of() reads colors_ and pairs_, so both are set before the loop.
        colors_ = COLORS;
        pairs_ = COLOR_PAIRS;
        for (int a = 0; a < 256; ++a) {
            Pair pr = pair_of(static_cast<uint8_t>(a));
            if (pr.index) init_pair(pr.index, pr.fg, pr.bg);
        }
    }
    mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON2_PRESSED |
                  BUTTON2_RELEASED | REPORT_MOUSE_POSITION,
              nullptr);
    // Without click detection a press is reported at once, not held back to be merged with its
    // release into a click.
    mouseinterval(0);
    mouse_.set_present(true);
    drawn_version_ = 0;
}

// The colour pair of a PC attribute and its curses colours: 16 x 16 pairs on a terminal with
// bright colours and enough pairs, else 8 x 8 (bright foregrounds then drawn bold).
Terminal::Pair Terminal::pair_of(uint8_t attr) const {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
    const bool wide = colors_ >= 16 && pairs_ > 256;
    if (!wide) {
        fg &= 7;
        bg &= 7;
        if (fg == 7 && bg == 0) return {0, 0, 0};
        // Pair 0 is the terminal's default and stands for 7 on 0; the rest are numbered without a
        // gap. Foreground 6 on 0 gives 7, 0 on 1 gives 8 + 1 - 1 = 8, and 7 on 7 gives 63, so 64
        // pairs are enough.
        int idx = bg * 8 + fg + 1 - ((bg * 8 + fg) > 7 ? 1 : 0);
        if (idx >= pairs_) return {0, 0, 0};
        return {static_cast<short>(idx), kPcToCurses[fg], kPcToCurses[bg]};
    }
    // Indices run from 1 to 256, hence the need for more than 256 pairs. Attribute 0x1E is
    // foreground 14 on background 1: index 16 + 14 + 1 = 31, curses colours 3 + 8 = 11 on 4.
    return {static_cast<short>(bg * 16 + fg + 1), static_cast<short>(kPcToCurses[fg & 7] + ((fg & 8) ? 8 : 0)),
            static_cast<short>(kPcToCurses[bg & 7] + ((bg & 8) ? 8 : 0))};
}

void Terminal::render() {
    if (!started_ || !screen_) return;
    std::string status = status_line && started_ ? status_line(COLS) : std::string();
    if (screen_->version() == drawn_version_ && status == drawn_status_) return;
    const bool wide = colors_ >= 16 && pairs_ > 256;
    for (int r = 0; r < TextScreen::kRows; ++r) {
        for (int c = 0; c < TextScreen::kCols; ++c) {
            const Cell& cell = screen_->at(c, r);
            attr_t a = A_NORMAL;
            short pair = 0;
            if (colors_ >= 8) {
                pair = pair_of(cell.attr).index;
                if (!wide && (cell.attr & 0x08)) a |= A_BOLD;
            } else {
                // Monochrome: underline for foreground 1, reverse for a light background, bold for bright.
                if ((cell.attr & 0x70) == 0x70) a |= A_REVERSE;
                else if ((cell.attr & 0x07) == 0x01) a |= A_UNDERLINE;
                if (cell.attr & 0x08) a |= A_BOLD;
            }
            wchar_t wc[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), 0};
            cchar_t cc;
            setcchar(&cc, wc, a, pair, nullptr);
            mvadd_wch(r, c, &cc);
        }
    }
    // Row 25, counted from 0, exists only with 26 lines or more. It is cleared first so that a
    // shorter status leaves no tail of the old one.
    if (LINES > TextScreen::kRows) {
        move(TextScreen::kRows, 0);
        clrtoeol();
        if (!status.empty()) mvaddnstr(TextScreen::kRows, 0, status.c_str(), COLS);
    }
    drawn_status_ = status;
    move(screen_->cursor_row(), screen_->cursor_col());
    refresh();
    drawn_version_ = screen_->version();
}

void Terminal::idle(const TextScreen& screen) {
    check_signals();
    // The pointer is kept for later renders from drain_input() and wait_input(), so the screen
    // must outlive them.
    screen_ = &screen;
    start();
    render();
}

void Terminal::drain_input() {
    check_signals();
    start();
    render();
    if (!started_) return;
    read_pending();
}

bool Terminal::read_pending() {
    bool any = false, intercepted = false;
    for (;;) {
        int ch = getch();
        if (ch == ERR) break;
        // Goes up once per call, however many codes are read; callers only look for a change.
        if (!any) ++inputs_taken_;
        any = true;
        if (ch == KEY_MOUSE) {
            MEVENT ev;
            while (getmouse(&ev) == OK) {
                struct { mmask_t press, release; int bit; } const kMap[] = {
                    {BUTTON1_PRESSED, BUTTON1_RELEASED, 1},
                    {BUTTON3_PRESSED, BUTTON3_RELEASED, 2},
                    {BUTTON2_PRESSED, BUTTON2_RELEASED, 4}};
                bool any = false;
                for (auto& m : kMap) {
                    if (ev.bstate & m.press) { mouse_.on_event(ev.x, ev.y, m.bit, true); any = true; }
                    if (ev.bstate & m.release) { mouse_.on_event(ev.x, ev.y, m.bit, false); any = true; }
                }
                // With no listed button changed, bit 0 leaves held_ alone and records just the
                // position.
                if (!any) mouse_.on_event(ev.x, ev.y, 0, true);
            }
            continue;
        }
        if (ch == KEY_RESIZE) {
            // Version 0 makes the next render() repaint the cells that clear() blanks here.
            drawn_version_ = 0;
            clear();
            continue;
        }
        uint16_t w = curses_key_to_word(ch);
        if (!w) continue;
        if (intercept && intercept(w)) {
            intercepted = true;
            continue;
        }
        queue_.push_back(w);
    }
    // A key the bench took (the jig's button, a new monitor) changes what the status row
    // says: drawn now, not at the program's next change of the screen.
    if (intercepted) render();
    return any || !queue_.empty();
}

void Terminal::wait_input(int ms) {
    render();
    pollfd p{STDIN_FILENO, POLLIN, 0};
    ::poll(&p, 1, ms);
}

void Terminal::console_write(std::string_view text) {
    // Printed now, the text would land in the curses screen; restore() writes it, in order, after
    // endwin().
    if (started_ && !restored_) {
        pending_console_.append(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Terminal::clear_console() {
    // Only before the terminal is taken over (curses draws it afterwards), and never into a
    // pipe or a file.
    if (started_ || restored_ || !isatty(STDOUT_FILENO)) return;
    std::fputs("\033[H\033[2J", stdout);
    std::fflush(stdout);
}

void Terminal::restore() {
    if (restored_) return;
    // Set first, so a second call from the destructor or the exit handler does nothing, and
    // start() can no longer take the terminal.
    restored_ = true;
    if (started_) {
        // Mouse reports are turned off before curses ends, or the shell would receive them as
        // stray input.
        mousemask(0, nullptr);
        curs_set(1);
        endwin();
        started_ = false;
    }
    if (!pending_console_.empty()) {
        std::fwrite(pending_console_.data(), 1, pending_console_.size(), stdout);
        pending_console_.clear();
    }
    std::fflush(stdout);
}

}  // namespace platform
