// How a waiting program lets time pass on the real clock: a loop that polls its input with no
// wait between sleeps until input comes or a device's event is due; a loop paced by its own
// waits never sleeps longer than they say; a wait for a line ends when a byte arrives; an exit
// signal ends a sleep that has no deadline.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/machine.h"

namespace {

// A keyboard on a pipe: each byte written into it is a key; it counts the times a wait asked
// it for its next event (which only a sleeping wait does).
class PipeKeyboard final : public platform::Keyboard {
public:
    PipeKeyboard() {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~PipeKeyboard() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    bool key_waiting() override {
        ++polls;
        return readable();
    }
    uint16_t read_key() override {
        char c = 0;
        if (read(fds_[0], &c, 1) != 1) return 0;
        return static_cast<uint16_t>(0x1E00 | static_cast<unsigned char>(c));
    }
    int wake_fd() override { return fds_[0]; }
    uint64_t next_event_ns() override {
        ++asked;
        return event_ns;
    }
    void press_later(int ms, char c) {
        std::thread([fd = fds_[1], ms, c] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            if (write(fd, &c, 1) != 1) return;
        }).detach();
    }
    uint64_t event_ns = platform::kNoDeadline;
    long polls = 0, asked = 0;

private:
    bool readable() {
        pollfd p{fds_[0], POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    int fds_[2];
};

struct RealMachine {
    RealMachine() { m.plug(clock, keys, mouse, video, lpt, com1, com2); }
    platform::RealClock clock;
    PipeKeyboard keys;
    platform::NoMouse mouse;
    platform::FixedVideoBios video{3};
    platform::IdleParallelPort lpt;
    platform::IdleUart com1, com2;
    platform::Machine m;
};

TEST(Waits, ALoopOnTheKeysSleepsUntilAKeyComes) {
    RealMachine r;
    r.keys.press_later(100, 'a');
    long loops = 0;
    for (;;) {
        ++loops;
        r.m.idle();
        if (r.keys.key_waiting()) break;
    }
    EXPECT_EQ(r.m.read_key() & 0xFF, 'a');
    // Spinning for 100 ms would take hundreds of thousands of passes; a sleeping loop takes
    // the few polls before it sleeps, and one after the key.
    EXPECT_LT(loops, 100) << "the loop spun instead of sleeping until the key";
    EXPECT_GE(r.keys.asked, 1);
}

TEST(Waits, ALoopOnTheKeysSleepsUntilADevicesEvent) {
    RealMachine r;
    r.keys.event_ns = r.clock.now_ns() + 50'000'000;
    long loops = 0;
    while (r.clock.now_ns() < r.keys.event_ns) {
        ++loops;
        r.m.idle();
        r.keys.key_waiting();
    }
    EXPECT_LT(loops, 100) << "the loop spun instead of sleeping until the event";
}

// A device whose event is already due (bytes waiting on a line the loop does not read) must
// not keep the loop awake: the loop is not waiting for it.
TEST(Waits, AnEventAlreadyDueDoesNotKeepALoopOnTheKeysAwake) {
    RealMachine r;
    r.m.delay_ms(2);
    r.keys.event_ns = r.clock.now_ns() - 1000000;
    r.keys.press_later(100, 'b');
    long loops = 0;
    for (;;) {
        ++loops;
        r.m.idle();
        if (r.keys.key_waiting()) break;
    }
    EXPECT_LT(loops, 100) << "the loop spun on an event that was already due";
}

TEST(Waits, ALoopPacedByItsOwnDelaysNeverSleepsForInput) {
    RealMachine r;
    r.keys.event_ns = r.clock.now_ns() + 200'000'000;  // ends a sleep that should not be
    // As the standby does: a probe's delay, then the mouse and the keys polled a few times.
    for (int i = 0; i < 20; ++i) {
        r.m.idle();
        r.m.delay_ms(1);
        for (int k = 0; k < 5; ++k) {
            r.m.idle();
            r.keys.key_waiting();
        }
    }
    EXPECT_EQ(r.keys.asked, 0) << "a paced loop slept for input between its own waits";
}

TEST(Waits, AWaitForALineEndsWhenAByteArrives) {
    RealMachine r;
    PipeKeyboard line;  // a descriptor like a serial line's
    line.press_later(30, 'x');
    const uint64_t deadline = r.clock.now_ns() + 2'000'000'000ull;
    r.m.wait_for_input(deadline, &line);
    EXPECT_LT(r.clock.now_ns(), deadline) << "the byte did not end the wait";
    EXPECT_TRUE(line.key_waiting());
    // Without input the deadline ends it.
    const uint64_t t0 = r.clock.now_ns();
    PipeKeyboard quiet;
    r.m.wait_for_input(t0 + 20'000'000, &quiet);
    EXPECT_GE(r.clock.now_ns(), t0 + 20'000'000);
}

TEST(Waits, AnExitSignalEndsASleepWithoutDeadline) {
    platform::install_exit_signals();
    RealMachine r;
    const pthread_t me = pthread_self();
    std::thread([me] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(me, SIGTERM);
    }).detach();
    // Nothing will come on the keys: only the signal can end the sleep.
    int loops = 0;
    while (!platform::pending_signal() && loops < 1000) {
        ++loops;
        r.m.idle();
        r.keys.key_waiting();
    }
    EXPECT_EQ(platform::pending_signal(), SIGTERM);
    EXPECT_LT(loops, 100);
}

// SIGTERM to this thread after ms.
void signal_me_after(int ms) {
    const pthread_t me = pthread_self();
    std::thread([me, ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        pthread_kill(me, SIGTERM);
    }).detach();
}

uint64_t elapsed_ms(platform::RealClock& clock, uint64_t from_ns) { return (clock.now_ns() - from_ns) / 1000000u; }

// A delay (a message's 1.5 s, the good screen's 3 s) ends at once on an exit signal, so the
// shut-down follows at once; the delay's own length is far beyond the signal's moment.
TEST(Waits, AnExitSignalEndsADelayAtOnce) {
    platform::install_exit_signals();
    RealMachine r;
    signal_me_after(50);
    const uint64_t t0 = r.clock.now_ns();
    r.m.delay_ms(6000);
    EXPECT_EQ(platform::pending_signal(), SIGTERM);
    EXPECT_LT(elapsed_ms(r.clock, t0), 3000u) << "the delay ran on after the signal";
    // Each later delay ends at once too, until the shut-down holds the signals.
    const uint64_t t1 = r.clock.now_ns();
    r.m.delay_ms(6000);
    EXPECT_LT(elapsed_ms(r.clock, t1), 3000u);
}

// A pulse that has begun keeps its width whatever comes (the jig may already have taken it),
// and once the shut-down holds the signals its own delays run whole.
TEST(Waits, APulseWidthAndTheShutDownsDelaysRunWholeDespiteASignal) {
    platform::install_exit_signals();
    RealMachine r;
    signal_me_after(30);
    const uint64_t t0 = r.clock.now_ns();
    r.m.hold_ms(300);
    EXPECT_GE(elapsed_ms(r.clock, t0), 300u);
    EXPECT_EQ(platform::pending_signal(), SIGTERM);
    // The hold is for good in a process: the shut-down's part runs in a child of its own.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        platform::hold_exit_signals();
        const uint64_t t1 = r.clock.now_ns();
        r.m.delay_ms(200);
        _exit(elapsed_ms(r.clock, t1) >= 200 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a shut-down delay was cut short";
}

}  // namespace

// A bus wait spins to a deadline on the clock's own count (from the clock's start), for as
// long as it says and no shorter.
TEST(Waits, ASpinToADeadlineEndsAtItOnTheClocksOwnCount) {
    platform::RealClock clock;
    for (uint64_t ahead_ns : {0ull, 200000ull, 2000000ull}) {
        const uint64_t deadline = clock.now_ns() + ahead_ns;
        clock.busy_wait_until_ns(deadline);
        const uint64_t now = clock.now_ns();
        EXPECT_GE(now, deadline) << ahead_ns;
        EXPECT_LT(now, deadline + 50000000) << ahead_ns;
    }
}
