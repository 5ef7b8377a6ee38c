#pragma once
// Headless front end: a script of keys, typed text, clicks, waits, screen dumps and
// expectations drives the program on the virtual clock.
//
// A script line is taken whenever the program polls for input and everything the previous
// lines gave it has been consumed, so an expectation sees the screen as the program left it
// before asking for more. When the script has run out and the program has gone on polling for
// input for a second of virtual time with nothing changing on the screen, the run ends with
// the program's normal shut-down.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

class ScriptRunner;

class ScriptKeyboard final : public Keyboard {
public:
    explicit ScriptKeyboard(ScriptRunner& r) : runner_(r) {}
    bool key_waiting() override;
    uint16_t read_key() override;
    void push(uint16_t w) { queue_.push_back(w); }
    bool empty() const { return queue_.empty(); }

private:
    ScriptRunner& runner_;
    std::deque<uint16_t> queue_;
};

// A click holds the button down until the program has seen it down, and then for a short
// press of 30 ms of virtual time, so every check of one pass (left, then right) sees the same
// state and a "wait for the release" loop ends.
class ScriptMouse final : public Mouse {
public:
    explicit ScriptMouse(ScriptRunner& r) : runner_(r) {}
    bool reset() override { return present_; }
    void show_pointer() override {}
    int buttons() override;
    void position(int& x, int& y) override { x = x_; y = y_; }
    void click(int x, int y, int button_bit, uint64_t now) {
        x_ = x; y_ = y; held_ = button_bit; seen_ = false; pressed_at_ = now;
    }
    bool idle() const { return held_ == 0; }
    // The program has seen the button down (or nothing is held): the click is taken.
    bool taken() const { return held_ == 0 || seen_; }
    // A click the program never looks at is let go after a while, so the script goes on.
    void drop_if_unseen(uint64_t now) {
        if (held_ && !seen_ && now - pressed_at_ >= kUnseenDropNs) held_ = 0;
    }
    void set_present(bool p) { present_ = p; }

private:
    ScriptRunner& runner_;
    static constexpr uint64_t kClickHoldNs = 30000000;
    static constexpr uint64_t kUnseenDropNs = 2000000000;
    uint64_t pressed_at_ = 0;
    int x_ = 0, y_ = 0, held_ = 0;
    bool seen_ = false, present_ = true;
    uint64_t seen_at_ = 0;
};

class ScriptRunner {
public:
    // A verb that another part (the bench) understands: returns true when it took the line;
    // error is set when it took it but the line is wrong. check_only: only say whether the
    // line is well formed (before the run), do nothing.
    using VerbHandler =
        std::function<bool(const std::string& verb, const std::string& args, std::string& error, bool check_only)>;

    ScriptRunner(Machine& m, std::vector<std::string> lines, std::FILE* out = stdout, std::FILE* err = stderr);
    static bool load(const std::string& path, std::vector<std::string>& lines, std::string& error);

    void add_verbs(VerbHandler h) { handlers_.push_back(std::move(h)); }
    ScriptKeyboard& keyboard() { return keyboard_; }
    ScriptMouse& mouse() { return mouse_; }

    // Called by every input poll of the program (keyboard, mouse, serial status).
    // found_input: the poll found something for the program.
    void on_input_poll(bool found_input);
    bool finished() const { return next_ >= lines_.size(); }
    // Every line with a verb has run (what is left is blank lines and comments).
    bool all_run() const;
    // A check failed or a line's input was never taken (the run ended by ScriptFailed).
    bool failed() const { return failed_; }
    // The first line that has not run, from 1 (0 when all have).
    size_t first_unrun() const;
    // No line runs until ready() holds (the bench's preload finishing its load); a run whose
    // hold lasts a minute of script time fails with "script line 1: " + what.
    void hold_until(std::function<bool()> ready, std::string what) {
        hold_ = std::move(ready);
        hold_what_ = std::move(what);
    }
    // Every line well formed (verbs, numbers, the bench's verbs too)? Before the run starts;
    // false with "script line N: ..." in error.
    bool check_lines(std::string& error);
    // Looks at the screen for the texts that "seen" lines ahead wait for (at every idle point).
    void observe();
    uint64_t now_ns() const;

    // The checking lines (expect, expect-row, seen, a bench verb's expect: jig expect, host
    // expect, ...) and the armed bench verbs (at EVENT N ..., which pass when they struck), and
    // how each went: the report of a scripted acceptance run.
    struct Check {
        enum State { NotRun, Passed, Failed } state = NotRun;
        size_t line = 0;         // from 1
        std::string text;        // the line as written
        std::string message;     // why it failed
        std::string screen;      // the screen when it failed
        uint64_t at_ns = 0;      // when it ran, on the program's clock
        uint64_t wall_ns = 0;    // when it ran, on the wall clock (steady, from the runner's start)
    };
    const std::vector<Check>& checks() const { return checks_; }
    // Why the run ended at a line that is not a check ("" when it did not).
    const std::string& stopped_by() const { return stopped_by_; }
    // The line that ended the run as an error (a wrong line, input never taken, the program
    // ending before the script's last line); line 0 for the script as a whole.
    struct RunError {
        bool set = false;
        size_t line = 0;
        std::string text;     // the line as written
        std::string message;  // "script line N: ..."
        uint64_t wall_ns = 0;
    };
    const RunError& run_error() const { return run_error_; }
    // The line now running (from 1; 0 before the first).
    size_t current_line() const { return current_line_; }
    // A check found failed after its line ran (an armed verb whose moment never came).
    void fail_check(size_t line, const std::string& why);
    // The program ended before the script's last line ran: the last line run is the error.
    void program_ended();
    // The script could not be taken as a whole (it cannot be read): an error of line 0.
    void script_refused(const std::string& why);
    // Nanoseconds on the wall clock since the runner was made.
    uint64_t wall_ns() const;

private:
    struct Line {
        std::string verb, args, targs;  // args as written after the verb; targs trimmed
    };
    struct Click {
        int x, y, button;
    };
    struct Watch {
        size_t line;  // from 1
        std::string text;
        bool seen;
    };
    static bool split(const std::string& raw, Line& l);
    // Empty when the line is well formed; fills what run_line needs of it.
    std::string check(const Line& l, Click* click, int* number, std::string* text);
    void watch_following();
    void run_line(const std::string& line);
    [[noreturn]] void fail(const std::string& why);
    bool consumed() const { return keyboard_.empty() && mouse_.idle(); }
    // The program has taken the input of the line that gave it (the last key read, the click
    // seen down): the window of the seen lines after it opens then.
    bool taken() const { return keyboard_.empty() && mouse_.taken(); }
    void open_window_when_taken();
    // The seen line at next_ may run: its text has been seen, or the program has shown the
    // same screen for a quiet second (or a minute has passed), so it can only fail now.
    bool seen_line_due(size_t line, uint64_t now);

    Machine& m_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
    size_t current_line_ = 0;
    std::FILE* out_;
    std::FILE* err_;
    ScriptKeyboard keyboard_;
    ScriptMouse mouse_;
    std::vector<VerbHandler> handlers_;
    uint64_t wait_until_ns_ = 0;
    uint64_t last_activity_ns_ = 0;
    uint64_t last_version_ = 0;
    bool in_poll_ = false;
    bool pending_ = false;  // a line's input is still with the program
    uint64_t pending_since_ns_ = 0;
    std::vector<Watch> watch_;  // the seen lines that follow the last other line
    uint64_t watch_version_ = 0;
    bool window_on_take_ = false;  // the window opens once the pending input is taken
    uint64_t seen_hold_since_ns_ = 0;
    size_t seen_hold_line_ = 0;
    std::function<bool()> hold_;
    std::string hold_what_;
    uint64_t hold_since_ns_ = 0;
    bool holding_ = false;
    bool failed_ = false;
    std::vector<Check> checks_;
    std::string stopped_by_;
    RunError run_error_;
    uint64_t wall_start_ns_ = 0;
    void set_run_error(size_t line, const std::string& message);
    Check* check_at(size_t line);
};

// The checks of a script run as a JUnit XML report: one test case per checking line, named by
// its line number and text; a failed one carries the reason and the screen, the line that
// ended the run is an error, those the run did not reach are skipped with the reason. suite:
// the program's name; script: the script's name.
// Text for an XML attribute or element: the special characters escaped, the characters XML 1.0
// does not allow (controls other than tab and line feed) left out.
std::string xml_escaped(const std::string& t);

// seconds: the wall time of the run; bench_seconds: the time on the program's clock (a
// virtual one runs far ahead of the wall), reported as a property when not negative.
std::string junit_report(const ScriptRunner& r, const std::string& suite, const std::string& script,
                         const std::string& timestamp, double seconds, double bench_seconds = -1);

// The headless front end: output goes straight to standard output, nothing is rendered.
class HeadlessFrontEnd final : public FrontEnd {
public:
    void idle(const TextScreen&) override {
        check_signals();
        if (script) script->observe();
    }
    ScriptRunner* script = nullptr;  // looks at every screen the program shows while it waits
    void console_write(std::string_view text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
};

}  // namespace platform
