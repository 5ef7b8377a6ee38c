#pragma once
// A station on a headless machine for the data-module tests: a script keyboard, the virtual
// clock, idle lines; files in a scratch folder of their own.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builds/builds.h"
#include "data/modelinf.h"
#include "platform/headless/script.h"
#include "station/station.h"

namespace datatest {

class Harness {
public:
    explicit Harness(std::vector<std::string> script = {}, const station::Build& b = station::kStamperBuild) {
        m.clock = m.make<platform::VirtualClock>();
        runner = std::make_unique<platform::ScriptRunner>(m, std::move(script), stdout, stderr);
        m.keyboard = &runner->keyboard();
        m.mouse = &runner->mouse();
        m.video = m.make<platform::FixedVideoBios>(3);
        m.lpt = m.make<platform::IdleParallelPort>();
        m.com1 = m.make<platform::IdleUart>();
        m.com2 = m.make<platform::IdleUart>();
        s = std::make_unique<station::Station>(m, b);
        station::Count_ModelInfo(*s);
        // "peek": the test looks at the station at that point of the script.
        runner->add_verbs([this](const std::string& verb, const std::string&, std::string&, bool check) {
            if (check) return verb == "peek";
            if (verb != "peek") return false;
            if (on_peek) on_peek();
            return true;
        });
    }
    std::function<void()> on_peek;
    std::string row(int row1) const { return m.screen.row_utf8(row1 - 1); }
    std::string screen() const { return m.screen.dump_utf8(); }

    platform::Machine m;
    std::unique_ptr<platform::ScriptRunner> runner;
    std::unique_ptr<station::Station> s;
};

// Keeps what one screen row showed while the program waited (messages that are taken away
// again before the test looks).
class RowRecorder final : public platform::FrontEnd {
public:
    explicit RowRecorder(int row1) : row_(row1 - 1) {}
    void idle(const platform::TextScreen& screen) override {
        const std::string r = screen.row_utf8(row_);
        if (!r.empty() && (shown.empty() || shown.back() != r)) shown.push_back(r);
    }
    void console_write(std::string_view) override {}
    std::vector<std::string> shown;

private:
    int row_;
};

// A scratch folder that is the current directory while it lives (data files are opened as
// typed, relative to it).
class ScratchDir {
public:
    ScratchDir() {
        char tmpl[] = "/tmp/datatest.XXXXXX";
        dir_ = mkdtemp(tmpl);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~ScratchDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_, old_;
};

// n hexadecimal digits of a running pattern: byte k is (k * 7 + 3) & 0xFF.
// Byte k of a test data file: the EDID header (the reader refuses a file without it), then a
// pattern that no two neighbouring bytes share.
inline int pattern(int k) {
    static constexpr int kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    return k < 8 ? kHeader[k] : (k * 7 + 3) & 0xFF;
}
inline std::string digits(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        const int byte = pattern(i / 2);
        out += "0123456789ABCDEF"[i % 2 ? byte & 0xF : byte >> 4];
    }
    return out;
}

inline std::vector<uint8_t> read_hex_file(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < t.size() && t[i] != '\n'; i += 2) out.push_back(static_cast<uint8_t>(std::stoi(t.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::filesystem::path examples_dir() { return std::filesystem::path(STATION_SOURCE_DIR) / "examples"; }

}  // namespace datatest
