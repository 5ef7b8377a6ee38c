#pragma once
// A station on the bench for the colour tests: the board and the monitor, the bench's video
// card behind the video BIOS, the virtual clock, and a scratch folder as the current directory
// (the CMS file is written there).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench.h"
#include "bench/eeprom.h"
#include "builds/builds.h"
#include "data/loaddata.h"
#include "data/modelinf.h"
#include "platform/ddc_source.h"
#include "platform/headless/script.h"
#include "station/station.h"

namespace colourtest {

// Every key the station waits for is there at once: "1" (the answer to the release 4.40
// read-back wait question, and any key elsewhere).
class AnyKey final : public platform::Keyboard {
public:
    bool key_waiting() override { return false; }
    uint16_t read_key() override { return platform::key_word_for_char('1'); }
};

inline std::filesystem::path example(const std::string& name) {
    return std::filesystem::path(STATION_SOURCE_DIR) / "examples" / name;
}

// noon of the day, so that the local date is that day in any time zone of the machine
inline std::time_t noon_utc(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return timegm(&t);
}

struct ColourStation {
    explicit ColourStation(const station::Build& build = station::kStamperBuild, const std::string& settings = "") {
        char tmpl[] = "/tmp/colourtest.XXXXXX";
        dir = mkdtemp(tmpl);
        old_dir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        std::string error;
        b = bench::Bench::create(settings, clock, error);
        if (!b) ADD_FAILURE() << "bench settings: " << error;
        video = std::make_unique<platform::DdcVideoBios>(modes, b->video_card());
        m.plug(clock, keys, mouse, *video, b->lpt(), b->com1(), b->com2());
        s = std::make_unique<station::Station>(m, build);
        station::Count_ModelInfo(*s);
        s->T = 1;
        s->work_method = 1;
    }
    ~ColourStation() {
        std::filesystem::current_path(old_dir);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The data file loaded as F5 leaves it (model lookup included), without the dialogue.
    void load(const std::string& example_file) {
        ASSERT_EQ(station::R_file(*s, example(example_file).c_str(), 0), 1) << example_file;
        station::R_Model_Info(*s);
    }
    // The monitor's EEPROM from a file of the examples folder.
    void monitor(const std::string& example_file) {
        std::string error;
        ASSERT_TRUE(b->script_verb("monitor", "load " + example(example_file).string(), error)) << error;
        ASSERT_EQ(error, "");
    }
    std::array<uint8_t, 256>& eeprom() { return b->eeprom(0).memory(); }
    std::string row(int row1) const { return m.screen.row_utf8(row1 - 1); }
    std::string screen() const { return m.screen.dump_utf8(); }
    std::string file_text(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir, old_dir;
    platform::VirtualClock clock{noon_utc(2004, 3, 7)};
    AnyKey keys;
    platform::NoMouse mouse;
    platform::FixedVideoBios modes{3};
    std::unique_ptr<platform::DdcVideoBios> video;
    platform::Machine m;
    std::unique_ptr<bench::Bench> b;
    std::unique_ptr<station::Station> s;
};

// Big-endian two's complement in hundredths, as the monitor stores a coefficient.
inline void put_coef(int16_t* e, int at, int hundredths) {
    const uint16_t w = static_cast<uint16_t>(hundredths);
    e[at] = static_cast<int16_t>(w >> 8);
    e[at + 1] = static_cast<int16_t>(w & 0xFF);
}

}  // namespace colourtest
