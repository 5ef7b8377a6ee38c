/*
 * Turns a Linux terminal descriptor into the register reads and writes of an 8250. Received bytes
 * pass from the kernel's queue through fill() into a one-byte buffer, which both the data and the
 * line-status reads refresh first, so a status poll alone can move bytes along. Outgoing bytes go
 * straight to the descriptor, and a pending flag decides when the transmitter reads as empty.
 * Modem outputs take a separate path that is switched off for good after its first failure,
 * leaving data transfer working.
 */
#include "platform/linux/tty.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {
// B0 doubles as the "no such speed" answer; as a real setting it would mean hang up, so callers
// must not pass it on.
speed_t speed_constant(unsigned baud) {
    switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    default: return B0;
    }
}
}  // namespace

// An unknown speed returns before t is touched. Parity other than 'N' or 'O' comes out even.
bool apply_line_settings(termios& t, const LineSettings& ls) {
    speed_t sp = speed_constant(ls.baud);
    if (sp == B0) return false;
    // cfmakeraw itself sets eight bits without parity, so it has to run before the frame format is
    // filled in.
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static constexpr tcflag_t kSize[4] = {CS5, CS6, CS7, CS8};
    // The mask keeps the index inside the table: 7 data bits give 2, CS7.
    t.c_cflag |= kSize[(ls.data_bits - 5) & 3] | CREAD | CLOCAL | HUPCL;
    if (ls.parity != 'N') {
        t.c_cflag |= PARENB;
        if (ls.parity == 'O') t.c_cflag |= PARODD;
    }
    if (ls.stop_bits == 2) t.c_cflag |= CSTOPB;
    // With both at zero a read returns at once, even with nothing received.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, sp);
    cfsetospeed(&t, sp);
    return true;
}

namespace {
class KernelModemLines final : public ModemLines {
public:
    explicit KernelModemLines(int fd) : fd_(fd) {}
    bool get(int& bits) override { return ioctl(fd_, TIOCMGET, &bits) == 0; }
    bool set(int bits) override { return ioctl(fd_, TIOCMSET, &bits) == 0; }

private:
    int fd_;
};
}  // namespace

IoctlModemControl::IoctlModemControl(int fd) : lines_(std::make_unique<KernelModemLines>(fd)) {}

bool IoctlModemControl::available() {
    int bits = 0;
    return lines_->get(bits);
}

bool IoctlModemControl::set(uint8_t mcr_bits) {
    int bits = 0;
    if (!lines_->get(bits)) return false;
    // TIOCMSET replaces the whole word, hence the read first and the change of these two bits
    // alone.
    bits &= ~(TIOCM_DTR | TIOCM_RTS);
    if (mcr_bits & mcr::DTR) bits |= TIOCM_DTR;
    if (mcr_bits & mcr::RTS) bits |= TIOCM_RTS;
    return lines_->set(bits);
}

// CTS and CD raised together give 0x90.
uint8_t IoctlModemControl::status() {
    int bits = 0;
    if (!lines_->get(bits)) return 0;
    uint8_t msr = 0;
    if (bits & TIOCM_CTS) msr |= 0x10;
    if (bits & TIOCM_DSR) msr |= 0x20;
    if (bits & TIOCM_RI) msr |= 0x40;
    if (bits & TIOCM_CD) msr |= 0x80;
    return msr;
}

std::unique_ptr<TtyUart> TtyUart::open(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return nullptr;
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        error = std::string("not a serial line: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TtyUart>(fd, path);
}

TtyUart::TtyUart(int fd, std::string path, std::unique_ptr<ModemControl> modem)
    : fd_(fd), path_(std::move(path)), modem_(modem ? std::move(modem) : std::make_unique<IoctlModemControl>(fd)) {
    if (!modem_->available()) {
        modem_ok_ = false;
        notice_ = path_ + " has no modem-control lines (DTR, RTS): " + carries_;
    } else {
        modem_->set(0);
    }
    // The station polls: a read or write must never wait.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    // Bytes that arrived before the station took the line are not a start signal.
    tcflush(fd_, TCIFLUSH);
}

TtyUart::~TtyUart() {
    if (modem_ok_) modem_->set(0);
    ::close(fd_);
}

// A notice still waiting to be taken is reworded too; the search runs from the end because the
// text stands last, after the path.
void TtyUart::carries(std::string what) {
    if (!notice_.empty()) {
        const size_t at = notice_.rfind(carries_);
        if (at != std::string::npos) notice_.replace(at, carries_.size(), what);
    }
    carries_ = std::move(what);
}

std::string TtyUart::take_notice() {
    std::string n;
    n.swap(notice_);
    return n;
}

// Clearing the flag first makes later MCR writes return early, so the failure is told once.
void TtyUart::lost_modem_control(const char* why) {
    modem_ok_ = false;
    notice_ = path_ + ": " + why + ": " + carries_;
    if (on_notice) on_notice(take_notice());
}

// Line status goes in the high byte, modem status in the low: 0x60 and 0x30 give 0x6030. Status is
// returned even when the settings could not be applied.
uint16_t TtyUart::bios_init(uint8_t params) {
    termios t{};
    if (tcgetattr(fd_, &t) == 0 && apply_line_settings(t, decode_bios_params(params))) tcsetattr(fd_, TCSANOW, &t);
    uint8_t lsr = read_lsr();
    return static_cast<uint16_t>(lsr << 8 | read_msr());
}

void TtyUart::write_data(uint8_t v) {
    // Non-blocking: a byte the line cannot take now is lost, as one written into a busy
    // transmitter holding register is.
    ssize_t n = ::write(fd_, &v, 1);
    (void)n;
    tx_pending_ = true;
}

void TtyUart::fill() {
    uint8_t b;
    if (watch_gap_ns_) {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const uint64_t now = uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
        // With a gap of 5,000,000 ns, a look 3 ms after the last is watched; one after 8 ms, or
        // the very first, drains the queue below.
        const bool watched = last_look_ns_ && now - last_look_ns_ <= watch_gap_ns_;
        last_look_ns_ = now;
        if (watched) {
            // While the buffer is full the next byte stays in the kernel's queue, so this path
            // never sets the overrun flag.
            if (!have_rbr_ && ::read(fd_, &b, 1) == 1) {
                rbr_ = b;
                have_rbr_ = true;
            }
            return;
        }
    }
    // The 8250 holds one received byte; one that arrives before it was read overwrites it.
    while (::read(fd_, &b, 1) == 1) {
        // Three bytes waiting on an empty buffer leave the third in it and the overrun flag set.
        if (have_rbr_) overrun_ = true;
        rbr_ = b;
        have_rbr_ = true;
    }
}

// With nothing new received, the previous byte is returned again.
uint8_t TtyUart::read_data() {
    fill();
    have_rbr_ = false;
    return rbr_;
}

uint8_t TtyUart::read_lsr() {
    fill();
    uint8_t v = 0;
    if (have_rbr_) v |= lsr::DataReady;
    if (overrun_) v |= lsr::Overrun;
    // Reading the status clears the overrun, so each one is reported once.
    overrun_ = false;
    // Only the station writes to the line: once its output queue has drained it stays empty
    // until the next write, so the queue is asked only while something is on its way.
    if (tx_pending_) {
        int queued = 0;
        // A line that cannot report its queue counts as drained; otherwise the transmitter would
        // read busy forever.
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0) tx_pending_ = false;
    }
    if (!tx_pending_) v |= lsr::ThrEmpty | lsr::TxEmpty;
    return v;
}

void TtyUart::write_mcr(uint8_t v) {
    // Kept before the modem check, so read_mcr gives back the written value even on a line without
    // modem outputs.
    mcr_ = v;
    if (!modem_ok_) return;
    if (!modem_->set(v)) lost_modem_control(std::strerror(errno));
}

uint8_t TtyUart::read_msr() { return modem_ok_ ? modem_->status() : 0; }

}  // namespace platform
