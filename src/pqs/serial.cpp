#include "pqs/serial.h"

#include <cstring>
#include <string_view>

#include "platform/keyboard.h"
#include "pqs/pqs.h"
#include "station/video.h"

namespace station {

namespace {

platform::Uart* port_uart(Station& s, int port) {
    if (port == 0) return s.m.com1;
    if (port == 1) return s.m.com2;
    return nullptr;
}

// The transmitter-empty wait has no time limit, as on the station PC; it sleeps between
// polls so that a slow line does not cost a core.
void wait_transmitter_empty(Station& s, platform::Uart& u) {
    while (!(u.read_lsr() & platform::lsr::ThrEmpty)) delay(s, 1);
}

// Pause between key polls while only the keyboard is watched (the probe paces the others).
constexpr unsigned kKeyPollMs = 8;

bool is_enter(uint16_t w) { return w == platform::keys::Enter || w == 0xE00D; }

// Text at a cursor position (counted from 1) in the normal attribute, as gotoxy and cprintf
// put it. The waits show their prompt on every pass; when it is already there, with the
// cursor behind it, nothing is redrawn, so a waiting station leaves the screen unchanged.
void show_at(Station& s, int column, int row, const char* text) {
    const platform::TextScreen& scr = s.m.screen;
    const int n = static_cast<int>(std::strlen(text));
    bool shown = column - 1 + n < platform::TextScreen::kCols && scr.cursor_row() == row - 1 &&
                 scr.cursor_col() == column - 1 + n;
    for (int i = 0; shown && i < n; ++i) {
        const platform::Cell& c = scr.at(column - 1 + i, row - 1);
        shown = c.ch == static_cast<uint8_t>(text[i]) && c.attr == scr.normal_attr();
    }
    if (shown) return;
    gotoxy(s, column, row);
    cputs(s, text);
}

// Between two probes of a line that cannot answer before input or a device's event (the bench's
// jig with its button up): a probe now would find nothing, so on the real clock the station
// sleeps until something can have changed and then probes on at the line's own pace. A real
// line is probed every 8 ms, as it must be: only a probe can find its signal.
void rest_while_line_quiet(Station& s, platform::Uart& u) {
    if (u.receive_quiet()) s.m.rest_until_input(&u);
}

// The keypad "3" begins the 3-and-Enter command only from release 4.45 on.
bool keypad_three_is_command(const Station& s) { return s.build.program != Program::Stamp440; }

}  // namespace

int Initial_Serial_Port(Station& s, int port) {
    platform::Uart* u = port_uart(s, port);
    if (!u) return 0;
    // 0xE3: 9600 baud, no parity, one stop bit, 8 data bits (0xFA in the QC build: 7E1).
    u->bios_init(s.build.serial_params);
    wait_transmitter_empty(s, *u);
    return 1;
}

void Write_MCR(Station& s, int port, int value) {
    platform::Uart* u = port_uart(s, port);
    if (u) u->write_mcr(static_cast<uint8_t>(value));
}

int OutSignal_Ok_Error(Station& s, int port, int signal) {
    platform::Uart* u = port_uart(s, port);
    if (!u) return 0;
    // The pulse keeps its width whatever comes (the row may already say it was given); a
    // signal that came leaves at the idle point after it.
    u->write_mcr(static_cast<uint8_t>(signal));
    s.m.hold_ms(500);
    u->write_mcr(0);
    s.m.idle();
    return 1;
}

int OutSignal_Cue(Station& s) {
    if (platform::Uart* u = port_uart(s, 0)) u->next_pulse_is_cue();
    return OutSignal_Ok_Error(s, 0, 1);
}

bool File_Or_Week_Key(Station& s, uint16_t key_word) {
    if (key_word == platform::keys::F5) s.key = 24;
    else if (key_word == platform::keys::F6) s.key = 4;
    else return false;
    return true;
}

bool Probe_Loopback(Station& s, int port) {
    platform::Uart* u = port_uart(s, port);
    if (!u) return false;
    wait_transmitter_empty(s, *u);
    u->write_data(kProbeByte);
    // One character takes about 1 ms at 9600 baud; the jig has 8 ms to send it back.
    delay(s, 8);
    if (u->read_lsr() & platform::lsr::DataReady) {
        u->read_data();
        return true;
    }
    return false;
}

int InSignal_Reset(Station& s, int port) {
    Clr_buffer(s);
    delay(s, 1000);
    if (!port_uart(s, port)) return 0;
    for (;;) {
        if (Probe_Loopback(s, port)) return 1;
        if (kbhit(s)) break;
        rest_while_line_quiet(s, *port_uart(s, port));
    }
    // A typed line releases the station too: up to 31 keys, no editing, ended by Enter.
    char tmp[32] = {};
    for (int n = 0; n < 31; ++n) {
        uint16_t w = bioskey_read(s);
        if (is_enter(w)) break;
        tmp[n] = static_cast<char>(w & 0xFF);
    }
    Clr_buffer(s);
    return (std::strcmp(tmp, "3") == 0 || std::strcmp(tmp, "31") == 0) ? 3 : 1;
}

int InSignal_Reset_OR_SendDataToPQS(Station& s, int port) {
    if (!port_uart(s, port)) return 0;
    for (;;) {
        if (Probe_Loopback(s, port)) {
            // With PQS labels the cycle starts once the monitor's PQS label is scanned.
            while (Enable_PQS_MODEL(s)) {
                show_at(s, 60, 2, "Wait to PQS label...");
                if (!kbhit(s)) {
                    // Only a key ends this wait: on the real clock it sleeps until one comes.
                    if (!s.m.rest_until_input()) delay(s, kKeyPollMs);
                    continue;
                }
                const int r = GetBarcode_PQSLabel(s, s.MY_ID, s.PQS_Barcode, 0);
                Clr_buffer(s);
                if (r == 2) PQS_Data_Display(s);
                else if (r != 4) return r;
            }
            Clr_buffer(s);
            return 1;
        }
        show_at(s, 60, 2, "Standby...          ");
        // A mouse button goes back to the main loop with nothing yet, so that its menu and
        // its right-button exit work during the standby too (the button is still down there).
        if (s.nUseMouse == 1 && (LeftbPressed(s) || RightbPressed(s))) return 0;
        if (!kbhit(s)) {
            rest_while_line_quiet(s, *port_uart(s, port));
            continue;
        }
        if (Enable_PQS_MODEL(s)) {
            const int r = GetBarcode_PQSLabel(s, s.MY_ID, s.PQS_Barcode, 1);
            Clr_buffer(s);
            if (r == 2) PQS_Data_Display(s);
            else if (r == 3) return 3;
            continue;
        }
        uint16_t w = bioskey_read(s);
        const uint8_t scan = static_cast<uint8_t>(w >> 8), ch = static_cast<uint8_t>(w & 0xFF);
        if (File_Or_Week_Key(s, w)) return 3;
        const bool main_three = scan == 0x04;
        const bool keypad_three = scan == 0x51 && ch == '3' && keypad_three_is_command(s);
        if (main_three || keypad_three) {
            if (is_enter(bioskey_read(s))) {
                s.key = 0;
                Clr_buffer(s);
                return 3;
            }
        }
        Clr_buffer(s);
    }
}

}  // namespace station

namespace station {

void UART_MCR_CONTROL(Station& s, unsigned base, int bits) {
    const int port = base == 0x3F8 ? 0 : base == 0x2F8 ? 1 : -1;
    if (port < 0) return;
    // The pulse keeps its width whatever comes (the row may already say it was given); a
    // signal that came leaves at the idle point after it.
    Write_MCR(s, port, bits);
    s.m.hold_ms(500);
    Write_MCR(s, port, 0);
    s.m.idle();
}

}  // namespace station
