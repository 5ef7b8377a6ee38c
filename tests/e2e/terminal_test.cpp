// The station in a real terminal: start, draw, leave, and the terminal given back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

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
    // The shell's echo setting and the comparison of the terminal's state with the one before
    // follow the status line.
    ASSERT_TRUE(t.wait_for("\ntty:")) << t.screen();
    std::string screen = t.screen();
    EXPECT_NE(screen.find("rc=1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\necho\n"), std::string::npos) << "echo is off after the program:\n" << screen;
    EXPECT_NE(screen.find("\ntty:restored\n"), std::string::npos) << "terminal state (stty -g) changed:\n" << screen;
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

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Standard error of the program in the terminal goes to a file: what it says there, apart
// from the screen.
std::string stderr_file(const char* name) { return std::string(STATION_BINARY_DIR) + "/terminal_" + name + ".err"; }

TEST(Terminal, SmallTerminalsAreToldTheSizeFoundAndTheSizeNeeded) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        int cols, rows;
    } const cases[] = {{80, 24}, {79, 30}, {60, 20}};
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.cols) + " x " + std::to_string(c.rows);
        SCOPED_TRACE(size);
        const std::string err = stderr_file("small");
        std::remove(err.c_str());
        TmuxSession t(stamper() + " --record off --sim W 2>" + err, c.cols, c.rows);
        ASSERT_TRUE(t.wait_for("rc=")) << t.screen();
        const std::string screen = t.screen();
        EXPECT_NE(screen.find("Video must be in 80 colum text mode."), std::string::npos) << screen;
        EXPECT_NE(screen.find("rc=1"), std::string::npos) << screen;
        EXPECT_EQ(read_file(err), "stamper: the terminal is " + size +
                                      " (columns x rows); the station needs at least 80 x 25, and 80 x 26 to show "
                                      "the bench's status row as well\n");
    }
}

TEST(Terminal, TerminalsWithoutCursorAddressingOrFunctionKeysAreRefusedBeforeTheScreen) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        const char* term;
        const char* message;
    } const cases[] = {
        {"dumb", "stamper: the terminal TERM=dumb has no cursor addressing and no function keys (F1 to F10), which "
                 "the station needs; run it in a terminal that has them (xterm-256color, linux, screen)\n"},
        {"ansi", "stamper: the terminal TERM=ansi has no function keys (F1 to F10), which the station needs; run it "
                 "in a terminal that has them (xterm-256color, linux, screen)\n"},
        {"no-such-terminal", "stamper: the terminal TERM=no-such-terminal is unknown to terminfo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const std::string err = stderr_file("caps");
        std::remove(err.c_str());
        TmuxSession t(stamper() + " --record off --sim W 2>" + err, 80, 25, c.term);
        ASSERT_TRUE(t.wait_for("rc=", 10000)) << t.screen();
        const std::string screen = t.screen();
        EXPECT_NE(screen.find("rc=1"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("DDC PROGRAM"), std::string::npos) << "the screen was taken over:\n" << screen;
        EXPECT_EQ(read_file(err), c.message);
    }
    // The usage text needs neither.
    TmuxSession t(stamper(), 80, 25, "dumb");
    ASSERT_TRUE(t.wait_for("rc=")) << t.screen();
    EXPECT_NE(t.screen().find("Usage : DDC"), std::string::npos) << t.screen();
}

// Desktop terminals keep F11 (full screen) and often F10 and F12 for themselves: Ctrl-T and
// Ctrl-N work the bench's jig button and next monitor, and the status row names them.
TEST(Terminal, CtrlTAndCtrlNWorkTheBenchWhereTheTerminalKeepsF11AndF12) {
    SKIP_WITHOUT_TMUX();
    TmuxSession t(stamper() + " --sim R", 80, 26);
    ASSERT_TRUE(t.wait_for("jig [F11/^T] idle")) << t.screen();
    ASSERT_TRUE(t.wait_for("monitor 1 [F12/^N]")) << t.screen();
    t.send_keys("C-t");
    EXPECT_TRUE(t.wait_for("jig [F11/^T] pressed")) << t.screen();
    t.send_keys("C-n");
    EXPECT_TRUE(t.wait_for("monitor 2 [F12/^N]")) << t.screen();
    t.send_keys("F10");
    expect_restored(t);
}

// In the standby the bench's jig is not probed while its button is up (the station sleeps):
// Ctrl-T wakes it and the press starts the cycle at the next probe.
TEST(Terminal, TheJigsButtonStartsACycleFromASleepingStandby) {
    SKIP_WITHOUT_TMUX();
    TmuxSession t("cd " STATION_SOURCE_DIR "/examples && " + stamper() + " --record off --sim=load=basic.hex,date=20040301 R", 80, 26);
    ASSERT_TRUE(t.wait_for("Exit[F10]")) << t.screen();
    t.send_keys("F3");
    ASSERT_TRUE(t.wait_for("Standby...")) << t.screen();
    usleep(300000);
    t.send_keys("C-t");
    EXPECT_TRUE(t.wait_for("Wait Rating label...")) << t.screen();
    const int pid = t.program_pid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    expect_restored(t);
}

// After an NG in read-only mode the station waits for the jig's reset or a typed line ended
// by Enter (the wait behind "Any Hit key......."): other keys are part of that line, not a way
// out, and once one is typed only Enter ends the line. Meanwhile the status row keeps both
// bench keys in sight.
TEST(Terminal, AfterAnNgInReadOnlyModeTheResetWaitTakesTheJigOrALine) {
    SKIP_WITHOUT_TMUX();
    TmuxSession t("cd " STATION_SOURCE_DIR "/examples && " + testing_support::program_path("stamp440") +
                      " --sim=load=basic.hex,date=20040301 --record off R",
                  80, 26);
    ASSERT_TRUE(t.wait_for("Exit[F10]")) << t.screen();
    t.send_keys("F3");
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(t.wait_for("Standby...")) << t.screen();
        t.send_keys("C-t");
        ASSERT_TRUE(t.wait_for("Any Hit key.......")) << t.screen();  // the bench monitor is blank: NG
        ASSERT_TRUE(t.wait_for(" NG " + std::to_string(round + 1) + " | board 2bi | monitor 1 [F12/^N]")) << t.screen();
        EXPECT_EQ(t.screen().find("MCU"), std::string::npos) << t.screen();
        // The first round ends with a typed line (keys, then Enter), the second with the jig's
        // button (once a key is typed, the line is what the wait takes).
        if (round == 0) {
            usleep(1200000);
            t.send_keys("a");
            t.send_keys("Space");
            t.send_keys("Escape");
            usleep(1500000);
            EXPECT_NE(t.screen().find("Any Hit key......."), std::string::npos) << "a key alone left the wait\n" << t.screen();
        }
        t.send_keys(round == 0 ? "Enter" : "C-t");
        ASSERT_TRUE(t.wait_for("Standby...")) << t.screen();  // back in the waiting command
        EXPECT_EQ(t.screen().find("Any Hit key"), std::string::npos) << t.screen();
    }
    const int pid = t.program_pid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    expect_restored(t);
}

// The bench log reaching the file size limit (ulimit -f) while the station has the screen:
// the program goes on and leaves through its shut-down (terminal restored, exit code 1), and
// names the log once the terminal is back.
TEST(Terminal, TheFileSizeLimitFailsTheWriteInsteadOfKillingTheStation) {
    SKIP_WITHOUT_TMUX();
    const std::string log = std::string(STATION_BINARY_DIR) + "/terminal_size_limit.log";
    const std::string err = stderr_file("size_limit");
    std::remove(log.c_str());
    std::remove(err.c_str());
    TmuxSession t("ulimit -f 1; " + stamper() + " --sim=log=" + log + " W 2>" + err, 80, 26);
    ASSERT_TRUE(t.wait_for("Exit[F10]")) << t.screen();
    // Each next monitor is a line of the log: enough of them pass the limit.
    for (int i = 0; i < 30; ++i) t.send_keys("F12");
    ASSERT_TRUE(t.wait_for("monitor 31 [F12/^N]")) << t.screen();
    t.send_keys("F10");
    expect_restored(t);
    EXPECT_NE(read_file(err).find("stamper: " + log + ": the bench log is incomplete: File too large\n"),
              std::string::npos)
        << read_file(err);
}

TEST(Terminal, SignalsRunTheWholeShutDownAndRestoreTheTerminal) {
    SKIP_WITHOUT_TMUX();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string log = std::string(STATION_BINARY_DIR) + "/terminal_signal_" + std::to_string(sig) + ".log";
        std::remove(log.c_str());
        TmuxSession t(stamper() + " --sim=log=" + log + " W");
        ASSERT_TRUE(t.wait_for("Exit[F10]")) << t.screen();
        int pid = t.program_pid();
        ASSERT_GT(pid, 0);
        ::kill(pid, sig);
        expect_restored(t);
        // The bench saw the shut-down: the interface board's port re-initialised, then the
        // PQS line's DTR dropped, after the start-up had raised it.
        const std::string bench = read_file(log);
        const size_t raised = bench.find("pqs-line: DTR on");
        ASSERT_NE(raised, std::string::npos) << bench;
        const size_t port = bench.find("board: printer port re-initialised", raised);
        EXPECT_NE(port, std::string::npos) << bench;
        EXPECT_NE(bench.find("pqs-line: DTR off, RTS off", port == std::string::npos ? raised : port),
                  std::string::npos)
            << bench;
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
