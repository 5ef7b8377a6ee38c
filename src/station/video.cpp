/*
 * Passes the station's screen, keyboard, mouse and timing calls on to the machine held in Station,
 * under the names of the old run-time library. Key reads, waits and delays run the machine's idle
 * step first, so loops built on them keep calling it. Key words arrive through bioskey_read;
 * GetFunctionKey and Sel_key turn a key or a menu click into a command in s.key, which the caller
 * then acts on. The mouse helpers go through cmouses, which takes and returns register-style
 * values. Leaving the program is an exception, thrown by exit_program.
 */
#include "station/video.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace station {

int VideoMode(Station& s) { return s.m.video->get_mode(); }

void SetSegment(Station& s) {
    int mode = VideoMode(s);
    if (mode == 7) {
        s.video_seg = 0xB000;
    } else if (mode == 2 || mode == 3) {
        s.video_seg = 0xB800;
    } else {
        console_print(s, "\n\tVideo must be in 80 colum text mode.\n");
        // Does not return, so video_mode below is stored for an accepted mode only.
        exit_program(s, 1);
    }
    s.video_mode = mode;
}

void Mode(Station& s, int mode) {
    s.m.video->set_mode(mode);
    // Setting a mode clears the text memory.
    s.m.screen.set_normal_attr(0x07);
    s.m.screen.clear();
    s.m.idle();
}

void WriteString(Station& s, int column, int row, const char* text, int attribute) {
    if (!text) return;
    s.m.screen.write_string(column, row, text, static_cast<uint8_t>(attribute));
}

// Takes waiting keys until none is left, so that an earlier press cannot answer a later prompt.
int Clr_buffer(Station& s) {
    while (kbhit(s)) bioskey_read(s);
    return 0;
}

// Returns 1 with s.key set for a key in the build's table, 2 for an ordinary character, and 0 for
// no key or an extended key outside the table. A waiting key is taken in each of these cases, so
// the caller cannot read it again.
int GetFunctionKey(Station& s) {
    if (!kbhit(s)) return 0;
    uint16_t w = bioskey_read(s);
    // The low byte is the character. It is zero for an extended key, whose scan code is the high
    // byte: 0x3B00 gives scan 0x3B.
    if (w & 0xFF) return 2;
    uint8_t scan = static_cast<uint8_t>(w >> 8);
    for (int i = 0; i < s.build.function_key_count; ++i) {
        if (s.build.function_keys[i][0] == scan) {
            s.key = s.build.function_keys[i][1];
            return 1;
        }
    }
    return 0;
}

void cmouses(Station& s, int* ax, int* bx, int* cx, int* dx) {
    platform::Mouse& mouse = *s.m.mouse;
    switch (*ax) {
    case 0:
        *ax = mouse.reset() ? 0xFFFF : 0;
        *bx = 2;
        break;
    case 1:
        mouse.show_pointer();
        break;
    case 3: {
        s.m.idle();
        *bx = mouse.buttons();
        int x = 0, y = 0;
        mouse.position(x, y);
        *cx = x;
        *dx = y;
        break;
    }
    default:
        break;
    }
}

// Function 0 answers 0xFFFF in ax when a mouse is there. A build that requires one ends the
// program without it; the others go on with nUseMouse at 0.
void MouseReset(Station& s) {
    int ax = 0, bx = 0, cx = 0, dx = 0;
    cmouses(s, &ax, &bx, &cx, &dx);
    if (s.build.mouse_required) {
        if (ax != 0xFFFF) {
            console_print(s, "mouse hardware or software not installed.\n");
            exit_program(s, 1);
        }
        s.nUseMouse = 1;
        return;
    }
    s.nUseMouse = (ax == 0xFFFF) ? 1 : 0;
}

void CursorOn(Station& s) {
    int ax = 1, bx = 0, cx = 0, dx = 0;
    cmouses(s, &ax, &bx, &cx, &dx);
}

int LeftbPressed(Station& s) {
    int ax = 3, bx = 0, cx = 0, dx = 0;
    cmouses(s, &ax, &bx, &cx, &dx);
    return bx & 1;
}

int RightbPressed(Station& s) {
    int ax = 3, bx = 0, cx = 0, dx = 0;
    cmouses(s, &ax, &bx, &cx, &dx);
    // The right button is bit 1, so pressed returns 2 and not 1.
    return bx & 2;
}

void MousePosition(Station& s, int* x, int* y) {
    int ax = 3, bx = 0, cx = 0, dx = 0;
    cmouses(s, &ax, &bx, &cx, &dx);
    *x = cx;
    *y = dx;
}

namespace {
struct Range { int from, to, command; };
// Menu row click ranges in virtual pixels, both ends included.
constexpr Range kTwoEdids[] = {{1, 56, 24},    {72, 128, 4},   {144, 192, 33}, {208, 280, 22}, {296, 312, 23},
                               {328, 416, 32}, {432, 488, 29}, {504, 552, 88}, {568, 632, 34}};
constexpr Range kOneEdid[] = {{8, 64, 24},    {80, 136, 4},   {152, 232, 33}, {248, 320, 22},
                              {336, 352, 23}, {368, 464, 32}, {480, 536, 29}, {560, 616, 34}};
constexpr Range kStamper2[] = {{8, 96, 24},    {120, 168, 4},  {192, 248, 33}, {368, 408, 22},
                               {424, 464, 23}, {488, 536, 29}, {560, 616, 34}};

// A click in a gap between two ranges matches nothing and leaves s.key as it was.
template <size_t N> void pick(Station& s, const Range (&t)[N], int x) {
    for (const Range& r : t) {
        if (x >= r.from && x <= r.to) {
            s.key = r.command;
            return;
        }
    }
}
}  // namespace

void Sel_key(Station& s, int x, int y) {
    // A text row is 8 virtual pixels high, so 192 is row 24 counted from 0, the bottom of a 25-row
    // screen. The same x can mean different commands: 300 gives 23 in kTwoEdids but 22 in
    // kOneEdid.
    if (y != 192) return;
    if (s.build.menu == Build::Menu::Stamper2)
        pick(s, kStamper2, x);
    else if (s.nUseJigPortNo == 3)
        pick(s, kTwoEdids, x);
    else
        pick(s, kOneEdid, x);
}

void clrscr(Station& s) {
    s.m.screen.clear();
    s.m.clear_console();
}

void gotoxy(Station& s, int column, int row) { s.m.screen.gotoxy(column, row); }

int cprintf(Station& s, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    if (static_cast<size_t>(n) >= sizeof buf) {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        // The first pass used up the argument list, so it is started again for the second one. The
        // extra byte holds the terminator and is dropped before the text is shown.
        va_start(ap, fmt);
        std::vsnprintf(big.data(), big.size(), fmt, ap);
        va_end(ap);
        big.pop_back();
        s.m.screen.put_text(big);
    } else {
        s.m.screen.put_text(std::string_view(buf, static_cast<size_t>(n)));
    }
    return n;
}

void cputs(Station& s, const char* text) {
    if (text) s.m.screen.put_text(text);
}

void delay(Station& s, unsigned ms) {
    s.m.idle();
    s.m.delay_ms(ms);
    s.m.idle();
}

void wait_input(Station& s, uint64_t deadline_ns, platform::WakeSource* line) {
    s.m.idle();
    s.m.wait_for_input(deadline_ns, line);
    s.m.idle();
}

bool kbhit(Station& s) {
    s.m.idle();
    return s.m.keyboard->key_waiting();
}

uint16_t bioskey_read(Station& s) {
    s.m.idle();
    return s.m.read_key();
}

// An extended key takes two calls: 0x3B00 returns 0 and keeps 0x3B, which the next call returns
// without reading the keyboard.
int getch(Station& s) {
    if (s.pending_scan_) {
        int c = s.pending_scan_;
        s.pending_scan_ = 0;
        return c;
    }
    uint16_t w = bioskey_read(s);
    if ((w & 0xFF) == 0 || (w & 0xFF) == 0xE0) {
        if ((w & 0xFF) == 0) {
            s.pending_scan_ = w >> 8;
            return 0;
        }
    }
    return w & 0xFF;
}

long clock(Station& s) { return s.m.clock->clock_ticks(); }

void exit_program(Station&, int code) { throw platform::ProgramExit{code}; }

void console_print(Station& s, const char* text) { s.m.console(text); }

}  // namespace station
