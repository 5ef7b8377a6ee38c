#pragma once
// A Linux serial line (ttyS, ttyUSB, ttyACM, a pty) as the station's 8250 register view.
// The BIOS parameter byte becomes termios settings; data-ready and transmitter-empty come
// from the line's real state; DTR and RTS follow the modem-control value through one thin
// layer, which a line without modem lines (a pty) and the tests replace.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/uart.h"

struct termios;

namespace platform {

// Puts the settings into t as a raw line: no echo, no flow control, no modem hang-up wait.
// False when the speed has no termios constant.
bool apply_line_settings(termios& t, const LineSettings& ls);

// DTR and RTS of a line, and its modem status.
class ModemControl {
public:
    virtual ~ModemControl() = default;
    // Whether the line has modem-control lines at all.
    virtual bool available() = 0;
    // DTR and RTS as the MCR bits mcr::DTR and mcr::RTS say; false when they cannot be set.
    virtual bool set(uint8_t mcr_bits) = 0;
    // Modem status as the 8250's MSR bits (CTS, DSR, RI, DCD in bits 4-7); 0 when unknown.
    virtual uint8_t status() = 0;
};

// The two modem-control calls of an open line, as the kernel's TIOCM_* bit words: all that
// reaches the kernel of the modem control (a pty answers neither, so the tests replace them).
class ModemLines {
public:
    virtual ~ModemLines() = default;
    virtual bool get(int& tiocm_bits) = 0;  // TIOCMGET
    virtual bool set(int tiocm_bits) = 0;   // TIOCMSET
};

// The modem-control value as the kernel's bit words: DTR and RTS follow the MCR bits (each
// set released when its bit is 0), the line's other bits are left as they are.
class IoctlModemControl final : public ModemControl {
public:
    explicit IoctlModemControl(int fd);  // the line's own TIOCMGET and TIOCMSET
    explicit IoctlModemControl(std::unique_ptr<ModemLines> lines) : lines_(std::move(lines)) {}
    bool available() override;
    bool set(uint8_t mcr_bits) override;
    uint8_t status() override;

private:
    std::unique_ptr<ModemLines> lines_;
};

class TtyUart final : public Uart {
public:
    // Opens the line without waiting for carrier and drops DTR and RTS at once (opening a
    // serial line raises them, which the jig would take as a pulse). Null, with error set,
    // (without the path) when it cannot be opened or is not a terminal line.
    static std::unique_ptr<TtyUart> open(const std::string& path, std::string& error);
    // Takes an open line; modem: the modem-control layer (default: the line's own ioctls).
    TtyUart(int fd, std::string path, std::unique_ptr<ModemControl> modem = nullptr);
    ~TtyUart() override;  // drops DTR and RTS, closes the line
    TtyUart(const TtyUart&) = delete;
    TtyUart& operator=(const TtyUart&) = delete;
    // What a line without modem-control outputs cannot do, for its notice (default: COM1's,
    // the jig's OK and NG pulses). The PQS line raises RTS around its frames.
    void carries(std::string what);

    uint16_t bios_init(uint8_t params) override;
    void write_data(uint8_t v) override;
    uint8_t read_data() override;
    void write_mcr(uint8_t v) override;
    uint8_t read_mcr() override { return mcr_; }
    uint8_t read_lsr() override;
    uint8_t read_msr() override;
    int wake_fd() override { return fd_; }

    const std::string& path() const { return path_; }
    bool has_modem_control() const { return modem_ok_; }
    // Why the line's modem outputs cannot be driven, handed out once (empty afterwards, or
    // when they can). A line found without them when it is opened keeps the text for the
    // caller; a failure later goes to on_notice when it is set.
    std::string take_notice();
    std::function<void(const std::string&)> on_notice;
    // For a line that carries frames (the PQS line): while the station looks at the line at
    // least every gap_ns, received bytes are taken one at a time in order, as a station
    // polling its UART tightly finds them; bytes that came in while it did not look for
    // longer are dropped but the last, as the UART's one receive register keeps it.
    void keep_bytes_while_watched(uint64_t gap_ns) { watch_gap_ns_ = gap_ns; }

private:
    void lost_modem_control(const char* why);
    void fill();  // takes one received byte into the receiver buffer when it is empty

    int fd_;
    std::string path_;
    std::unique_ptr<ModemControl> modem_;
    bool modem_ok_ = true;
    std::string notice_;
    std::string carries_ = "the OK and NG pulses to the jig are not sent on it";
    uint8_t mcr_ = 0;
    uint8_t rbr_ = 0;
    bool have_rbr_ = false;
    bool overrun_ = false;
    bool tx_pending_ = false;  // written bytes may still be in the output queue
    uint64_t watch_gap_ns_ = 0;
    uint64_t last_look_ns_ = 0;
};

}  // namespace platform
