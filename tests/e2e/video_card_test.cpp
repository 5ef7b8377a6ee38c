// Video-card mode as a whole program: `stamper --sim V` verifies the bench monitor through the
// bench's video card; with --ddc the real source takes the card's place (here the DRM fixture
// folder); a source that does not exist is told at start-up and the read fails at the header.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_machine.h"

namespace {

const std::string kVga = std::string(STATION_SOURCE_DIR) + "/tests/fixtures/drm/card0-VGA-1";

// Loads the ARVELO file for 2004-03-01 (the fixture monitor's week), starts a cycle on the jig.
std::string script(const char* expect) {
    return "key F5\nwait 10\ntype arvelo.hex\nenter\ntype y\nwait 10\ntype 20040301\ntype y\ntype 1\nwait 100\n"
           "key F3\nwait 200\njig start\nwait 3000\n" +
           std::string(expect) + "\n";
}

struct ProgramRun {
    int status;
    std::string out, err, log;
};

ProgramRun run(const std::string& platform_options, const std::string& script_text) {
    const std::string base = std::string(STATION_BINARY_DIR) + "/video_card." + std::to_string(getpid()) + "." +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::ofstream(base + ".scr") << script_text;
    ProgramRun r;
    const std::string cmd = "cd " + std::string(STATION_SOURCE_DIR) + "/examples && " +
                            testing_support::program_path("stamper") + " --record off " + platform_options + " --script " + base +
                            ".scr V 2>" + base + ".err";
    r.status = testing_support::run_command(cmd, r.out);
    auto slurp = [](const std::string& p) {
        std::ifstream in(p);
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    };
    r.err = slurp(base + ".err");
    r.log = slurp(base + ".log");
    for (const char* ext : {".scr", ".err", ".log"}) std::remove((base + ext).c_str());
    return r;
}

std::string log_option(const std::string& sim) {
    return sim + "log=" + STATION_BINARY_DIR + "/video_card." + std::to_string(getpid()) + "." +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
}

TEST(VideoCardMode, TheBenchVideoCardReadsTheMonitorOverItsOwnDdc) {
    ProgramRun r = run(log_option("--sim=eeprom=" + kVga + "/edid,"), script("jig expect ok 1"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.log.find("video card: EDID block 0 read: 00 FF"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("ddc: address a1 ack"), std::string::npos) << "the card's own bus";
    EXPECT_EQ(r.log.find("bus0: address a1"), std::string::npos) << "no read through the interface board";
}

TEST(VideoCardMode, DdcPathReplacesTheBenchCardWithTheRealSource) {
    // The bench monitor is blank: only the fixture folder holds the EDID that passes.
    ProgramRun r = run(log_option("--sim=") + " --ddc " + kVga, script("jig expect ok 1"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.log.find("video card:"), std::string::npos) << r.log;
}

TEST(VideoCardMode, AMissingSourceIsToldAtStartUpAndFailsTheHeader) {
    ProgramRun r = run("--sim --ddc /nonexistent/card0-VGA-1",
                script("expect-row 23 Read : 0 0 0 0 0 0 0 0\njig expect ng 1"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("stamper: video card: /nonexistent/card0-VGA-1: No such file or directory; "
                         "the video-card read finds no monitor"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("--ddc /dev/i2c-N"), std::string::npos) << r.err;
}

// A node that is no I2C adapter: told at start-up, and the failed read says why on the error
// screen (the header check alone only shows zeros).
TEST(VideoCardMode, ANodeThatIsNoI2cAdapterIsToldAndTheFailedReadSaysWhy) {
    ProgramRun r = run("--sim --ddc /dev/null",
                       script("expect-row 20 DDC read failed: /dev/null: cannot address the EEPROM: not an i2c-dev "
                              "node\nexpect-row 23 Read : 0 0 0 0 0 0 0 0\njig expect ng 1"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("stamper: video card: /dev/null: not an I2C adapter"), std::string::npos) << r.err;
}

}  // namespace
