// An exit signal in the middle of a program's delay (a message shown for 1.5 s) ends the
// program at once through its shut-down, in a real terminal on the real clock: it does not
// sit out the rest of the message.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "support/test_machine.h"
#include "support/tmux.h"

namespace {

using testing_support::TmuxSession;
using Clock = std::chrono::steady_clock;

TEST(SignalInDelay, SigtermDuringTheLoadFirstMessageEndsTheProgramAtOnce) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed (apt-get install tmux)";
    TmuxSession t(testing_support::program_path("stamper2") + " --sim --record off W", 80, 26);
    ASSERT_TRUE(t.wait_for("Exit[F10]", 10000)) << t.screen();
    const int pid = t.program_pid();
    ASSERT_GT(pid, 0);
    t.send_keys("F3");  // no data file loaded: the message stands for 1.5 s
    ASSERT_TRUE(t.wait_for("Load a data file first", 5000)) << t.screen();
    const auto shown = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(t.wait_for("rc=", 5000)) << t.screen();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - shown).count();
    // The message's own end would come 1.5 s after it was shown.
    EXPECT_LT(took, 1300) << "the program sat out the message before it left";
    EXPECT_NE(t.screen().find("rc=1"), std::string::npos) << t.screen();
}

}  // namespace
