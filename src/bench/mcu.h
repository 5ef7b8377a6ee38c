#pragma once
// The monitor's micro-controller on channel 0, as the station meets it on the bus:
// - a slave at 0x6E that takes write frames (0x50, 0x80 + n, 0x69, address, n - 2 bytes,
//   check byte) and keeps their bytes at the frame's addresses of its 256-byte memory;
// - after each frame stored it becomes bus master: it waits for a free bus, drives the clock
//   itself and sends its confirmation (0x50, 0x6E, 0x82, 0x69, address, check byte) to the
//   station's address 0x50, at standard-mode speed (5 us clock low, 5 us high);
// - it answers capabilities requests (0x51, 0x83, 0xF3, offset, check byte) with a fragment of
//   its capabilities string read at 0x6F; the string holds its EDID copy and, when configured,
//   its list of accepted product codes (0x00, 0xDD, 0xC0, count, entries of three bytes).
// The EDID copy begins where the first frame of the station's last transfer went (a frame is
// part of a transfer when it repeats the previous frame's address or follows on from it).
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/i2c.h"

namespace bench {

// A fault of the write frames hits every try of every frame, or, with a count N, the first
// try of each of the next N frames (the station's retry of the same chunk then passes).
struct FrameFault {
    static constexpr int kAlways = INT_MAX;
    int count = 0;
    int spared = -1;  // the chunk address whose retry passes
    explicit operator bool() const { return count != 0; }
    bool hits(uint8_t addr);
};

struct McuFaults {
    bool absent = false;      // no acknowledge at 0x6E or 0x6F
    int refuse_address = 0;   // the next N addresses 0x6E or 0x6F left unacknowledged
    FrameFault no_reply;      // frames stored but not confirmed
    FrameFault bad_check;     // confirmations with a wrong check byte
    FrameFault refuse_data;   // one EDID data byte of the frame left unacknowledged
    FrameFault wrong_chunk;   // confirmations naming the chunk before the one stored
    FrameFault long_reply;    // confirmations of 30 bytes, longer than the station keeps
    int refuse_byte = 0;      // this byte of every write frame unacknowledged (1: 0x50 ... 21)
    int bad_fragment = 0;     // the next N capabilities fragments with a wrong check byte
    bool list_first = false;  // the string has the product-code list before the EDID copy

    bool any() const;
    std::string describe() const;
    // "absent", "nackaddr:N", "noreply[:N]", "badcheck[:N]", "nackdata[:N]", "wrongchunk[:N]",
    // "longreply[:N]", "nackbyte:K", "capcheck[:N]", "listfirst", "none".
    bool apply(const std::string& text);
};

class Mcu final : public I2cDevice, public LineDriver {
public:
    static constexpr uint64_t kReplyDelayNs = 200'000;   // the firmware stores the frame
    static constexpr uint64_t kClockLowNs = 5'000;
    static constexpr uint64_t kClockHighNs = 5'000;
    static constexpr uint64_t kDataHoldNs = 1'000;      // SDA changes this long after the clock falls
    static constexpr uint64_t kBusFreeNs = 5'000;       // bus idle before its start condition
    static constexpr uint64_t kGiveUpNs = 25'000'000;   // a busy bus or a held clock ends the reply
    static constexpr size_t kFragment = 16;             // string bytes per capabilities reply
    static constexpr size_t kMaxCodes = 6;

    Mcu(platform::Clock& clock, BenchLog& log) : clock_(clock), log_(log) { blank(); }

    // The slave side (the bus's state machine calls these).
    uint8_t address() const override { return 0x6E; }
    bool start(bool read) override;
    bool send(uint8_t byte) override;
    uint8_t recv() override;
    void stop(uint64_t shortest_high_ns) override;

    // The master side (the board calls these).
    uint64_t next_ns() const override { return next_; }
    void step(uint64_t t_ns, bool sda, bool scl) override;
    void lines_changed(uint64_t t_ns, bool sda, bool scl) override;
    bool pulls_sda() const override { return pull_sda_; }
    bool pulls_scl() const override { return pull_scl_; }
    bool driving() const override { return phase_ != Phase::Idle; }  // a reply under way
    void hold(uint64_t ns) override;

    // A new monitor: its EDID copy blank (0xFF); faults and product codes stay.
    void blank();
    // The EDID copy (128 or 256 bytes) put in at the copy's start address.
    void load(const std::vector<uint8_t>& bytes);
    // Product codes as six hex digits each (EDID bytes 9, 10, 11), separated by '/';
    // "none" for no list. False with error set for a wrong text.
    bool set_codes(const std::string& text, std::string& error);

    std::array<uint8_t, 256>& memory() { return mem_; }
    uint8_t copy_start() const { return base_; }
    // The EDID copy in EDID order: 128 bytes (256 once a 256-byte copy was loaded or written).
    std::vector<uint8_t> edid_copy() const;
    std::vector<uint8_t> capabilities() const;
    // What a monitor that keeps its EDID in the MCU alone serves at the DDC address: the EDID
    // copy once it begins with an EDID header, else the product-code list; 0xFF after them.
    std::array<uint8_t, 256> ddc_view() const;
    McuFaults faults;

    unsigned long frames_stored() const { return frames_stored_; }
    unsigned long replies_sent() const { return replies_sent_; }
    // Events for the bench's armed verbs: a frame stored, a reply sent to its end.
    std::function<void()> on_frame_stored, on_reply_sent;
    // The offset of every capabilities request, in order.
    const std::vector<int>& request_offsets() const { return offsets_; }

private:
    enum class Phase { Idle, WaitFree, StartHold, SetBit, RaiseClock, WaitHigh, High, StopLow, StopRaise,
                       StopWaitHigh, StopHigh };
    void frame_done();
    void begin_reply(uint8_t addr);
    void begin_stop(uint64_t t_ns);
    void end_reply(const char* how);
    std::vector<uint8_t> fragment();
    uint64_t start_at() const;  // the earliest time of the start condition

    platform::Clock& clock_;
    BenchLog& log_;
    std::array<uint8_t, 256> mem_{};
    uint8_t base_ = 0;
    size_t copy_size_ = 128;
    bool have_last_ = false;
    uint8_t last_addr_ = 0;
    size_t last_count_ = 0;
    std::vector<std::array<uint8_t, 3>> codes_;

    // Slave side.
    bool reading_ = false, refused_ = false;
    std::vector<uint8_t> frame_;
    std::vector<uint8_t> out_;
    size_t out_pos_ = 0;
    bool request_pending_ = false;
    int request_offset_ = 0;
    std::vector<int> offsets_;

    // Master side.
    Phase phase_ = Phase::Idle;
    uint64_t next_ = kNever, give_up_ = kNever, ready_at_ = 0, free_since_ = 0;
    bool pull_sda_ = false, pull_scl_ = false, acked_ = false;
    std::vector<uint8_t> reply_;
    size_t byte_ = 0;
    int bit_ = 0;

    unsigned long frames_stored_ = 0, replies_sent_ = 0;
};

// The DDC port of such a monitor: the MCU answers the EEPROM's address itself, from ddc_view().
// Writes are acknowledged and dropped.
class McuDdcPort final : public I2cDevice {
public:
    McuDdcPort(Mcu& mcu, uint8_t address) : mcu_(mcu), address_(address) {}
    uint8_t address() const override { return address_; }
    bool start(bool read) override;
    bool send(uint8_t byte) override;
    uint8_t recv() override;
    void stop(uint64_t) override {}

private:
    Mcu& mcu_;
    uint8_t address_;
    uint8_t pointer_ = 0;
    bool have_word_ = false;
};

}  // namespace bench
