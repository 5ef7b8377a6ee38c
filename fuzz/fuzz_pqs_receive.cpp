// Fuzz target: any bytes from the PQS host, through the receiver and one frame's exchange
// (acknowledge, replies, the PO range and the buyer variant it selects, the data box and the
// title row); buffers, texts and the ring must stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>

#include "builds/builds.h"
#include "platform/machine.h"
#include "pqs/pqs.h"
#include "station/station.h"

namespace {

// COM2 whose far end has put the fuzz bytes in the receiver.
class FuzzLine final : public platform::Uart {
public:
    FuzzLine(platform::Clock& c, const uint8_t* d, size_t n) : clock_(c), rx_(d, d + n) {}
    uint16_t bios_init(uint8_t) override { return 0; }
    void write_data(uint8_t) override {}
    uint8_t read_data() override {
        if (rx_.empty()) return 0;
        const uint8_t b = rx_.front();
        rx_.pop_front();
        return b;
    }
    void write_mcr(uint8_t v) override { mcr_ = v; }
    uint8_t read_mcr() override { return mcr_; }
    uint8_t read_lsr() override {
        clock_.spend_ns(1000);
        return uint8_t(platform::lsr::ThrEmpty | (rx_.empty() ? 0 : platform::lsr::DataReady));
    }
    uint8_t read_msr() override { return 0; }
    bool empty() const { return rx_.empty(); }

private:
    platform::Clock& clock_;
    std::deque<uint8_t> rx_;
    uint8_t mcr_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    platform::IdleMachine idle;
    FuzzLine com2(idle.clock, data + 2, size - 2);
    idle.m.com2 = &com2;
    station::Station s(idle.m, data[0] & 1 ? station::kStamp440Build : station::kStamperBuild);
    s.Use_PQS_Count = 1;
    s.flag_SN = 1;
    s.WhatModel = (data[0] >> 1) % 32;  // any buyer, the rule picks its variant by name
    s.work_method = 3;

    // The receiver alone, frame after frame, then a whole exchange of one frame of each kind.
    uint8_t frame[station::kPqsFrameMax];
    const int len = station::DataFormatForPQS(24, frame, "12345678", std::tm{});
    for (int i = 0; i < 8 && !com2.empty(); ++i) station::RecvFromPQS(s, 24, s.ReceiveData);
    station::DataTransmit(s, 24, frame, len, data[1] % 3);
    station::PQS_Data_Display(s);
    return 0;
}
