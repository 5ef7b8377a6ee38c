#include "platform/headless/script.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/files.h"

namespace platform {

namespace {
constexpr uint64_t kPollCostNs = 1000000;       // an empty input poll lets 1 ms pass
constexpr uint64_t kQuietEndNs = 1000000000;    // script done and a quiet second: the run ends
// Once the program has taken everything a line gave it, it gets this long (of polls that find
// nothing) to act on it before the next line runs: a released button is read back with the
// pointer position, a key may open a prompt that polls again at once.
constexpr uint64_t kSettleNs = 20000000;

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}
}  // namespace

bool ScriptKeyboard::key_waiting() {
    runner_.on_input_poll(!queue_.empty());
    return !queue_.empty();
}

uint16_t ScriptKeyboard::read_key() {
    while (queue_.empty()) runner_.on_input_poll(false);
    uint16_t w = queue_.front();
    queue_.pop_front();
    return w;
}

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

ScriptRunner::ScriptRunner(Machine& m, std::vector<std::string> lines, std::FILE* out, std::FILE* err)
    : m_(m), lines_(std::move(lines)), out_(out), err_(err), keyboard_(*this), mouse_(*this) {}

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
    if (now < wait_until_ns_) {
        m_.clock->spend_ns(kPollCostNs);
        return;
    }
    while (next_ < lines_.size() && consumed()) {
        current_line_ = next_ + 1;
        run_line(lines_[next_++]);
        if (!consumed()) pending_ = true;
        if (!consumed() || m_.clock->now_ns() < wait_until_ns_) {
            last_activity_ns_ = m_.clock->now_ns();
            return;
        }
    }
    if (!consumed()) return;
    m_.clock->spend_ns(kPollCostNs);
    if (next_ >= lines_.size() && m_.clock->now_ns() - last_activity_ns_ >= kQuietEndNs) throw ScriptFinished{};
}

void ScriptRunner::fail(const std::string& why) {
    std::fprintf(err_, "script line %zu: %s\n", current_line_, why.c_str());
    std::string screen = m_.screen.dump_utf8();
    std::fwrite(screen.data(), 1, screen.size(), err_);
    std::fputs("----\n", err_);
    std::fflush(err_);
    throw ScriptFailed{2};
}

void ScriptRunner::run_line(const std::string& raw) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') return;
    size_t sp = t.find_first_of(" \t");
    std::string verb = t.substr(0, sp);
    // Arguments keep their inner blanks; for "type" and "expect" even the leading ones after
    // the single separating blank count.
    std::string args;
    {
        size_t vpos = line.find(verb);
        size_t after = vpos + verb.size();
        if (after < line.size()) args = line.substr(after + 1);
    }
    std::string targs = trim(args);

    if (verb == "key") {
        uint16_t w = key_word_by_name(targs.c_str());
        if (!w) fail("unknown key '" + targs + "'");
        keyboard_.push(w);
    } else if (verb == "keyword") {
        char* end = nullptr;
        unsigned long w = std::strtoul(targs.c_str(), &end, 16);
        if (targs.empty() || *end || w > 0xFFFF) fail("keyword takes a hexadecimal key word");
        keyboard_.push(static_cast<uint16_t>(w));
    } else if (verb == "type") {
        for (unsigned char c : args) {
            uint16_t w = key_word_for_char(c);
            if (!w) fail("cannot type that character");
            keyboard_.push(w);
        }
    } else if (verb == "enter") {
        keyboard_.push(keys::Enter);
    } else if (verb == "click") {
        std::istringstream is(targs);
        int x = 0, y = 0;
        std::string button;
        if (!(is >> x >> y >> button) || (button != "left" && button != "right"))
            fail("click takes X Y left|right");
        mouse_.click(x, y, button == "left" ? 1 : 2, m_.clock->now_ns());
    } else if (verb == "wait") {
        char* end = nullptr;
        long ms = std::strtol(targs.c_str(), &end, 10);
        if (targs.empty() || *end || ms < 0) fail("wait takes milliseconds");
        wait_until_ns_ = m_.clock->now_ns() + uint64_t(ms) * 1000000u;
    } else if (verb == "dump") {
        std::string screen = m_.screen.dump_utf8();
        std::fwrite(screen.data(), 1, screen.size(), out_);
        std::fputs("----\n", out_);
        std::fflush(out_);
    } else if (verb == "expect") {
        if (m_.screen.dump_utf8().find(args) == std::string::npos) fail("expected \"" + args + "\" on the screen");
    } else if (verb == "expect-row") {
        std::istringstream is(args);
        int row = 0;
        if (!(is >> row) || row < 1 || row > TextScreen::kRows) fail("expect-row takes a row from 1 to 25");
        std::string rest;
        std::getline(is, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (m_.screen.row_utf8(row - 1).find(rest) == std::string::npos)
            fail("expected \"" + rest + "\" on row " + std::to_string(row));
    } else {
        std::string error;
        for (auto& h : handlers_) {
            if (h(verb, targs, error)) {
                if (!error.empty()) fail(error);
                return;
            }
        }
        fail("unknown verb '" + verb + "'");
    }
}

}  // namespace platform
