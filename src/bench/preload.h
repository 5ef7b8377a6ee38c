#pragma once
// Starting the bench with data files ready: "--sim=load=FILE[,FILE2][,date=YYYYMMDD]" loads
// FILE (and FILE2 as the digital EDID of a dual-input model) once the station has started,
// by the station's own load command (as after F5), stamped with the given date or today's.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace bench {

struct Preload {
    std::string analog, digital;  // paths as given
    bool dated = false;                // date= was given (else the date of the day)
    int year = 0, month = 0, day = 0;
    int readback_wait = 1;             // readback=1|2: the answer to the read-back wait question
    bool readback_given = false;
    bool wanted() const { return !analog.empty(); }
    // The names the station shows: the last part of each path.
    static std::string name_of(const std::string& path);
};

// The --sim settings as the bench reads them: split at every comma, empty items kept.
std::vector<std::string> setting_items(const std::string& settings);

// Takes the preload settings out of the --sim settings and leaves the rest for the bench.
// False with error set for a wrong setting (a file name the station cannot hold, a bad date).
// name_max: the longest file name the program takes.
bool take_preload(std::string& settings, Preload& p, std::string& error, size_t name_max = 12);

// Passes everything to the real keyboard and runs action once, at the first poll: the
// program polls the keyboard only once it has started and waits for commands. A first key
// (when given) then comes before any of the real keyboard's.
class FirstPollKeyboard final : public platform::Keyboard {
public:
    // after: looked at every later poll (the start-up ends the run there when the load the
    // action started was refused).
    FirstPollKeyboard(platform::Keyboard& real, std::function<void()> action, uint16_t first_key = 0,
                      std::function<void()> after = {})
        : real_(real), action_(std::move(action)), first_key_(first_key), after_(std::move(after)) {}
    bool key_waiting() override {
        fire();
        return first_key_ != 0 || real_.key_waiting();
    }
    uint16_t read_key() override {
        fire();
        if (const uint16_t w = first_key_) {
            first_key_ = 0;
            return w;
        }
        return real_.read_key();
    }
    bool fired() const { return fired_; }
    int wake_fd() override { return real_.wake_fd(); }
    uint64_t next_event_ns() override { return real_.next_event_ns(); }

private:
    void fire() {
        if (fired_) {
            if (after_) after_();
            return;
        }
        fired_ = true;  // before the action: the loader itself reads keys
        action_();
    }
    platform::Keyboard& real_;
    std::function<void()> action_;
    uint16_t first_key_;
    std::function<void()> after_;
    bool fired_ = false;
};

}  // namespace bench
