#pragma once
// A headless machine for station tests: virtual clock, queued keys, a mouse driven by the
// test, fixed text mode, idle ports unless a test plugs its own in.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <vector>
#include <string>

#include "builds/builds.h"
#include "platform/headless/script.h"
#include "platform/machine.h"
#include "station/station.h"

namespace testing_support {

class QueueKeyboard final : public platform::Keyboard {
public:
    bool key_waiting() override { return !q.empty(); }
    uint16_t read_key() override {
        if (q.empty()) throw platform::ScriptFinished{};
        uint16_t w = q.front();
        q.pop_front();
        return w;
    }
    void type(const std::string& s) {
        for (unsigned char c : s) q.push_back(platform::key_word_for_char(c));
    }
    std::deque<uint16_t> q;
};

class TestMouse final : public platform::Mouse {
public:
    bool reset() override { return present; }
    void show_pointer() override { ++shown; }
    int buttons() override { return held; }
    void position(int& px, int& py) override { px = x; py = y; }
    bool present = true;
    int held = 0, x = 0, y = 0, shown = 0;
};

// A machine driven by script lines (the same verbs as --script), for whole-loop tests.
struct ScriptedMachine {
    platform::Machine m;
    platform::VirtualClock clock;
    platform::FixedVideoBios video{3};
    platform::IdleParallelPort lpt;
    platform::IdleUart com1, com2;
    platform::HeadlessFrontEnd front;
    std::unique_ptr<platform::ScriptRunner> script;

    explicit ScriptedMachine(std::vector<std::string> lines, std::FILE* out = stdout) {
        script = std::make_unique<platform::ScriptRunner>(m, std::move(lines), out, stderr);
        m.plug(clock, script->keyboard(), script->mouse(), video, lpt, com1, com2, &front);
        front.script = script.get();
    }
};

struct TestMachine {
    platform::Machine m;
    platform::VirtualClock clock;
    QueueKeyboard keyboard;
    TestMouse mouse;
    platform::FixedVideoBios video{3};
    platform::IdleParallelPort lpt;
    platform::IdleUart com1, com2;
    platform::HeadlessFrontEnd front;

    TestMachine() {
        m.plug(clock, keyboard, mouse, video, lpt, com1, com2, &front);
    }
};

// Path of a program built beside the tests.
inline std::string program_path(const char* name) { return std::string(STATION_BINARY_DIR) + "/" + name; }

// Runs a shell command; returns its exit status and fills out with its standard output.
int run_command(const std::string& cmd, std::string& out);

// A tool's run in this process (edidview, station-report): its status and what it wrote.
struct ToolResult {
    int status;
    std::string out, err;
};
using ToolMain = int (*)(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
ToolResult run_tool_main(ToolMain run, const std::vector<std::string>& args);

// A scratch folder in the build tree's test folder, removed with everything in it at the end.
struct ScratchDir {
    std::filesystem::path dir;
    explicit ScratchDir(const std::string& prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // dir/name (written with text when text is given).
    std::string file(const std::string& name) const { return (dir / name).string(); }
    std::string file(const std::string& name, const std::string& text) const;
};

}  // namespace testing_support
