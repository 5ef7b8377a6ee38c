#pragma once
// The interface board on a real parallel port through Linux ppdev (/dev/parportN): the port is
// claimed for the whole run and released on every way out.
#include <memory>
#include <string>

#include "platform/parallel_port.h"

namespace platform {

class PpdevPort final : public ParallelPort {
public:
    // Opens and claims the port; null with error set ("DEVICE: reason") when that fails.
    static std::unique_ptr<PpdevPort> open(const std::string& device, std::string& error);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    void write_data(uint8_t v) override;
    uint8_t read_status() override;
    void write_control(uint8_t v) override;
    uint8_t bios_init() override;
    const std::string& device() const { return device_; }

private:
    PpdevPort(int fd, std::string device) : fd_(fd), device_(std::move(device)) {}
    int fd_;
    std::string device_;
};

}  // namespace platform
