#pragma once
// A whole station on the bench, headless: the bench's board, monitor and jig on a virtual
// clock, a script for the operator, and the program's own start-up and main loop. Data files
// are opened from the examples folder, as a line engineer would run it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/eeprom.h"
#include "bench/jig.h"
#include "builds/builds.h"
#include "platform/ddc_source.h"
#include "platform/headless/script.h"
#include "station/ddc.h"
#include "station/station.h"

namespace testing_support {

struct BenchStation {
    platform::Machine m;
    platform::VirtualClock clock;
    platform::FixedVideoBios video{3};              // the text modes
    std::unique_ptr<platform::DdcVideoBios> ddc;    // with the bench's video card behind them
    platform::HeadlessFrontEnd front;
    std::unique_ptr<bench::Bench> bench;
    std::unique_ptr<platform::ScriptRunner> script;
    std::unique_ptr<platform::I2cAdapterCalls> adapter_calls;  // a test's calls in place of the bench's
    std::unique_ptr<platform::I2cAdapter> adapter;  // with bus=i2c: the bench's adapter in place of the board
    std::unique_ptr<station::Station> s;
    std::filesystem::path old_dir;

    BenchStation(std::vector<std::string> lines, const std::string& settings = "",
                 const station::Build& build = station::kStamperBuild, std::FILE* out = stdout) {
        old_dir = std::filesystem::current_path();
        std::filesystem::current_path(std::string(STATION_SOURCE_DIR) + "/examples");
        std::string error;
        bench::BenchSetup setup;
        setup.edid2_monitor = build.program == station::Program::Stamper2;  // its EEPROM answers at 0xA2
        bench = bench::Bench::create(settings, clock, error, setup);
        if (!bench) throw std::runtime_error(error);
        script = std::make_unique<platform::ScriptRunner>(m, std::move(lines), out, stderr);
        bench::Bench* b = bench.get();
        script->add_verbs([b](const std::string& v, const std::string& a, std::string& e, bool check) {
            return b->script_verb(v, a, e, check);
        });
        ddc = std::make_unique<platform::DdcVideoBios>(video, bench->video_card());
        m.plug(clock, script->keyboard(), script->mouse(), *ddc, bench->lpt(), bench->com1(), bench->com2(), &front);
        if (platform::I2cAdapterCalls* calls = bench->adapter_calls()) {
            const uint16_t eeprom = build.program == station::Program::Stamper2 ? 0x51 : 0x50;
            adapter = std::make_unique<platform::I2cAdapter>("bench", "of the bench", *calls,
                                                             std::vector<uint16_t>{eeprom});
            if (std::string why = adapter->open(); !why.empty()) throw std::runtime_error(why);
            m.i2c = adapter.get();
        }
        s = std::make_unique<station::Station>(m, build);
    }
    ~BenchStation() { std::filesystem::current_path(old_dir); }

    // Start-up and the program's main loop until F10 or the end of the script; true when the
    // loop ended.
    // options: the station's arguments, separated by blanks ("R P").
    bool run(const char* options) {
        std::vector<std::string> words;
        for (const char* p = options; *p;) {
            while (*p == ' ') ++p;
            const char* e = p;
            while (*e && *e != ' ') ++e;
            if (e > p) words.emplace_back(p, e);
            p = e;
        }
        std::vector<const char*> argv;
        for (const auto& w : words) argv.push_back(w.c_str());
        s->build.parse_options(*s, static_cast<int>(argv.size()), argv.data());
        station::Station_Startup(*s);
        try {
            s->build.main_loop(*s);
            return true;
        } catch (const platform::ScriptFinished&) {
            return false;
        } catch (const platform::ScriptFailed&) {
            ADD_FAILURE() << "a script expectation failed (the screen is on standard error)";
            return false;
        }
    }
    // The program's whole run (its own start-up, loop and shut-down) with these station
    // arguments; the exit code, or -1 when the script ran out first.
    int run_program(std::vector<const char*> args) {
        try {
            s->build.run(*s, static_cast<int>(args.size()), args.data());
        } catch (const platform::ProgramExit& e) {
            return e.code;
        } catch (const platform::ScriptFinished&) {
            return -1;
        } catch (const platform::ScriptFailed&) {
            ADD_FAILURE() << "a script expectation failed (the screen is on standard error)";
            return -2;
        }
        return 0;
    }
    std::string screen() const { return m.screen.dump_utf8(); }
    std::array<uint8_t, 256>& eeprom(int which = 0) { return bench->eeprom(which).memory(); }
    const std::vector<bench::BenchJig::Pulse>& pulses() { return bench->jig().pulses(); }
};

// A scratch file of this test process in the build tree (ctest runs each case in a process of
// its own, side by side), removed when the process ends.
inline std::string scratch_file(const std::string& name) {
    static struct Scratch {
        std::vector<std::string> files;
        ~Scratch() {
            for (const std::string& f : files) std::remove(f.c_str());
        }
    } scratch;
    scratch.files.push_back(std::string(STATION_BINARY_DIR) + "/" + std::to_string(getpid()) + "_" + name);
    return scratch.files.back();
}

// Script lines, one part after another.
inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The operator's answers to F5 for one file: name, Y, the date, Y, and the port choice when
// the model offers it.
inline std::vector<std::string> load_lines(const std::string& file, const char* port = "1") {
    std::vector<std::string> l = {"key F5", "wait 10", "type " + file, "enter", "type y",
                                  "wait 10", "type 20040301", "type y"};
    if (port) l.push_back(std::string("type ") + port);
    l.push_back("wait 100");
    return l;
}

// The EEPROM of a monitor the production station has written from file with a label (without
// one: by the right button), in a scratch file of this process; prefix keeps callers' files apart.
inline std::string written_monitor(const std::string& prefix, const std::string& file, const std::string& label) {
    const std::string path = scratch_file(prefix + file + "_" + label + ".bin");
    BenchStation w(load_lines(file) + (label.empty() ? std::vector<std::string>{"click 300 100 right", "wait 4000"}
                                                     : std::vector<std::string>{"key F3", "wait 50", "type " + label,
                                                                                "enter", "wait 4000"}));
    w.run("W");
    EXPECT_EQ(w.pulses().size(), 1u) << w.screen();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.eeprom().data()), 256);
    return path;
}

}  // namespace testing_support
