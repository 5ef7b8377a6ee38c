#pragma once
// The interface board on a real parallel port through Linux ppdev (/dev/parportN): the port is
// claimed for the whole run and released on every way out.
#include <memory>
#include <string>

#include "platform/parallel_port.h"

namespace platform {

// The calls the port makes of the ppdev driver: open the device, one ioctl per claim, register
// access and release, close. All that reaches the kernel of the port, so that the tests can put
// a recorder in its place.
class PpdevCalls {
public:
    virtual ~PpdevCalls() = default;
    virtual int open(const char* device) = 0;                        // fd, or -1 with errno set
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;  // as ioctl(2)
    virtual void close(int fd) = 0;
};

// The calls PpdevPort::open makes from now on (null: the kernel's again); returns the previous.
PpdevCalls* use_ppdev_calls(PpdevCalls* calls);

class PpdevPort final : public ParallelPort {
public:
    // Opens and claims the port; null with error set ("DEVICE: reason") when that fails.
    static std::unique_ptr<PpdevPort> open(const std::string& device, std::string& error);
    ~PpdevPort() override;  // lines released (data register 0x00), then the port given back
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    void write_data(uint8_t v) override;
    uint8_t read_status() override;
    void write_control(uint8_t v) override;
    uint8_t bios_init() override;
    const std::string& device() const { return device_; }

private:
    PpdevPort(PpdevCalls& calls, int fd, std::string device) : calls_(calls), fd_(fd), device_(std::move(device)) {}
    PpdevCalls& calls_;
    int fd_;
    std::string device_;
};

}  // namespace platform
