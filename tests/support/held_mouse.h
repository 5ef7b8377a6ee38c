#pragma once
// A mouse button held down across other input, as an operator's thumb rests on it while the
// scanner types: "hold left|right MS" presses it and lets it go MS milliseconds of bench time
// later, without waiting for the program to look, so the release can fall in the middle of a
// cycle that polls nothing. The script's own clicks go through unchanged.
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/mouse.h"
#include "support/bench_station.h"

namespace testing_support {

class HeldButtonMouse final : public platform::Mouse {
public:
    HeldButtonMouse(platform::Mouse& inner, platform::Clock& clock) : inner_(inner), clock_(clock) {}
    bool reset() override { return inner_.reset(); }
    void show_pointer() override { inner_.show_pointer(); }
    int buttons() override {
        if (held_ && clock_.now_ns() >= release_at_ns_) held_ = 0;
        return inner_.buttons() | held_;
    }
    void position(int& x, int& y) override { inner_.position(x, y); }
    void hold(int button_bit, uint64_t ms) {
        held_ = button_bit;
        release_at_ns_ = clock_.now_ns() + ms * 1000000u;
    }
    int held() const { return held_; }

private:
    platform::Mouse& inner_;
    platform::Clock& clock_;
    int held_ = 0;
    uint64_t release_at_ns_ = 0;
};

// Plugs a HeldButtonMouse into the station and gives its script the verb.
struct HeldButton {
    HeldButtonMouse mouse;
    explicit HeldButton(BenchStation& b) : mouse(*b.m.mouse, b.clock) {
        b.m.mouse = &mouse;
        b.script->add_verbs([this](const std::string& verb, const std::string& args, std::string& error, bool check) {
            if (verb != "hold") return false;
            std::istringstream is(args);
            std::string button, extra;
            long ms = -1;
            if (!(is >> button >> ms) || (button != "left" && button != "right") || ms < 0 || (is >> extra))
                error = "hold takes left|right and milliseconds";
            else if (!check)
                mouse.hold(button == "left" ? 1 : 2, static_cast<uint64_t>(ms));
            return true;
        });
    }
};

}  // namespace testing_support
