#pragma once
// A value-change dump of the bus lines SDA, SCL0 and SCL1, time stamps in nanoseconds of bus
// time (a clock phase of 7.5 us keeps its half), for PulseView, GTKWave and sigrok-cli.
#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

class VcdTrace {
public:
    ~VcdTrace() { close(); }
    bool open(const std::string& path, std::string& error);
    // Closes the file; false when any of it could not be written (failure() tells why).
    bool close();
    bool is_open() const { return f_ != nullptr; }
    // "FILE: the trace is incomplete: reason" once a write failed, else empty.
    std::string failure() const;
    // Levels at bus time now_ns; only changes are written. Changes at the same nanosecond as
    // the previous ones get the next nanosecond, so the order of edges always survives.
    void sample(uint64_t now_ns, bool sda, bool scl0, bool scl1);

private:
    void check();  // notes the first failed write
    std::FILE* f_ = nullptr;
    std::string path_;
    int error_ = 0;
    bool started_ = false;
    bool sda_ = true, scl0_ = true, scl1_ = true;
    uint64_t last_ns_ = 0;
};

}  // namespace bench
