#pragma once
// The board's data register as the station drives it, with the time of every write, passed on
// to the port behind it.
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/parallel_port.h"

namespace testing_support {

class RecordingPort final : public platform::ParallelPort {
public:
    RecordingPort(platform::ParallelPort& inner, platform::Clock& clock) : inner_(inner), clock_(clock) {}
    void write_data(uint8_t v) override {
        writes.push_back({clock_.now_ns(), v});
        inner_.write_data(v);
    }
    uint8_t read_status() override { return inner_.read_status(); }
    void write_control(uint8_t v) override { inner_.write_control(v); }
    uint8_t bios_init() override { return inner_.bios_init(); }

    // The longest time between two writes, in ms; with until_ns, of those that end before it.
    uint64_t longest_pause_ms(uint64_t until_ns = UINT64_MAX) const {
        uint64_t longest = 0;
        for (size_t i = 1; i < writes.size() && writes[i].at_ns < until_ns; ++i)
            if (writes[i].at_ns - writes[i - 1].at_ns > longest) longest = writes[i].at_ns - writes[i - 1].at_ns;
        return longest / 1000000u;
    }

    struct Write {
        uint64_t at_ns;
        uint8_t value;
    };
    std::vector<Write> writes;

private:
    platform::ParallelPort& inner_;
    platform::Clock& clock_;
};

}  // namespace testing_support
