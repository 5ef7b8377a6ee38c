#pragma once
// The terminal front end on ncursesw: renders the 80 x 25 cells with their PC attributes,
// turns keys into BIOS key words and mouse events into the mouse driver's state, and gives
// the terminal back on every way out.
#include <deque>
#include <functional>
#include <string>

#include "platform/machine.h"

namespace platform {

// The mouse driver's state as built from press and release events.
class EventMouse final : public Mouse {
public:
    bool reset() override {
        if (start) start();
        return present_;
    }
    void show_pointer() override {}
    int buttons() override;
    void position(int& x, int& y) override { x = x_; y = y_; }

    // A press or release of button bit (1 left, 2 right, 4 middle) at a text cell (from 0).
    void on_event(int col, int row, int button_bit, bool pressed);
    void set_present(bool p) { present_ = p; }
    std::function<void()> poll;   // drains pending terminal input before a state read
    std::function<void()> start;  // takes the terminal over (the driver answers once it has)

private:
    int x_ = 0, y_ = 0, held_ = 0;
    bool present_ = false;
};

class Terminal;

class TerminalKeyboard final : public Keyboard {
public:
    explicit TerminalKeyboard(Terminal& t) : term_(t) {}
    bool key_waiting() override;
    uint16_t read_key() override;
    int wake_fd() override;
    // Keys and mouse events alike: whatever the terminal's reads took in since the last ask.
    bool took_input_since_asked() override;

private:
    Terminal& term_;
    unsigned long asked_at_ = 0;
};

class Terminal final : public FrontEnd {
public:
    Terminal();
    ~Terminal() override;

    void idle(const TextScreen& screen) override;
    void console_write(std::string_view text) override;
    void restore() override;
    void clear_console() override;

    // The video BIOS view of this terminal: 3 on a colour terminal of at least 80 x 25,
    // 7 on a monochrome one, 0x12 (a graphics mode) when it is smaller.
    int video_mode();
    // Why video_mode() found no text mode (the size found and the size needed), for standard
    // error once the terminal is given back; empty when it found one.
    const std::string& refusal() const { return refusal_; }
    // Before the screen is taken over: why this terminal cannot run the station (it lacks
    // cursor addressing or function keys, or terminfo does not know it); empty when it can
    // or when standard input and output are not a terminal (the video-mode check tells that).
    std::string unusable() const;

    Keyboard& keyboard() { return keyboard_; }
    EventMouse& mouse() { return mouse_; }

    // Read everything the terminal has sent into the key queue and the mouse state.
    void drain_input();
    // Wait up to ms for terminal input (no busy core), rendering first.
    void wait_input(int ms);
    std::deque<uint16_t>& queue() { return queue_; }
    // How many reads of the terminal's input found something (keys or mouse events).
    unsigned long inputs_taken() const { return inputs_taken_; }

    // A key word the bench wants for itself (F11, F12); true when taken.
    std::function<bool(uint16_t)> intercept;
    // A one-line status shown below the station's 25 rows when the terminal has room; it is
    // given the terminal's width.
    std::function<std::string(int width)> status_line;
    const TextScreen* screen() const { return screen_; }
    bool started() const { return started_; }

private:
    bool read_pending();  // true when anything arrived or keys are queued
    static std::string term_name();  // "TERM=..." as the environment has it
    void start();
    void render();
    struct Pair { short index, fg, bg; };
    Pair pair_of(uint8_t attr) const;

    bool started_ = false;
    bool restored_ = false;
    int colors_ = 0;
    int pairs_ = 0;
    uint64_t drawn_version_ = 0;
    std::string drawn_status_;
    std::string refusal_;
    const TextScreen* screen_ = nullptr;
    std::string pending_console_;
    std::deque<uint16_t> queue_;
    unsigned long inputs_taken_ = 0;
    TerminalKeyboard keyboard_;
    EventMouse mouse_;
};

// ncurses key code -> BIOS key word (0 for codes that have none).
uint16_t curses_key_to_word(int ch);

class TerminalVideoBios final : public VideoBios {
public:
    explicit TerminalVideoBios(Terminal& t) : term_(t) {}
    int get_mode() override { return mode_set_ ? mode_ : term_.video_mode(); }
    void set_mode(int mode) override { mode_ = mode; mode_set_ = true; }
    bool ddc_capabilities(uint8_t&, uint8_t&) override { return false; }
    bool ddc_read_edid(std::array<uint8_t, 128>&) override { return false; }

private:
    Terminal& term_;
    int mode_ = 3;
    bool mode_set_ = false;
};

}  // namespace platform
