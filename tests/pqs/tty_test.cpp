// The tty backend: the BIOS parameter byte as termios settings, the 8250 receive view, the
// modem-control layer, and a whole read-only cycle against a jig in another process on a pty.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "jig_station.h"
#include "pty.h"
#include "support/test_machine.h"
#include "platform/linux/tty.h"
#include "pqs/serial.h"
#include "serial_no/barcode.h"

namespace {

using platform::LineSettings;
using platform::TtyUart;
using station_test::Pty;
using station_test::RecordingModem;

// Each row can be worked out from the bit fields of the byte: bits 7 to 5 pick the speed, 4 and 3
// the parity, 2 the stop bits, 1 and 0 the word length. 0xA5 is 101 00 1 01, which gives 2400
// baud, no parity, 2 stop bits and 6 data bits.
TEST(BiosParams, DecodedIntoLineSettings) {
    struct Case { uint8_t params; LineSettings ls; } const cases[] = {
        {0xE3, {9600, 8, 'N', 1}},  // the station's lines
        {0xFA, {9600, 7, 'E', 1}},  // the QC build's
        {0x07, {110, 8, 'N', 2}},
        {0x4B, {300, 8, 'O', 1}},
        {0x5A, {300, 7, 'E', 1}},
        {0x90, {1200, 5, 'N', 1}},  // parity pattern 10 is no parity
        {0xA5, {2400, 6, 'N', 2}},
    };
    // The cast to int makes a failure print the byte as a number; a uint8_t would be streamed as a
    // character.
    for (const Case& c : cases) EXPECT_EQ(platform::decode_bios_params(c.params), c.ls) << int(c.params);
}

TEST(BiosParams, TermiosSettings) {
    struct Case { uint8_t params; tcflag_t size; tcflag_t parity; bool two_stop; speed_t speed; } const cases[] = {
        {0xE3, CS8, 0, false, B9600},
        {0xFA, CS7, PARENB, false, B9600},
        {0x4B, CS8, PARENB | PARODD, false, B300},
        {0x07, CS8, 0, true, B110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.params));
        termios t{};
        // The flags start out wrong on purpose, so a row passes only if the call clears what it
        // does not want. The 0xE3 row, for example, needs PARODD, CSTOPB and CRTSCTS removed, not
        // merely left unset.
        t.c_cflag = CRTSCTS | PARODD | CSTOPB;
        t.c_lflag = ECHO | ICANON;
        t.c_iflag = IXON;
        ASSERT_TRUE(platform::apply_line_settings(t, platform::decode_bios_params(c.params)));
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        // Both parity bits are compared together: PARENB alone is even parity, PARENB with PARODD
        // is odd, and neither is none.
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
        // CLOCAL and CREAD were zero in the starting structure, so these two checks show that the
        // call itself sets them.
        EXPECT_NE(t.c_cflag & CLOCAL, 0u) << "no wait for carrier";
        EXPECT_NE(t.c_cflag & CREAD, 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "the station drives RTS itself";
        EXPECT_EQ(t.c_iflag & IXON, 0u);
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
    }
}

// A pty takes the speed and the raw mode (it keeps 8 bits without parity whatever is asked).
TEST(TtyUart, BiosInitSetsTheLine) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    auto u = pty.line();
    ASSERT_TRUE(u);
    // Two different speeds run one after the other on the same line, so the second pass shows that
    // a later call replaces the earlier setting. 0x83 is 100 00 0 11: 1200 baud, 8 bits, no
    // parity, 1 stop bit.
    for (auto [params, speed] : {std::pair{uint8_t(0xE3), B9600}, std::pair{uint8_t(0x83), B1200}}) {
        // The returned word carries the line status in its high byte, hence the shift by 8 before
        // the transmitter-empty bit is tested.
        const uint16_t status = u->bios_init(params);
        EXPECT_TRUE((status >> 8) & platform::lsr::ThrEmpty);
        // Terminal settings belong to the device and not to one descriptor, so a second open of
        // the slave reads back what bios_init applied. O_NOCTTY keeps the pty from becoming the
        // test's controlling terminal.
        int fd = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        close(fd);
        EXPECT_EQ(cfgetospeed(&t), speed);
        EXPECT_NE(t.c_cflag & CLOCAL, 0u);
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
    }
}

TEST(TtyUart, ReceiverHoldsOneByteAsThe8250Does) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    auto u = pty.line();
    ASSERT_TRUE(u);
    u->bios_init(0xE3);
    // Masking with both bits checks two things at once: the transmitter is ready and no byte is
    // waiting before the first one is sent.
    EXPECT_EQ(u->read_lsr() & (platform::lsr::DataReady | platform::lsr::ThrEmpty), platform::lsr::ThrEmpty);
    // An ASSERT inside this lambda leaves only the lambda, not the test. The 20 ms sleep gives the
    // bytes time to cross from the master to the slave before the status is read.
    auto arrive = [&](const char* bytes) {
        ASSERT_EQ(write(pty.master, bytes, strlen(bytes)), ssize_t(strlen(bytes)));
        usleep(20000);
    };
    arrive("A");
    EXPECT_TRUE(u->read_lsr() & platform::lsr::DataReady);
    EXPECT_TRUE(u->read_lsr() & platform::lsr::DataReady) << "data ready stays until the byte is read";
    EXPECT_EQ(u->read_data(), 'A');
    EXPECT_FALSE(u->read_lsr() & platform::lsr::DataReady);
    arrive("BC");  // the second overwrites the unread first
    // Both flags are taken from a single read because on an 8250 reading the line status clears
    // the overrun bit; a second read could miss it.
    uint8_t lsr = u->read_lsr();
    EXPECT_TRUE(lsr & platform::lsr::DataReady);
    EXPECT_TRUE(lsr & platform::lsr::Overrun);
    EXPECT_EQ(u->read_data(), 'C');
    EXPECT_FALSE(u->read_lsr() & platform::lsr::DataReady);

    u->write_data(0x55);
    char got = 0;
    // The wait is limited to one second, so a byte that never comes out fails the test instead of
    // hanging it in read.
    pollfd p{pty.master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    ASSERT_EQ(read(pty.master, &got, 1), 1);
    EXPECT_EQ(got, 0x55);
}

TEST(TtyUart, LineWithoutModemControlIsToldOnce) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    auto u = pty.line();
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->has_modem_control());
    // Taking the notice also empties it: the first call returns the text with the device path, the
    // second an empty string.
    const std::string notice = u->take_notice();
    EXPECT_NE(notice.find(pty.slave_path), std::string::npos) << notice;
    EXPECT_NE(notice.find("no modem-control lines"), std::string::npos) << notice;
    EXPECT_EQ(u->take_notice(), "");
    // The callback is installed only after the notice was taken, so the counter sees just what the
    // pulses below would add.
    int later = 0;
    u->on_notice = [&](const std::string&) { ++later; };

    platform::VirtualClock clock;
    station_test::TestKeyboard kb(clock);
    platform::Machine m;
    m.clock = &clock;
    m.keyboard = &kb;
    m.com1 = u.get();
    station::Station s(m, station::kStamperBuild);
    for (int i = 0; i < 3; ++i) {
        // The result is 1 even though the line has no modem-control lines: the station's output
        // step does not fail on such a port.
        EXPECT_EQ(station::OutSignal_Ok_Error(s, 0, 1), 1);
        EXPECT_EQ(station::OutSignal_Ok_Error(s, 0, 2), 1);
    }
    EXPECT_EQ(later, 0);
    // Six pulses have run by now, and the control register must be back at 0 because each pulse
    // releases its bit at the end.
    EXPECT_EQ(u->read_mcr(), 0);
}

// The notice says what the line loses: the jig's pulses on COM1, RTS around the frames on
// the PQS line (which carries no pulses).
TEST(TtyUart, TheNoticeOfALineWithoutModemControlSaysWhatItsRoleLoses) {
    for (const bool pqs : {false, true}) {
        Pty pty;
        ASSERT_TRUE(pty.ok());
        auto u = pty.line();
        ASSERT_TRUE(u);
        if (pqs) u->carries("RTS is not raised around the frames to the PQS host");
        const std::string notice = u->take_notice();
        EXPECT_EQ(notice, pty.slave_path + " has no modem-control lines (DTR, RTS): " +
                              (pqs ? "RTS is not raised around the frames to the PQS host"
                                   : "the OK and NG pulses to the jig are not sent on it"));
    }
}

// The programs tell it for --com2 as the PQS line's.
TEST(TtyUart, ThePqsLineOfAProgramIsToldAsThePqsLine) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    std::string out;
    testing_support::run_command("printf 'key F10\\n' | " + testing_support::program_path("stamper") +
                                     " --sim --record off --com2 " + pty.slave_path + " --script - W 2>&1",
                                 out);
    EXPECT_NE(out.find("stamper: " + pty.slave_path +
                       " has no modem-control lines (DTR, RTS): RTS is not raised around the frames to the PQS host\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("jig"), std::string::npos) << out;
}

// The two devices fail at different stages. The first path cannot be opened at all; /dev/null
// opens but is no terminal, so it is refused with the other message.
TEST(TtyUart, MissingOrWrongDevice) {
    std::string error;
    EXPECT_FALSE(TtyUart::open("/dev/no-such-line", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    EXPECT_FALSE(TtyUart::open("/dev/null", error));
    EXPECT_NE(error.find("not a serial line"), std::string::npos) << error;
}

// A line's two modem-control calls: the kernel's bit word, which holds the line's other bits
// too (here carrier detect and clear-to-send from the far end), and every word set.
class FakeModemLines final : public platform::ModemLines {
public:
    // The word and the list are held by reference and stay with the test, so they can still be
    // examined after the line that owns this object has been destroyed.
    explicit FakeModemLines(int& word, std::vector<int>& sets) : word_(word), sets_(sets) {}
    bool get(int& bits) override {
        bits = word_;
        return ok;
    }
    // The attempt is recorded before the result is returned, even when ok is false. An empty list
    // therefore proves that no set was tried, not just that none succeeded.
    bool set(int bits) override {
        sets_.push_back(bits);
        word_ = bits;
        return ok;
    }
    bool ok = true;

private:
    int& word_;
    std::vector<int>& sets_;
};

// The OK and NG pulses as the kernel sees them: DTR, then RTS, each released at the end of its
// pulse and not held through the next one, the far end's bits untouched.
TEST(TtyModemControl, PulsesSetAndReleaseTheirOwnLineOnly) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    int fd = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    int word = TIOCM_CD | TIOCM_CTS | TIOCM_DTR | TIOCM_RTS;  // opening a line raises DTR and RTS
    std::vector<int> sets;
    auto lines = std::make_unique<FakeModemLines>(word, sets);
    {
        // The line lives in an inner block because its destructor makes the last set call, and the
        // list is compared only after that.
        TtyUart u(fd, pty.slave_path, std::make_unique<platform::IoctlModemControl>(std::move(lines)));
        EXPECT_TRUE(u.has_modem_control());
        platform::VirtualClock clock;
        station_test::TestKeyboard kb(clock);
        platform::Machine m;
        m.clock = &clock;
        m.keyboard = &kb;
        m.com1 = &u;
        station::Station s(m, station::kStamperBuild);
        EXPECT_EQ(station::OutSignal_Ok_Error(s, 0, 1), 1);
        EXPECT_EQ(station::OutSignal_Ok_Error(s, 0, 2), 1);
        // DTR and RTS are bits 0 and 1, so 3 raises both. They are left raised on purpose, so that
        // the drop on closing shows up as an entry of its own.
        u.write_mcr(3);
        // 0x10 is clear-to-send and 0x80 carrier detect. DTR and RTS are up in the same kernel
        // word but are outputs, so they must not appear in the modem status.
        EXPECT_EQ(u.read_msr(), 0x10 | 0x80) << "CTS and DCD";
    }
    // Each set call passes the whole word, so these two bits have to be present in each entry. An
    // entry without them would mean that the word was built from scratch instead of from what was
    // read.
    const int far = TIOCM_CD | TIOCM_CTS;
    // Dropped when the line is taken, OK, NG, both, dropped when it is closed.
    EXPECT_EQ(sets, (std::vector<int>{far, far | TIOCM_DTR, far, far | TIOCM_RTS, far, far | TIOCM_DTR | TIOCM_RTS, far}));
}

TEST(TtyModemControl, LineThatRefusesTheCallsIsLeftAlone) {
    int word = 0;
    std::vector<int> sets;
    auto lines = std::make_unique<FakeModemLines>(word, sets);
    // This has to come before the move below, after which the test's pointer is empty.
    lines->ok = false;
    platform::IoctlModemControl mc(std::move(lines));
    EXPECT_FALSE(mc.available());
    EXPECT_FALSE(mc.set(platform::mcr::DTR));
    EXPECT_EQ(mc.status(), 0);
    EXPECT_TRUE(sets.empty()) << "nothing is set over a word that could not be read";
}

// The jig in its own process on the far end of the pty: it sends the next byte it receives
// back when the test tells it to ("a"), and says how many bytes it saw ("?").
class JigProcess {
public:
    // If a pipe or the fork fails, pid_ stays at -1 and ok() reports it. In the child, run() never
    // returns, so the child cannot go on into the test code.
    explicit JigProcess(int master) {
        int to_jig[2], from_jig[2];
        if (pipe(to_jig) != 0 || pipe(from_jig) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child must drop its copy of the command pipe's write end. While it held one,
            // closing the parent's end would not produce end of file, and the child would stay
            // until its 30 second poll ran out.
            close(to_jig[1]);
            close(from_jig[0]);
            run(master, to_jig[0], from_jig[1]);
        }
        close(to_jig[0]);
        close(from_jig[1]);
        cmd_ = to_jig[1];
        reply_ = from_jig[0];
    }
    // Closing the command pipe comes before waitpid: it is what makes the child's read return 0
    // and the child exit. Waiting first would block until the child's own timeout.
    ~JigProcess() {
        if (pid_ > 0) {
            close(cmd_);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        close(reply_);
    }
    bool ok() const { return pid_ > 0; }
    // The negation uses up the result of write, since a bare cast to void does not silence the
    // unused-result warning in GCC.
    void arm() { (void)!write(cmd_, "a", 1); }
    std::string counts() {
        (void)!write(cmd_, "?", 1);
        char buf[64] = {};
        pollfd p{reply_, POLLIN, 0};
        // No answer within two seconds gives an empty string, so the caller's text search fails
        // instead of the test hanging.
        if (poll(&p, 1, 2000) != 1) return "";
        ssize_t n = read(reply_, buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, size_t(n)) : "";
    }

private:
    [[noreturn]] static void run(int master, int cmd, int reply) {
        // Without O_NONBLOCK the inner read loop would block once the master is drained, and
        // commands would go unheard. The flag sits on the open file description, which fork
        // shares, so it applies to the parent's descriptor too.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        int armed = 0;
        unsigned seen = 0, returned = 0;
        for (;;) {
            pollfd p[2] = {{master, POLLIN, 0}, {cmd, POLLIN, 0}};
            // _exit skips the exit handlers and the stdio buffers inherited from the test process,
            // which would otherwise be run or flushed twice.
            if (poll(p, 2, 30000) <= 0) _exit(1);  // the test has gone away
            // Testing all the events and not just POLLIN also catches the hang-up when the parent
            // closes its end. Commands are handled before data, so an arm that is ready in the
            // same round already counts for the waiting byte.
            if (p[1].revents) {
                char c;
                if (read(cmd, &c, 1) != 1) _exit(0);
                if (c == 'a') ++armed;
                if (c == '?') {
                    char buf[64];
                    int n = snprintf(buf, sizeof buf, "seen %u returned %u", seen, returned);
                    (void)!write(reply, buf, size_t(n));
                }
            }
            if (p[0].revents & POLLIN) {
                unsigned char b;
                while (read(master, &b, 1) == 1) {
                    ++seen;
                    // One arm pays for one echoed byte; bytes that come in while nothing is armed
                    // are counted and swallowed.
                    if (armed > 0) {
                        --armed;
                        ++returned;
                        (void)!write(master, &b, 1);
                    }
                }
            }
        }
    }
    pid_t pid_ = -1;
    int cmd_ = -1, reply_ = -1;
};

TEST(TtyUart, ReadOnlyCycleAgainstAJigProcess) {
    Pty jig_line, pqs_line;
    ASSERT_TRUE(jig_line.ok() && pqs_line.ok());
    int fd1 = open(jig_line.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int fd2 = open(pqs_line.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd1, 0);
    ASSERT_GE(fd2, 0);
    JigProcess jig(jig_line.master);
    ASSERT_TRUE(jig.ok());

    // The jig runs in another process and in real time, so the station needs the real clock here.
    platform::RealClock clock;
    // The lists are declared outside the block because the recorders still add an entry while the
    // lines are being closed.
    std::vector<RecordingModem::Set> com1_lines, com2_lines;
    {
        auto com1 = std::make_unique<TtyUart>(fd1, jig_line.slave_path, std::make_unique<RecordingModem>(clock, com1_lines));
        auto com2 = std::make_unique<TtyUart>(fd2, pqs_line.slave_path, std::make_unique<RecordingModem>(clock, com2_lines));
        station_test::TestKeyboard kb(clock);
        platform::NoMouse mouse;
        platform::FixedVideoBios video(3);
        platform::Machine m;
        m.clock = &clock;
        m.keyboard = &kb;
        m.mouse = &mouse;
        m.video = &video;
        m.com1 = com1.get();
        m.com2 = com2.get();
        station::Station s(m, station::kStamperBuild);
        s.work_method = 0;
        s.flag_SN = 1;
        s.WhatModel = 0;  // no buyer rule: any label is taken

        // The jig is told to answer a while after each wait began.
        uint64_t arm_at = 0;
        // The station's wait polls the keyboard, and this hook uses that to act while the call
        // below is blocking. Zero means nothing is pending; it is cleared before arming, so one
        // arm_in sends one command.
        kb.on_poll = [&] {
            if (arm_at && clock.now_ns() >= arm_at) {
                arm_at = 0;
                jig.arm();
            }
        };
        auto arm_in = [&](unsigned ms) { arm_at = clock.now_ns() + ms * 1000000ull; };

        station::Write_MCR(s, 0, 0);
        station::Write_MCR(s, 1, 0);
        station::Initial_Serial_Port(s, 0);
        station::Initial_Serial_Port(s, 1);
        // COM2 keeps DTR raised from here until the clearing at the end of the cycle.
        station::Write_MCR(s, 1, 1);

        // First monitor: start, label, good result.
        arm_in(100);
        EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(s, 0), 1);
        // Each word has a scan code in the high byte and the character in the low one. The low
        // bytes spell lbl123, which the station stores in capitals.
        kb.replies.push_back({0x2E6C, 0x2662, 0x266C, 0x0231, 0x0332, 0x0433, platform::keys::Enter});
        station::Read_Barcode(s, s.WhatModel);
        EXPECT_EQ(s.key, 26);
        EXPECT_STREQ(s.barbuff, "LBL123");
        EXPECT_EQ(station::OutSignal_Ok_Error(s, 0, 1), 1);

        // Second monitor: start, label, failure, reset.
        arm_in(50);
        EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(s, 0), 1);
        kb.replies.push_back({0x2E63, 0x0231, platform::keys::Enter});
        station::Read_Barcode(s, s.WhatModel);
        EXPECT_STREQ(s.barbuff, "C1");
        EXPECT_EQ(station::OutSignal_Ok_Error(s, 0, 2), 1);
        arm_in(1300);
        EXPECT_EQ(station::InSignal_Reset(s, 0), 1);

        station::Write_MCR(s, 0, 0);
        station::Write_MCR(s, 1, 0);
        // The jig is asked while it is still running. Three echoes are expected: two starts and
        // one reset. The number of bytes seen is only printed, as it depends on how often the
        // station sends.
        const std::string counts = jig.counts();
        EXPECT_NE(counts.find("returned 3"), std::string::npos) << counts;
    }

    // COM1: dropped on open, cleared at start-up, OK pulse, NG pulse, cleared at exit and on close.
    std::vector<uint8_t> bits;
    for (auto& e : com1_lines) bits.push_back(e.bits);
    EXPECT_EQ(bits, (std::vector<uint8_t>{0, 0, 1, 0, 2, 0, 0, 0}));
    // An ASSERT, because the loop below indexes up to entry 5 and must not run on a shorter list.
    ASSERT_EQ(com1_lines.size(), 8u);
    // Entries 2 and 4 raise DTR and RTS, and the entry after each releases it, so the difference
    // of the two times is the pulse length. The upper limit is wide because a busy machine can
    // stretch real time.
    for (int pulse : {2, 4}) {
        const uint64_t length_ms = (com1_lines[pulse + 1].at_ns - com1_lines[pulse].at_ns) / 1000000u;
        EXPECT_GE(length_ms, 500u) << "pulse " << int(com1_lines[pulse].bits);
        EXPECT_LT(length_ms, 5000u) << "pulse " << int(com1_lines[pulse].bits);
    }
    // COM2: DTR on from the set-up to the exit.
    bits.clear();
    for (auto& e : com2_lines) bits.push_back(e.bits);
    // The entries are the drop on opening, the clearing at start-up, DTR on, the clearing at exit
    // and the drop on closing. Initial_Serial_Port adds none on either port.
    EXPECT_EQ(bits, (std::vector<uint8_t>{0, 0, 1, 0, 0}));
}

}  // namespace
