#pragma once
// The monitor's DDC bus as an I2C adapter of the PC (a graphics card's DDC lines through the
// kernel, /dev/i2c-N): whole transactions instead of line edges, for lines without the
// interface board. Only the monitor's EEPROM is ever addressed through it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One message of a combined transaction (a repeated start between messages, one stop at the
// end), as the kernel's I2C_RDWR takes them. address: the 7-bit address (0x50 for 0xA0).
struct I2cMessage {
    uint16_t address = 0;
    bool read = false;
    uint8_t* bytes = nullptr;
    uint16_t length = 0;
};

// The adapter's functionality bit for plain I2C transfers (I2C_FUNC_I2C); adapters without it
// (SMBus-only controllers) cannot carry the EEPROM's page writes and sequential reads.
constexpr unsigned long kI2cFuncPlainI2c = 0x00000001;

// The kernel calls an adapter needs, and nothing else: the one thin layer that talks to the
// kernel, so that everything above it runs against a stand-in (the bench's). Results are the
// system calls' own, with -errno for a failure.
class I2cAdapterCalls {
public:
    virtual ~I2cAdapterCalls() = default;
    virtual int open(const std::string& path) = 0;                            // file descriptor
    virtual int functionality(int fd, unsigned long& funcs) = 0;              // ioctl(I2C_FUNCS): 0
    virtual int transfer(int fd, I2cMessage* messages, size_t count) = 0;     // ioctl(I2C_RDWR): messages done
    virtual void close(int fd) = 0;
};

// The reason for an errno of the adapter's calls, in words an operator can act on.
std::string i2c_adapter_reason(int err);

class I2cAdapter {
public:
    // Standard-mode I2C: the clock the DDC lines of a graphics card run at unless the driver
    // says otherwise.
    static constexpr unsigned kNominalClockHz = 100'000;

    // path: the node opened (/dev/i2c-N); shown: how it is named to the operator (the
    // connector it belongs to, or the node). addresses: the 7-bit addresses it may reach.
    I2cAdapter(std::string path, std::string shown, I2cAdapterCalls& calls, std::vector<uint16_t> addresses);
    ~I2cAdapter();
    I2cAdapter(const I2cAdapter&) = delete;
    I2cAdapter& operator=(const I2cAdapter&) = delete;

    // Opens the node and asks what it can do: empty when it carries plain I2C, else why not.
    std::string open();
    // The adapter still answers its functionality query with plain I2C (the board check).
    bool answers();
    // One combined transaction; 0 when every message went through, else -errno (-ENXIO or
    // -EREMOTEIO for an address or byte left unacknowledged). A message to an address the
    // adapter was not opened for is refused (-EPERM) and nothing is sent.
    int transfer(I2cMessage* messages, size_t count);
    // A random read of count bytes from offset of the device at address (the offset written,
    // a repeated start, the bytes read), in transfers as long as the adapter carries: many
    // adapters refuse a long read (EOPNOTSUPP or EINVAL; some take 32 or 128 bytes at most),
    // and the longest one taken is kept for the next reads. 0, or -errno of the transfer that
    // failed (last_error says why).
    int read(uint16_t address, uint8_t offset, uint8_t* bytes, size_t count);
    // The longest read the adapter has been found to carry.
    size_t read_limit() const { return read_limit_; }

    const std::string& path() const { return path_; }
    const std::string& shown() const { return shown_; }
    // Why the last transfer failed, empty after a good one.
    const std::string& last_error() const { return error_; }
    unsigned long transfers() const { return transfers_; }

private:
    std::string path_, shown_;
    I2cAdapterCalls& calls_;
    std::vector<uint16_t> addresses_;
    int fd_ = -1;
    std::string error_;
    unsigned long transfers_ = 0;
    size_t read_limit_ = 256;
};

}  // namespace platform
