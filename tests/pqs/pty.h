#pragma once
// A pty pair for serial-line tests: the slave is a terminal line a program opens by its path,
// the master the far end of the line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/linux/tty.h"

namespace station_test {

// A pty pair: the station's end (the slave, a terminal line) and the far end.
struct Pty {
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave_path = ptsname(master);
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
    bool ok() const { return !slave_path.empty(); }
    // The station's end as a serial line.
    std::unique_ptr<platform::TtyUart> line() {
        std::string error;
        auto u = platform::TtyUart::open(slave_path, error);
        EXPECT_TRUE(u) << error;
        return u;
    }
    int master = -1;
    std::string slave_path;
};

// The modem-control layer of a line: what the station drove, and when.
class RecordingModem final : public platform::ModemControl {
public:
    struct Set { uint64_t at_ns; uint8_t bits; };
    RecordingModem(platform::Clock& c, std::vector<Set>& log) : clock_(c), log_(log) {}
    bool available() override { return true; }
    bool set(uint8_t bits) override {
        log_.push_back({clock_.now_ns(), bits});
        return true;
    }
    uint8_t status() override { return 0; }

private:
    platform::Clock& clock_;
    std::vector<Set>& log_;
};

}  // namespace station_test
