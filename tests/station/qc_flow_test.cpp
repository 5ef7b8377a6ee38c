// The QC steps, each on its own: the read-back pause the QC build's write step waits by the
// model, and the command the operator prompt after a good verification chooses (the QC
// build's and the EDID 2.0 build's).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench/jig.h"
#include "link/bench_station.h"
#include "link/iic_com.h"
#include "station/ddc_qc.h"
#include "support/recording_port.h"

using linktest::BenchStation;
using linktest::make_edid;
using testing_support::RecordingPort;

namespace {

// Every text row 12 showed while the station waited.
class Row12 final : public platform::FrontEnd {
public:
    void idle(const platform::TextScreen& screen) override {
        const std::string t = screen.row_utf8(11);
        if (seen.empty() || seen.back() != t) seen.push_back(t);
    }
    void console_write(std::string_view) override {}
    bool showed(const std::string& text) const {
        for (const auto& t : seen)
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> seen;
};

// The write step of a model kept in the EEPROM alone waits the pause the load chose (1 for
// 1.5 s, 2 for 3.0 s, 0 none) between the written EEPROM and its read-back.
TEST(WriteEdidQc, WaitsTheModelsReadBackPauseBeforeTheReadBack) {
    struct Case {
        int morvat;
        uint64_t pause_ms;  // the longest time without a bus write
        const char* text;   // row 12 from column 21 ("" none)
    } cases[] = {
        {0, 0, ""},
        {1, 1500, "Wait for Read EEPROM (1.5sec)......  !!!"},
        {2, 3000, "Wait for Read EEPROM (3.0sec)......  !!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.morvat);
        BenchStation b(station::kQcStampBuild);
        RecordingPort port(b.b->lpt(), b.clock);
        b.m.lpt = &port;
        Row12 row12;
        b.m.front = &row12;
        auto& s = *b.s;
        make_edid(s.data, 128, 9);
        s.max_byte1 = 128;
        s.flag_Morvat = c.morvat;
        EXPECT_EQ(station::WriteEDID_qc(s), 1) << b.screen_text();
        EXPECT_EQ(b.eeprom(0).pages_written(), 16u);
        // Up to the good result's screen (at least 1.5 s before the pulse, which follows the
        // monitor's second reading).
        ASSERT_EQ(b.b->jig().pulses().size(), 1u);
        const uint64_t result_ns = b.b->jig().pulses()[0].start_ns - 1'000'000'000u;
        if (c.pause_ms) EXPECT_NEAR(double(port.longest_pause_ms(result_ns)), double(c.pause_ms), 5.0);
        else EXPECT_LT(port.longest_pause_ms(result_ns), 100u);
        if (*c.text) EXPECT_TRUE(row12.showed(c.text));
        else EXPECT_FALSE(row12.showed("Wait for Read EEPROM"));
    }
}

// A mouse whose button goes down at the first look and up after a few.
class OneClick final : public platform::Mouse {
public:
    explicit OneClick(int button) : button_(button) {}
    bool reset() override { return true; }
    void show_pointer() override {}
    int buttons() override { return ++looks <= 3 ? button_ : 0; }
    void position(int& x, int& y) override { x = 300, y = 100; }
    int looks = 0;

private:
    int button_;
};

// A station of the build at its operator prompt, in a mode, with one click to come.
struct AtThePrompt : BenchStation {
    AtThePrompt(const station::Build& build, int work_method, int button) : BenchStation(build), mouse(button) {
        m.mouse = &mouse;
        s->nUseMouse = 1;
        s->work_method = work_method;
    }
    OneClick mouse;
};

// After a good verification: the right button goes on to the next verification of the mode,
// the left one back to the station screen; a cycle started with F3 has no prompt.
TEST(DisplaySerialNoForQcQc, ThePromptChoosesTheNextCommand) {
    struct Case {
        const char* what;
        int work_method, old_key, button;
        int command;
        bool prompt;
    } cases[] = {
        {"QC mode, right button", 3, 0, 2, 26, true},
        {"video-card mode, right button", 2, 0, 2, 30, true},
        {"QC mode, left button", 3, 0, 1, 0, true},
        {"video-card mode, left button", 2, 0, 1, 0, true},
        {"started with F3", 3, 33, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AtThePrompt b(station::kQcStampBuild, c.work_method, c.button);
        auto& s = *b.s;
        s.Old_Key = c.old_key;
        EXPECT_EQ(station::Display_Serial_No_For_QC_qc(s), c.command);
        EXPECT_EQ(b.screen_text().find("RIGHT BUTTON : Continue to verify EEPROM") != std::string::npos,
                  c.prompt && c.button == 2)
            << b.screen_text();
        EXPECT_EQ(b.mouse.looks > 0, c.prompt);
    }
}

// The EDID 2.0 build's prompt shows the serial number read back and leaves the next command:
// the right button the next verification of the mode, the left one the label prompt.
TEST(DisplaySerialNoForQcEdid2, ThePromptLeavesTheNextCommand) {
    struct Case {
        const char* what;
        int work_method, button;
        int key;
    } cases[] = {
        {"QC mode, right button", 3, 2, 26},
        {"video-card mode, right button", 2, 2, 30},
        {"QC mode, left button", 3, 1, 33},
        {"video-card mode, left button", 2, 1, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AtThePrompt b(station::kStamper2Build, c.work_method, c.button);
        auto& s = *b.s;
        s.key = 0;
        const char serial[] = "SN0042\n";
        for (int k = 0; serial[k]; ++k) s.data1[40 + k] = serial[k];
        EXPECT_EQ(station::Display_Serial_No_For_QC_edid2(s), 1);
        EXPECT_EQ(s.key, c.key);
        if (c.button == 2) {  // (the left button redraws the station screen)
            EXPECT_EQ(b.row(20).substr(30, 23), "CHECK SERIAL NO: SN0042") << b.screen_text();
        }
    }
}

}  // namespace
