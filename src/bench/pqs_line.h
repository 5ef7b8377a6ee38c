#pragma once
// COM2 on the bench: the station's UART with the PQS host at the far end of the line. Bytes
// take their character time both ways on the bench clock; what the host sends waits in the
// receiver in order while the station listens (it polls the line about every millisecond
// then); what came in while it did not is lost but the last byte, as in the UART. The host
// polls only while the station listens, so nothing piles up.
#include <cstdint>
#include <deque>
#include <vector>

#include "bench/log.h"
#include "bench/pqs_host.h"
#include "platform/clock.h"
#include "platform/uart.h"

namespace bench {

class BenchPqsLine final : public platform::Uart {
public:
    BenchPqsLine(platform::Clock& clock, BenchLog* log);

    uint16_t bios_init(uint8_t params) override;
    void write_data(uint8_t v) override;
    uint8_t read_data() override;
    void write_mcr(uint8_t v) override;
    uint8_t read_mcr() override { return mcr_; }
    uint8_t read_lsr() override;
    uint8_t read_msr() override { return 0; }
    // While the station listens: the next byte on the line, or the host's next frame.
    uint64_t next_event_ns() override;

    PqsHost& host() { return host_; }
    // "host VERB ..." (the host's settings), "host expect frames N" (valid frames received so
    // far). False for any other verb.
    // check_only: only whether the line is right (before the run).
    bool script_verb(const std::string& verb, const std::string& args, std::string& error, bool check_only = false);

private:
    void pump();  // takes what the host sends by now onto the line
    uint64_t char_ns() const;

    platform::Clock& clock_;
    BenchLog* log_;
    PqsHost host_;
    uint8_t params_ = 0, mcr_ = 0, rbr_ = 0;
    uint64_t thr_free_at_ = 0, line_free_at_ = 0, last_look_ns_ = 0;
    struct Byte { uint8_t v; uint64_t ready_ns; };
    std::deque<Byte> rx_;
};

}  // namespace bench
