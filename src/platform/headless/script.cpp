#include "platform/headless/script.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "platform/files.h"
#include "platform/printable.h"

namespace platform {

namespace {
constexpr uint64_t kPollCostNs = 1000000;       // an empty input poll lets 1 ms pass
constexpr uint64_t kQuietEndNs = 1000000000;    // script done and a quiet second: the run ends
// Once the program has taken everything a line gave it, it gets this long (of polls that find
// nothing) to act on it before the next line runs: a released button is read back with the
// pointer position, a key may open a prompt that polls again at once.
constexpr uint64_t kSettleNs = 20000000;
// A line's input that the program has not taken in this long ends the script (a key while the
// program waits for something else entirely), so no script waits for ever.
constexpr uint64_t kStallNs = 60000000000ull;

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}
}  // namespace

// The poll may run script lines that push keys, so the queue is looked at again afterwards instead
// of reusing the first answer.
bool ScriptKeyboard::key_waiting() {
    runner_.on_input_poll(!queue_.empty());
    return !queue_.empty();
}

// Polling with nothing found lets virtual time pass and lines run. With the script at its end and
// no key coming, the ScriptFinished exception is what leaves the loop.
uint16_t ScriptKeyboard::read_key() {
    while (queue_.empty()) runner_.on_input_poll(false);
    uint16_t w = queue_.front();
    queue_.pop_front();
    return w;
}

// With a press first seen at 100 ms the button reads down up to 129 ms, and a poll at 130 ms or
// later returns 0. Polls that find it held spend time too, so a release loop ends.
int ScriptMouse::buttons() {
    runner_.on_input_poll(held_ != 0);
    if (held_ == 0) return 0;
    const uint64_t now = runner_.now_ns();
    if (!seen_) {  // held until the program has seen it down, then for a short press
        seen_ = true;
        seen_at_ = now;
    } else if (now - seen_at_ >= kClickHoldNs) {
        held_ = 0;
    }
    return held_;
}

uint64_t ScriptRunner::now_ns() const { return m_.clock->now_ns(); }

uint64_t ScriptRunner::wall_ns() const {
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t).count()) - wall_start_ns_;
}

void ScriptRunner::set_run_error(size_t line, const std::string& message) {
    if (run_error_.set) return;
    run_error_.set = true;
    run_error_.line = line;
    run_error_.text = line >= 1 && line <= lines_.size() ? trim(lines_[line - 1]) : std::string();
    run_error_.message = message;
    run_error_.wall_ns = wall_ns();
}

void ScriptRunner::fail_check(size_t line, const std::string& why) {
    failed_ = true;
    Check* k = check_at(line);
    if (!k) return;
    k->state = Check::Failed;
    k->message = "script line " + std::to_string(line) + ": " + why;
    k->wall_ns = wall_ns();
}

void ScriptRunner::program_ended() {
    if (all_run() || failed_) return;
    const size_t next = first_unrun();
    stopped_by_ = "the program ended at script line " + std::to_string(current_line_) + ", before line " +
                  std::to_string(next) + " ran";
    set_run_error(current_line_, "script line " + std::to_string(current_line_) +
                                     ": the program ended after this line, before line " + std::to_string(next) +
                                     " ran");
}

void ScriptRunner::script_refused(const std::string& why) {
    stopped_by_ = why;
    set_run_error(0, why);
}

ScriptRunner::ScriptRunner(Machine& m, std::vector<std::string> lines, std::FILE* out, std::FILE* err)
    : m_(m), lines_(std::move(lines)), out_(out), err_(err), keyboard_(*this), mouse_(*this) {
    wall_start_ns_ = wall_ns();
    watch_following();  // seen lines at the top look from the start
    for (size_t i = 0; i < lines_.size(); ++i) {
        Line l;
        if (!split(lines_[i], l)) continue;
        // A bench verb's expectation ("jig expect ok 1", "host expect frames 5") is a check, and
        // so is an armed verb: it passes when its moment came.
        const bool own = l.verb == "expect" || l.verb == "expect-row" || l.verb == "seen";
        const bool other = l.verb != "key" && l.verb != "keyword" && l.verb != "type" && l.verb != "click" &&
                           l.verb != "wait" && l.verb != "dump" && l.verb != "enter";
        const bool bench_check = other && !own && (l.targs.rfind("expect", 0) == 0 || l.verb == "at");
        if (!own && !bench_check) continue;
        Check k;
        k.line = i + 1;
        k.text = trim(lines_[i]);
        checks_.push_back(std::move(k));
    }
}

ScriptRunner::Check* ScriptRunner::check_at(size_t line) {
    for (Check& k : checks_)
        if (k.line == line) return &k;
    return nullptr;
}

bool ScriptRunner::all_run() const { return first_unrun() == 0; }

size_t ScriptRunner::first_unrun() const {
    for (size_t i = next_; i < lines_.size(); ++i) {
        Line l;
        if (split(lines_[i], l)) return i + 1;
    }
    return 0;
}

bool ScriptRunner::load(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    // A script is lines of a few words; 4 MiB is far beyond any acceptance script.
    constexpr size_t kMostBytes = 4u << 20;
    std::string text, why;
    const bool ok = path == "-" ? read_stream(0, kMostBytes, text, why)
                                : read_regular_file(path, kMostBytes, text, why);
    if (!ok) {
        error = "cannot read the script " + (path == "-" ? std::string("on standard input") : path) + ": " + why;
        return false;
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return true;
}

void ScriptRunner::on_input_poll(bool found_input) {
    if (in_poll_) return;
    in_poll_ = true;
    struct Reset { bool& b; ~Reset() { b = false; } } reset{in_poll_};
    check_signals();
    observe();

    const uint64_t now = m_.clock->now_ns();
    if (m_.screen.version() != last_version_) {
        last_version_ = m_.screen.version();
        last_activity_ns_ = now;
    }
    if (found_input) {
        last_activity_ns_ = now;
        m_.clock->spend_ns(kPollCostNs);
        return;
    }
    mouse_.drop_if_unseen(now);
    if (pending_ && consumed()) {
        pending_ = false;
        wait_until_ns_ = std::max(wait_until_ns_, now + kSettleNs);
    }
    if (pending_ && now - pending_since_ns_ >= kStallNs)
        fail("the program has not taken this line's input for " + std::to_string(kStallNs / 1000000000u) + " s");
    if (now < wait_until_ns_) {
        m_.clock->spend_ns(kPollCostNs);
        return;
    }
    // The preload's load runs first: no line before it has finished.
    if (hold_ && !hold_()) {
        if (!holding_) {
            holding_ = true;
            hold_since_ns_ = now;
        }
        if (now - hold_since_ns_ >= kStallNs) {
            current_line_ = first_unrun();
            fail(hold_what_);
        }
        m_.clock->spend_ns(kPollCostNs);
        return;
    }
    if (holding_) {
        holding_ = false;
        last_activity_ns_ = now;
        watch_following();  // seen lines at the top look from the end of the preload
    }
    while (next_ < lines_.size() && consumed()) {
        Line l;
        const bool has_verb = split(lines_[next_], l);
        if (has_verb && l.verb == "seen" && !seen_line_due(next_ + 1, m_.clock->now_ns())) break;
        current_line_ = next_ + 1;
        const bool other = has_verb && l.verb != "seen";
        run_line(lines_[next_++]);
        if (Check* k = check_at(current_line_)) {
            k->state = Check::Passed;
            k->at_ns = m_.clock->now_ns();
            k->wall_ns = wall_ns();
        }
        if (!consumed()) {
            pending_ = true;
            pending_since_ns_ = m_.clock->now_ns();
        }
        // The window of the seen lines that follow opens here, or once the program has taken
        // this line's input: what stood on the screen before it took it does not count.
        if (other) {
            if (consumed()) watch_following();
            else open_window_when_taken();
        }
        if (!consumed() || m_.clock->now_ns() < wait_until_ns_) {
            last_activity_ns_ = m_.clock->now_ns();
            return;
        }
    }
    // Input the program does not take (a click while it reads only keys) still lets time
    // pass, so that a click is let go and a script never holds the program in a busy loop.
    m_.clock->spend_ns(kPollCostNs);
    if (!consumed()) return;
    if (next_ >= lines_.size() && m_.clock->now_ns() - last_activity_ns_ >= kQuietEndNs) throw ScriptFinished{};
}

void ScriptRunner::fail(const std::string& why) {
    failed_ = true;
    std::fprintf(err_, "script line %zu: %s\n", current_line_, printable(why).c_str());
    std::string screen = m_.screen.dump_utf8();
    if (Check* k = check_at(current_line_); k && k->state == Check::NotRun) {
        k->state = Check::Failed;
        k->message = "script line " + std::to_string(current_line_) + ": " + why;
        k->screen = screen;
        k->at_ns = m_.clock->now_ns();
        k->wall_ns = wall_ns();
    } else {
        stopped_by_ = "script line " + std::to_string(current_line_) + ": " + why;
        set_run_error(current_line_, stopped_by_);
    }
    std::fwrite(screen.data(), 1, screen.size(), err_);
    std::fputs("----\n", err_);
    std::fflush(err_);
    throw ScriptFailed{2};
}

// Returns false for blank lines and comments. "type  ab" with two blanks gives verb "type", args "
// ab" and targs "ab".
bool ScriptRunner::split(const std::string& raw, Line& l) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') return false;
    size_t sp = t.find_first_of(" \t");
    l.verb = t.substr(0, sp);
    // Arguments keep their inner blanks; for "type" and "expect" even the leading ones after
    // the single separating blank count.
    l.args.clear();
    size_t after = line.find(l.verb) + l.verb.size();
    if (after < line.size()) l.args = line.substr(after + 1);
    l.targs = trim(l.args);
    return true;
}

namespace {

bool whole_number(const std::string& t, long max, long& v) {
    if (t.empty() || t.size() > 12 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    v = std::strtol(t.c_str(), nullptr, 10);
    return v <= max;
}

}  // namespace

std::string ScriptRunner::check(const Line& l, Click* click, int* number, std::string* text) {
    const std::string& v = l.verb;
    if (v == "key") {
        if (!key_word_by_name(l.targs.c_str())) return "unknown key '" + l.targs + "'";
    } else if (v == "keyword") {
        char* end = nullptr;
        unsigned long w = std::strtoul(l.targs.c_str(), &end, 16);
        if (l.targs.empty() || *end || w > 0xFFFF) return "keyword takes a hexadecimal key word";
    } else if (v == "type") {
        if (l.args.empty()) return "type takes the text to type";
        for (unsigned char c : l.args)
            if (!key_word_for_char(c)) return "cannot type that character";
    } else if (v == "enter" || v == "dump") {
        if (!l.targs.empty()) return v + " takes nothing after it";
    } else if (v == "click") {
        std::istringstream is(l.targs);
        std::string x, y, button, extra;
        long px = 0, py = 0;
        is >> x >> y >> button;
        if (!whole_number(x, 100000, px) || !whole_number(y, 100000, py) || (button != "left" && button != "right") ||
            (is >> extra))
            return "click takes X Y left|right";
        if (click) *click = {static_cast<int>(px), static_cast<int>(py), button == "left" ? 1 : 2};
    } else if (v == "wait") {
        long ms = 0;
        if (!whole_number(l.targs, 100000000, ms)) return "wait takes milliseconds";
        if (number) *number = static_cast<int>(ms);
    } else if (v == "expect" || v == "seen") {
        if (l.targs.empty()) return v + " takes the text to look for";
    } else if (v == "expect-row") {
        std::istringstream is(l.args);
        std::string n, rest;
        long r = 0;
        is >> n;
        if (!whole_number(n, TextScreen::kRows, r) || r < 1) return "expect-row takes a row from 1 to 25";
        std::getline(is, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (trim(rest).empty()) return "expect-row takes a row and the text to look for";
        if (number) *number = static_cast<int>(r);
        if (text) *text = rest;
    } else {
        std::string error;
        for (auto& h : handlers_)
            if (h(l.verb, l.targs, error, true)) return error;
        return "unknown verb '" + v + "'";
    }
    return "";
}

bool ScriptRunner::check_lines(std::string& error) {
    for (size_t i = 0; i < lines_.size(); ++i) {
        Line l;
        if (!split(lines_[i], l)) continue;
        if (std::string why = check(l, nullptr, nullptr, nullptr); !why.empty()) {
            error = "script line " + std::to_string(i + 1) + ": " + printable(why);
            stopped_by_ = error;
            set_run_error(i + 1, error);
            return false;
        }
    }
    return true;
}

void ScriptRunner::open_window_when_taken() {
    watch_.clear();
    window_on_take_ = true;
    observe();
}

bool ScriptRunner::seen_line_due(size_t line, uint64_t now) {
    for (const Watch& w : watch_)
        if (w.line == line && w.seen) return true;
    if (seen_hold_line_ != line) {
        seen_hold_line_ = line;
        seen_hold_since_ns_ = now;
    }
    if (now - seen_hold_since_ns_ >= kStallNs) return true;
    return !window_on_take_ && now - last_activity_ns_ >= kQuietEndNs;
}

void ScriptRunner::watch_following() {
    window_on_take_ = false;
    watch_.clear();
    for (size_t i = next_; i < lines_.size(); ++i) {
        Line l;
        if (!split(lines_[i], l)) continue;  // blank lines and comments do not end the run of seen lines
        if (l.verb != "seen") break;
        watch_.push_back({i + 1, l.args, false});
    }
    watch_version_ = 0;
    observe();
}

void ScriptRunner::observe() {
    if (window_on_take_ && taken()) watch_following();  // calls observe again with the window open
    if (watch_.empty() || m_.screen.version() == watch_version_) return;
    watch_version_ = m_.screen.version();
    const std::string screen = m_.screen.dump_utf8();
    for (Watch& w : watch_)
        if (!w.seen && screen.find(w.text) != std::string::npos) w.seen = true;
}

void ScriptRunner::run_line(const std::string& raw) {
    Line l;
    if (!split(raw, l)) return;
    Click click{};
    int number = 0;
    std::string text;
    if (std::string why = check(l, &click, &number, &text); !why.empty()) fail(why);
    const std::string& verb = l.verb;

    if (verb == "key") {
        keyboard_.push(key_word_by_name(l.targs.c_str()));
    } else if (verb == "keyword") {
        keyboard_.push(static_cast<uint16_t>(std::strtoul(l.targs.c_str(), nullptr, 16)));
    } else if (verb == "type") {
        for (unsigned char c : l.args) keyboard_.push(key_word_for_char(c));
    } else if (verb == "enter") {
        keyboard_.push(keys::Enter);
    } else if (verb == "click") {
        mouse_.click(click.x, click.y, click.button, m_.clock->now_ns());
    } else if (verb == "wait") {
        wait_until_ns_ = m_.clock->now_ns() + uint64_t(number) * 1000000u;
    } else if (verb == "dump") {
        std::string screen = m_.screen.dump_utf8();
        std::fwrite(screen.data(), 1, screen.size(), out_);
        std::fputs("----\n", out_);
        std::fflush(out_);
    } else if (verb == "expect") {
        if (m_.screen.dump_utf8().find(l.args) == std::string::npos) fail("expected \"" + l.args + "\" on the screen");
    } else if (verb == "seen") {
        // One more look, so that a text on the screen right now counts. The match is by line
        // number because two seen lines may hold the same text.
        observe();
        bool seen = false;
        for (const Watch& w : watch_)
            if (w.line == current_line_) seen = w.seen;
        if (!seen) fail("\"" + l.args + "\" was not on the screen since the line before");
    } else if (verb == "expect-row") {
        // Rows count from 1 in the script and from 0 in row_utf8().
        if (m_.screen.row_utf8(number - 1).find(text) == std::string::npos)
            fail("expected \"" + text + "\" on row " + std::to_string(number));
    } else {
        std::string error;
        for (auto& h : handlers_) {
            if (h(verb, l.targs, error, false)) {
                if (!error.empty()) fail(error);
                return;
            }
        }
    }
}

}  // namespace platform
