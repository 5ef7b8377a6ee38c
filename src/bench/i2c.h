#pragma once
// The bench's I2C bus: one SCL/SDA state machine per channel turns line changes into the calls a
// device model understands (start for writing or reading, byte sent, byte wanted, stop, nack),
// so the device models never see bits.
#include <cstdint>
#include <vector>

#include "bench/log.h"
#include "platform/clock.h"

namespace bench {

class I2cDevice {
public:
    virtual ~I2cDevice() = default;
    // 8-bit write address (0xA0): the device answers to it and to address + 1 for reading.
    virtual uint8_t address() const = 0;
    // A start (or repeated start) addressed to the device; true to acknowledge the address.
    virtual bool start(bool read) = 0;
    // A byte from the master; true to acknowledge it.
    virtual bool send(uint8_t byte) = 0;
    // The next byte for the master.
    virtual uint8_t recv() = 0;
    // The master did not acknowledge the last byte read: the read ends.
    virtual void nack() {}
    // Stop condition; shortest_high_ns: the shortest clock-high phase of the transaction.
    virtual void stop(uint64_t shortest_high_ns) = 0;
};

// A device that drives the lines on its own time, as a bus master inside the monitor does. The
// board lets it catch up to the present before every register access: it steps at each of its
// own times, seeing the lines as they were then, and hears of every change of the lines.
class LineDriver {
public:
    static constexpr uint64_t kNever = UINT64_MAX;
    virtual ~LineDriver() = default;
    virtual uint64_t next_ns() const = 0;  // its next own step (kNever: none planned)
    virtual void step(uint64_t t_ns, bool sda, bool scl) = 0;
    virtual void lines_changed(uint64_t t_ns, bool sda, bool scl) = 0;
    virtual bool pulls_sda() const = 0;
    virtual bool pulls_scl() const = 0;
    // A transfer of its own under way (from the wait for a free bus to its stop).
    virtual bool driving() const = 0;
    // Its time stands still for ns: its steps to come move on by as much.
    virtual void hold(uint64_t ns) = 0;
};

class I2cBus {
public:
    // Watch: an address no bench device took; the ninth clock shows whether another device
    // (the station as slave) acknowledged it.
    enum class State { Idle, Address, AckOut, Receive, Transmit, MasterAck, Watch, Ignore };
    static const char* state_name(State s);

    I2cBus(const char* name, platform::Clock& clock, BenchLog& log) : name_(name), clock_(clock), log_(log) {}
    void attach(I2cDevice* d) { devices_.push_back(d); }
    void detach_all() { devices_.clear(); }
    const std::vector<I2cDevice*>& devices() const { return devices_; }

    // New line levels (true = high). Changes of both lines at once are taken in the order that
    // makes neither a start nor a stop: a falling clock first, a rising clock last.
    void update(bool sda, bool scl);
    // The devices on this bus pull SDA low.
    bool pulls_sda() const { return pull_; }
    State state() const { return state_; }

private:
    void sda_changed(bool sda);
    void scl_rise();
    void scl_fall();
    void drive_bit();

    const char* name_;
    platform::Clock& clock_;
    BenchLog& log_;
    std::vector<I2cDevice*> devices_;
    bool sda_ = true, scl_ = true, pull_ = false;
    State state_ = State::Idle;
    I2cDevice* cur_ = nullptr;
    bool reading_ = false, ninth_rose_ = false, master_ack_ = false, watched_ack_ = false;
    uint8_t shift_ = 0;
    int bits_ = 0;
    uint64_t high_since_ = 0, shortest_high_ = UINT64_MAX;
};

}  // namespace bench
