// The station in a real terminal: start, draw, leave, and the terminal given back.
#include <gtest/gtest.h>

#include <csignal>

#include "support/test_machine.h"
#include "support/tmux.h"

namespace {

using testing_support::TmuxSession;

#define SKIP_WITHOUT_TMUX() \
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed (apt-get install tmux)"

std::string stamper() { return testing_support::program_path("stamper"); }

// The shell's lines after the program: its exit status, and echo back on.
void expect_restored(const TmuxSession& t) {
    ASSERT_TRUE(t.wait_for("rc=")) << t.screen();
    std::string screen = t.screen();
    EXPECT_NE(screen.find("rc=1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\necho\n"), std::string::npos) << "echo is off after the program:\n" << screen;
    EXPECT_EQ(screen.find("DDC PROGRAM"), std::string::npos) << "station screen left behind:\n" << screen;
}

TEST(Terminal, DrawsTheStationAndF10GivesTheTerminalBack) {
    SKIP_WITHOUT_TMUX();
    TmuxSession t(stamper() + " --sim W");
    ASSERT_TRUE(t.wait_for("Exit[F10]")) << t.screen();
    std::string colour = t.screen(true);
    EXPECT_NE(colour.find("\x1b["), std::string::npos) << "no attributes rendered";
    t.send_keys("F10");
    expect_restored(t);
}

TEST(Terminal, MonochromeTerminalRunsInModeSeven) {
    SKIP_WITHOUT_TMUX();
    TmuxSession t(stamper() + " --sim W", 80, 25, "xterm-mono");
    ASSERT_TRUE(t.wait_for("Exit[F10]")) << t.screen();
    t.send_keys("F10");
    expect_restored(t);
}

TEST(Terminal, SmallTerminalIsRefusedByTheVideoModeCheck) {
    SKIP_WITHOUT_TMUX();
    TmuxSession t(stamper() + " --sim W", 60, 20);
    ASSERT_TRUE(t.wait_for("rc=")) << t.screen();
    std::string screen = t.screen();
    EXPECT_NE(screen.find("Video must be in 80 colum text mode."), std::string::npos) << screen;
    EXPECT_NE(screen.find("rc=1"), std::string::npos) << screen;
}

TEST(Terminal, SigtermRunsTheShutDownAndRestoresTheTerminal) {
    SKIP_WITHOUT_TMUX();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        TmuxSession t(stamper() + " --sim W");
        ASSERT_TRUE(t.wait_for("Exit[F10]")) << t.screen();
        int pid = t.program_pid();
        ASSERT_GT(pid, 0);
        ::kill(pid, sig);
        expect_restored(t);
    }
}

TEST(Terminal, UsageTextStandsOnAClearedScreenButIsPipedPlain) {
    SKIP_WITHOUT_TMUX();
    TmuxSession t("echo left-over-line; " + stamper());
    ASSERT_TRUE(t.wait_for("rc=")) << t.screen();
    std::string screen = t.screen();
    EXPECT_NE(screen.find("Usage : DDC"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("left-over-line"), std::string::npos) << "the screen was not cleared:\n" << screen;
    std::string out;
    EXPECT_EQ(testing_support::run_command(stamper() + " | cat", out), 0);
    EXPECT_EQ(out.rfind("This program is DDC", 0), 0u) << "piped output begins with the usage text itself:\n" << out;
}

}  // namespace
