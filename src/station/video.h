#pragma once
// Text screen, keyboard and mouse primitives, and the run-time library services the station
// uses everywhere (console output at the cursor, cursor positioning, delays, key reads).
#include <cstdint>

#include "station/station.h"

namespace station {

// --- video ---
int VideoMode(Station& s);
void SetSegment(Station& s);  // ends the program unless the mode is 2, 3 or 7
void Mode(Station& s, int mode);
void WriteString(Station& s, int column, int row, const char* text, int attribute);

// --- keyboard ---
int Clr_buffer(Station& s);
int GetFunctionKey(Station& s);

// --- mouse ---
void cmouses(Station& s, int* ax, int* bx, int* cx, int* dx);
void MouseReset(Station& s);
void CursorOn(Station& s);
int LeftbPressed(Station& s);
int RightbPressed(Station& s);
void MousePosition(Station& s, int* x, int* y);
void Sel_key(Station& s, int x, int y);

// --- run-time library ---
void clrscr(Station& s);
void gotoxy(Station& s, int column, int row);  // counted from 1
int cprintf(Station& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void cputs(Station& s, const char* text);
void delay(Station& s, unsigned ms);
// Until deadline_ns on the machine's clock, or sooner when input arrives (keys, mouse, line).
void wait_input(Station& s, uint64_t deadline_ns, platform::WakeSource* line);
bool kbhit(Station& s);            // a key word is waiting
uint16_t bioskey_read(Station& s); // waits for a key word and takes it
int getch(Station& s);             // character of the next key; 0 first for an extended key
long clock(Station& s);            // clock() ticks, 18.2 per second
[[noreturn]] void exit_program(Station& s, int code);
// Text for the program's standard output (usage text, start-up refusals).
void console_print(Station& s, const char* text);

}  // namespace station
