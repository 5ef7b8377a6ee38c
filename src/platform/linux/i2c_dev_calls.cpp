// The kernel side of an i2c-dev read, kept as thin as it can be: everything above it is tested
// against a stand-in.
#include <cerrno>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/linux/i2c_dev.h"

namespace platform {

namespace {
class LinuxI2cDevCalls final : public I2cDevCalls {
public:
    int open(const std::string& path) override {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return fd < 0 ? -errno : fd;
    }
    int set_slave(int fd, int address) override { return ::ioctl(fd, I2C_SLAVE, address) < 0 ? -errno : 0; }
    int functionality(int fd, unsigned long& funcs) override {
        return ::ioctl(fd, I2C_FUNCS, &funcs) < 0 ? -errno : 0;
    }
    long write(int fd, const uint8_t* bytes, size_t n) override {
        ssize_t r = ::write(fd, bytes, n);
        return r < 0 ? -errno : static_cast<long>(r);
    }
    long read(int fd, uint8_t* bytes, size_t n) override {
        ssize_t r = ::read(fd, bytes, n);
        return r < 0 ? -errno : static_cast<long>(r);
    }
    void close(int fd) override { ::close(fd); }
};
}  // namespace

I2cDevCalls& linux_i2c_dev_calls() {
    static LinuxI2cDevCalls calls;
    return calls;
}

}  // namespace platform
