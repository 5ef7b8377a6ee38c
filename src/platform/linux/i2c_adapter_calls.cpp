// The kernel side of an I2C adapter, kept as thin as it can be: everything above it is tested
// against the bench's stand-in.
#include <cerrno>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <vector>

#include "platform/linux/i2c_adapter_open.h"

namespace platform {

namespace {
class LinuxI2cAdapterCalls final : public I2cAdapterCalls {
public:
    int open(const std::string& path) override {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return fd < 0 ? -errno : fd;
    }
    int functionality(int fd, unsigned long& funcs) override {
        return ::ioctl(fd, I2C_FUNCS, &funcs) < 0 ? -errno : 0;
    }
    int transfer(int fd, I2cMessage* messages, size_t count) override {
        std::vector<i2c_msg> msgs(count);
        for (size_t i = 0; i < count; ++i) {
            msgs[i].addr = messages[i].address;
            msgs[i].flags = messages[i].read ? I2C_M_RD : 0;
            msgs[i].len = messages[i].length;
            msgs[i].buf = messages[i].bytes;
        }
        i2c_rdwr_ioctl_data data{msgs.data(), static_cast<__u32>(count)};
        const int r = ::ioctl(fd, I2C_RDWR, &data);
        return r < 0 ? -errno : r;
    }
    void close(int fd) override { ::close(fd); }
};
}  // namespace

I2cAdapterCalls& linux_i2c_adapter_calls() {
    static LinuxI2cAdapterCalls calls;
    return calls;
}

}  // namespace platform
