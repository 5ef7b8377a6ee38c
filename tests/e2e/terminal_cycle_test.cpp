// A whole write cycle in a real terminal, keys and mouse as the operator gives them, checked
// against what the bench's jig and monitor experienced (the bench log).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/test_machine.h"
#include "support/tmux.h"

namespace {

using testing_support::TmuxSession;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool wait_for_log(const std::string& path, const std::string& text, int timeout_ms = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (read_file(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The example file as the station stamps it: week 10 of 2004, checksum made again.
std::vector<int> stamped_example(const std::string& name) {
    std::string hex = read_file(std::string(STATION_SOURCE_DIR) + "/examples/" + name);
    std::vector<int> b;
    for (size_t i = 0; i + 1 < hex.size() && b.size() < 128; i += 2) b.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    b[16] = 10;
    b[17] = 2004 - 1990;
    int sum = 0;
    for (int k = 0; k < 127; ++k) sum += b[k];
    b[127] = (256 - sum % 256) % 256;
    return b;
}

// The first 128 bytes of the monitor's EEPROM as the log shows them after the last pulse.
std::vector<int> eeprom_after_cycle(const std::string& log) {
    std::vector<int> bytes;
    size_t at = log.rfind("pulse");
    std::istringstream in(log.substr(at == std::string::npos ? 0 : at));
    std::string line;
    while (std::getline(in, line) && bytes.size() < 128) {
        size_t p = line.find("eeprom0: ");
        if (p == std::string::npos) continue;
        std::istringstream row(line.substr(p + 13));
        std::string h;
        while (row >> h) bytes.push_back(std::stoi(h, nullptr, 16));
    }
    bytes.resize(std::min<size_t>(bytes.size(), 128));
    return bytes;
}

class TerminalCycle : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed (apt-get install tmux)";
        log_ = std::string(STATION_BINARY_DIR) + "/terminal_cycle_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        std::remove(log_.c_str());
        t_ = std::make_unique<TmuxSession>("cd " + std::string(STATION_SOURCE_DIR) + "/examples && " +
                                               testing_support::program_path("stamper") + " --record off --sim=log=" + log_ + " W",
                                           80, 26);
        ASSERT_TRUE(t_->wait_for("Exit[F10]")) << t_->screen();
    }
    void load(const std::string& file) {
        t_->send_keys("F5");
        ASSERT_TRUE(t_->wait_for("Load file for analog")) << t_->screen();
        t_->send_keys("-l " + file);
        t_->send_keys("Enter");
        ASSERT_TRUE(t_->wait_for("(Y/N)")) << t_->screen();
        t_->send_keys("y");
        ASSERT_TRUE(t_->wait_for("YEAR/MONTH/DAY")) << t_->screen();
        t_->send_keys("-l 20040301");
        ASSERT_TRUE(t_->wait_for("A correct week")) << t_->screen();
        t_->send_keys("y");
        ASSERT_TRUE(t_->wait_for("What do you want")) << t_->screen();
        t_->send_keys("1");
        ASSERT_TRUE(t_->wait_for("DATA FILE: " + file)) << t_->screen();
    }
    // An xterm mouse report (SGR form) as the terminal sends it for a click at a cell.
    void click_right(int col1, int row1) {
        char press[32], release[32];
        std::snprintf(press, sizeof press, "\"$(printf '\\033[<2;%d;%dM')\"", col1, row1);
        std::snprintf(release, sizeof release, "\"$(printf '\\033[<2;%d;%dm')\"", col1, row1);
        t_->send_keys(std::string("-l ") + press);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        t_->send_keys(std::string("-l ") + release);
    }
    void finish(const std::string& file) {
        ASSERT_TRUE(wait_for_log(log_, "OK pulse")) << t_->screen();
        ASSERT_TRUE(t_->wait_for("DATA FILE: " + file)) << t_->screen();  // the station screen again
        // "3" and Enter leave the label prompt for the menu, where F10 ends the program.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        t_->send_keys("3");
        t_->send_keys("Enter");
        // F10 only once the menu row stands: sent earlier, a slow run would have the label
        // prompt take it, and the program would not end.
        ASSERT_TRUE(t_->wait_for("File[F5]")) << t_->screen();
        t_->send_keys("F10");
        ASSERT_TRUE(t_->wait_for("rc=1")) << t_->screen();
        std::string log = read_file(log_);
        EXPECT_EQ(eeprom_after_cycle(log), stamped_example(file));
        size_t first = log.find("jig: OK pulse"), ng = log.find("jig: NG pulse");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(log.find("jig: OK pulse", first + 1), std::string::npos) << "more than one OK pulse";
        EXPECT_EQ(ng, std::string::npos);
        double ms = std::stod(log.substr(log.find("(DTR) ", first) + 6));
        EXPECT_NEAR(ms, 500.0, 20.0);
    }

    std::string log_;
    std::unique_ptr<TmuxSession> t_;
};

TEST_F(TerminalCycle, RightButtonWritesABasicModel) {
    load("basic.hex");
    click_right(40, 12);
    finish("basic.hex");
}

TEST_F(TerminalCycle, F3AndAnEmptyLabelWriteAModelWithoutSerialNumbers) {
    load("eeprom.hex");
    t_->send_keys("F3");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t_->send_keys("Enter");
    finish("eeprom.hex");
}

}  // namespace
