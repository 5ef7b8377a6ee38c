/*
 * Drives a parallel port through ppdev ioctls. PpdevPort::open() opens and claims the device, the
 * port then writes data and control and reads status, and its destructor gives the port back. The
 * system calls go through a replaceable object picked up at open time, so swapping it later does
 * not affect ports already open.
 */
#include "platform/linux/ppdev.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {
std::string reason(int err) {
    switch (err) {
    case ENOENT: return "no such device";
    case EACCES:
    case EPERM: return "permission denied (the user needs the lp group)";
    case EBUSY: return "busy (another program or the kernel's lp driver holds it)";
    case ENXIO:
    case ENODEV: return "no parallel port behind this device";
    case ENOTTY: return "not a ppdev parallel port";
    default: return std::strerror(err);
    }
}
// Failures are reported as a negative result with errno set, not as -errno; a replacement must set
// errno too, as PpdevPort::open() builds its message from it.
class KernelPpdevCalls final : public PpdevCalls {
public:
    int open(const char* device) override { return ::open(device, O_RDWR | O_CLOEXEC); }
    int ioctl(int fd, unsigned long request, void* arg) override { return ::ioctl(fd, request, arg); }
    void close(int fd) override { ::close(fd); }
};

KernelPpdevCalls g_kernel_calls;
PpdevCalls* g_calls = &g_kernel_calls;
}  // namespace

// Returns the previous calls so that the caller can put them back; null selects the kernel's. No
// ownership is taken.
PpdevCalls* use_ppdev_calls(PpdevCalls* calls) {
    PpdevCalls* old = g_calls;
    g_calls = calls ? calls : &g_kernel_calls;
    return old;
}

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& device, std::string& error) {
    PpdevCalls& calls = *g_calls;
    int fd = calls.open(device.c_str());
    if (fd < 0) {
        error = device + ": cannot open: " + reason(errno);
        return nullptr;
    }
    if (calls.ioctl(fd, PPCLAIM, nullptr) < 0) {
        // Saved first, because close may overwrite errno.
        int e = errno;
        calls.close(fd);
        error = device + ": cannot claim the port: " + reason(e);
        return nullptr;
    }
    return std::unique_ptr<PpdevPort>(new PpdevPort(calls, fd, device));
}

PpdevPort::~PpdevPort() {
    // Lines released before the port is given back.
    uint8_t idle = 0x00;
    // ppdev accepts port writes only while the port is claimed, so this comes before the release.
    calls_.ioctl(fd_, PPWDATA, &idle);
    calls_.ioctl(fd_, PPRELEASE, nullptr);
    calls_.close(fd_);
}

void PpdevPort::write_data(uint8_t v) { calls_.ioctl(fd_, PPWDATA, &v); }

// A failed ioctl yields 0x7F, with no separate error for the caller.
uint8_t PpdevPort::read_status() {
    uint8_t v = 0x7F;
    if (calls_.ioctl(fd_, PPRSTATUS, &v) < 0) return 0x7F;
    return v;
}

void PpdevPort::write_control(uint8_t v) { calls_.ioctl(fd_, PPWCONTROL, &v); }

uint8_t PpdevPort::bios_init() {
    // The printer BIOS pulses INIT (control bit 2 low) and leaves select-in on.
    uint8_t c = PARPORT_CONTROL_SELECT;
    // INIT is left out of the first value and so goes low for at least 50 microseconds, then the
    // second write raises it. Both write the whole control register, which also clears strobe and
    // autofeed.
    calls_.ioctl(fd_, PPWCONTROL, &c);
    usleep(50);
    c = PARPORT_CONTROL_SELECT | PARPORT_CONTROL_INIT;
    calls_.ioctl(fd_, PPWCONTROL, &c);
    return read_status();
}

}  // namespace platform
