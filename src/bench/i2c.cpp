/*
 * Turns the levels of two lines into device calls. Rising clocks sample bits and acknowledges;
 * falling clocks do the work, since SDA may change only while the clock is low: they call the
 * device, then set or release pull_ for the next bit. An SDA change under a high clock is a start
 * or stop and overrides whatever state the transfer was in. The owner of the lines has to feed the
 * effect of pull_ back through update().
 */
#include "bench/i2c.h"

namespace bench {

const char* I2cBus::state_name(State s) {
    switch (s) {
    case State::Idle: return "idle";
    case State::Address: return "address";
    case State::AckOut: return "ack-out";
    case State::Receive: return "receive";
    case State::Transmit: return "transmit";
    case State::MasterAck: return "master-ack";
    case State::Watch: return "watch";
    case State::Ignore: return "ignore";
    }
    return "?";
}

// Unchanged levels do nothing, so the board can repeat the call while the lines settle. SDA is
// taken before a rising clock so that the rise samples the new bit.
void I2cBus::update(bool sda, bool scl) {
    if (scl != scl_ && !scl) {
        scl_ = false;
        scl_fall();
    }
    if (sda != sda_) sda_changed(sda);
    if (scl != scl_ && scl) {
        scl_ = true;
        scl_rise();
    }
}

void I2cBus::sda_changed(bool sda) {
    sda_ = sda;
    if (!scl_) return;
    // The clock has not fallen since its last rise, so scl_fall() has not logged this address yet.
    if (state_ == State::Watch)
        log_.line(name_, "address %02x %s", shift_, ninth_rose_ && watched_ack_ ? "ack" : "nack");
    if (!sda) {
        // Start, or a repeated start inside a transaction.
        if (state_ != State::Idle) log_.line(name_, "repeated start");
        else log_.line(name_, "start");
        state_ = State::Address;
        bits_ = 0;
        shift_ = 0;
        pull_ = false;
        cur_ = nullptr;
        shortest_high_ = UINT64_MAX;
        // The clock is already high at a start, so the first high phase is measured from here.
        high_since_ = clock_.now_ns();
    } else {
        // Only a device that acknowledged its address hears the stop; a repeated start drops it
        // without one.
        if (cur_) cur_->stop(shortest_high_);
        if (state_ != State::Idle) log_.line(name_, "stop");
        state_ = State::Idle;
        cur_ = nullptr;
        pull_ = false;
    }
}

void I2cBus::scl_rise() {
    high_since_ = clock_.now_ns();
    switch (state_) {
    case State::Address:
    case State::Receive:
        shift_ = uint8_t((shift_ << 1) | (sda_ ? 1 : 0));
        ++bits_;
        break;
    case State::AckOut:
        ninth_rose_ = true;
        break;
    case State::Transmit:
        ++bits_;
        break;
    case State::MasterAck:
        master_ack_ = !sda_;
        ninth_rose_ = true;
        break;
    case State::Watch:
        watched_ack_ = !sda_;
        ninth_rose_ = true;
        break;
    default:
        break;
    }
}

// Most significant bit first, and only a 0 pulls the line: for 0xA0, bit 0 releases SDA and bit 1
// pulls it.
void I2cBus::drive_bit() { pull_ = !(shift_ & (0x80 >> bits_)); }

void I2cBus::scl_fall() {
    if (state_ != State::Idle) {
        uint64_t high = clock_.now_ns() - high_since_;
        if (high < shortest_high_) shortest_high_ = high;
    }
    switch (state_) {
    case State::Address:
        if (bits_ < 8) break;
        reading_ = shift_ & 1;
        cur_ = nullptr;
        // The lowest bit is the direction, so 0xA1 finds the device at 0xA0 for reading. If two
        // devices share an address, the one attached last is asked.
        for (I2cDevice* d : devices_)
            if (d->address() == (shift_ & 0xFE)) cur_ = d;
        if (cur_ && cur_->start(reading_)) {
            log_.line(name_, "address %02x ack", shift_);
            pull_ = true;
            ninth_rose_ = false;
            state_ = State::AckOut;
        } else {
            cur_ = nullptr;
            ninth_rose_ = false;
            state_ = State::Watch;
        }
        break;
    case State::Watch:
        if (!ninth_rose_) break;
        log_.line(name_, "address %02x %s", shift_, watched_ack_ ? "ack" : "nack");
        state_ = State::Ignore;
        break;
    case State::Receive:
        if (bits_ < 8) break;
        // A refused byte does not end the transfer: after the ninth clock the next byte is
        // received and offered to the device as well.
        pull_ = cur_->send(shift_);
        log_.line(name_, "byte %02x %s", shift_, pull_ ? "ack" : "nack");
        reading_ = false;
        ninth_rose_ = false;
        state_ = State::AckOut;
        break;
    case State::AckOut:
        if (!ninth_rose_) break;
        if (reading_) {
            // The byte is fetched as the acknowledge clock falls, so its first bit is on SDA
            // before the next rise.
            shift_ = cur_->recv();
            bits_ = 0;
            drive_bit();
            state_ = State::Transmit;
        } else {
            pull_ = false;
            bits_ = 0;
            shift_ = 0;
            state_ = State::Receive;
        }
        break;
    case State::Transmit:
        if (bits_ < 8) {
            if (bits_ > 0) drive_bit();
            break;
        }
        // SDA is released for the ninth clock, which belongs to the master's acknowledge.
        pull_ = false;
        ninth_rose_ = false;
        state_ = State::MasterAck;
        break;
    case State::MasterAck:
        if (!ninth_rose_) break;
        log_.line(name_, "read %02x %s", shift_, master_ack_ ? "ack" : "nack");
        if (master_ack_) {
            shift_ = cur_->recv();
            bits_ = 0;
            drive_bit();
            state_ = State::Transmit;
        } else {
            cur_->nack();
            // cur_ is kept, so the device still gets its stop().
            state_ = State::Ignore;
        }
        break;
    default:
        break;
    }
}

}  // namespace bench
