/*
 * Builds a bench, a machine and a station that share one virtual clock, so link tests run without
 * real waiting. The constructor makes the bench from a settings string, plugs its parallel and
 * serial ports into the machine, then puts the station on that machine. Tests then set station
 * fields, call the link functions and check the EEPROM memory, the screen rows or the clock.
 */
#pragma once
// A station on a headless machine wired to the bench, on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bench/bench.h"
#include "bench/board.h"
#include "bench/eeprom.h"
#include "builds/builds.h"
#include "platform/headless/script.h"
#include "station/station.h"

namespace linktest {

// Any key the station waits for is there at once; the reads are counted.
class AnyKey final : public platform::Keyboard {
public:
    // Polling finds no key, while a blocking read returns Enter and is counted, so reads shows how
    // often the code stopped for the operator.
    bool key_waiting() override { return false; }
    uint16_t read_key() override { ++reads; return platform::keys::Enter; }
    int reads = 0;
};

struct BenchStation {
    explicit BenchStation(const station::Build& build = station::kStamperBuild, const std::string& settings = "",
                          const std::string& trace = "") {
        bench::BenchSetup setup;
        setup.edid2_monitor = build.program == station::Program::Stamper2;
        setup.trace = trace;
        std::string error;
        b = bench::Bench::create(settings, clock, error, setup);
        if (!b) ADD_FAILURE() << "bench settings: " << error;
        m.plug(clock, keys, mouse, video, b->lpt(), b->com1(), b->com2());
        s = std::make_unique<station::Station>(m, build);
        s->T = 1;
        s->EepromSave_FG = 0xA0;
        // With 0xAF here a board without 2Bi still passes the board check; tests that want it
        // refused set 0xA0.
        s->McuSave_FG = 0xAF;
        s->work_method = 1;
    }
    std::string row(int row0) const { return m.screen.row_bytes(row0); }
    std::string screen_text() const {
        std::string t;
        for (int r = 0; r < 25; ++r) t += m.screen.row_bytes(r) + "\n";
        return t;
    }
    bench::Eeprom& eeprom(int which) { return b->eeprom(which); }

    platform::VirtualClock clock;
    AnyKey keys;
    platform::NoMouse mouse;
    platform::FixedVideoBios video;
    platform::Machine m;
    // Members are destroyed in reverse order, so the station goes before the bench whose ports its
    // machine uses.
    std::unique_ptr<bench::Bench> b;
    std::unique_ptr<station::Station> s;
};

// A well-formed EDID of 128 or 256 bytes: header, checksums, bytes derived from seed.
inline void make_edid(int16_t* buf, int size, int seed) {
    static const int header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // All 256 entries are filled whatever the size; seed 2 at i = 8 gives 56 + 26 + 1 = 83.
    for (int i = 0; i < 256; ++i) buf[i] = int16_t((i * 7 + seed * 13 + (i >> 3)) & 0xFF);
    for (int i = 0; i < 8; ++i) buf[i] = int16_t(header[i]);
    for (int block = 0; block < size / 128; ++block) {
        int sum = 0;
        for (int i = block * 128; i < block * 128 + 127; ++i) sum += buf[i];
        // Computed after the header is in place, since block 0 sums it too. The outer mask turns
        // 256 into 0 when the other 127 bytes already sum to a multiple of 256.
        buf[block * 128 + 127] = int16_t((256 - (sum & 0xFF)) & 0xFF);
    }
}

}  // namespace linktest
