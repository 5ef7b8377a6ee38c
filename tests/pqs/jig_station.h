#pragma once
// A headless station on the virtual clock with the bench jig on COM1 and a quiet PQS line on
// COM2, and a keyboard the test fills. Waits that outlast what the test gave them end the
// test instead of hanging it.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/jig.h"
#include "bench/log.h"
#include "builds/builds.h"
#include "platform/headless/script.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "station/station.h"

namespace station_test {

struct OutOfInput {};  // the code under test waited for more than the test gave it

class TestKeyboard final : public platform::Keyboard {
public:
    explicit TestKeyboard(platform::Clock& c) : clock_(c) {}
    bool key_waiting() override {
        poll();
        return !queue.empty();
    }
    uint16_t read_key() override {
        poll();
        // The operator answers when the station waits for a key.
        if (queue.empty() && !replies.empty()) {
            queue.assign(replies.front().begin(), replies.front().end());
            replies.pop_front();
        }
        // Up to a minute of bench time for what the test arranged to happen meanwhile.
        for (int ms = 0; queue.empty(); ++ms) {
            if (ms > 60000) throw OutOfInput{};
            clock_.delay_ms(1);
            poll();
        }
        uint16_t w = queue.front();
        queue.pop_front();
        ++taken;
        return w;
    }
    void type(const std::string& text) {
        for (unsigned char c : text) queue.push_back(platform::key_word_for_char(c));
    }
    void poll() {
        if (++polls > 2000000) throw OutOfInput{};
        if (on_poll) on_poll();
    }

    std::deque<uint16_t> queue;
    std::deque<std::vector<uint16_t>> replies;  // key runs, each given at a blocking read
    std::function<void()> on_poll;
    unsigned long polls = 0, taken = 0;

private:
    platform::Clock& clock_;
};

// The key words of text as typed, and Enter after them.
inline std::vector<uint16_t> key_words(const std::string& text, bool enter = true) {
    std::vector<uint16_t> w;
    for (unsigned char ch : text) w.push_back(platform::key_word_for_char(ch));
    if (enter) w.push_back(platform::keys::Enter);
    return w;
}

struct JigStation {
    explicit JigStation(const station::Build& build = station::kStamperBuild)
        : log(clock), jig(clock, &log), pqs(clock, &log), keyboard(clock) {
        m.plug(clock, keyboard, mouse, video, lpt, jig, pqs);
        s = std::make_unique<station::Station>(m, build);
    }
    // Runs fn once the bench clock has passed at_ms (checked at every input poll).
    void at(uint64_t at_ms, std::function<void()> fn) {
        auto prev = keyboard.on_poll;
        auto done = std::make_shared<bool>(false);
        keyboard.on_poll = [this, at_ms, fn, prev, done] {
            if (prev) prev();
            if (!*done && clock.now_ns() >= at_ms * 1000000u) {
                *done = true;
                fn();
            }
        };
    }
    uint64_t now_ms() { return clock.now_ns() / 1000000u; }
    std::string row(int row1) { return m.screen.row_utf8(row1 - 1); }  // rows counted from 1
    std::string screen() { return m.screen.dump_utf8(); }

    platform::VirtualClock clock;
    bench::BenchLog log;
    bench::BenchJig jig;
    bench::QuietPqsLine pqs;
    TestKeyboard keyboard;
    platform::NoMouse mouse;
    platform::IdleParallelPort lpt;
    platform::FixedVideoBios video{3};
    platform::Machine m;
    std::unique_ptr<station::Station> s;
};

}  // namespace station_test
