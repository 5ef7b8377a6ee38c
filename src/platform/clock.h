#pragma once
// Time for the station: millisecond delays, the BIOS tick counter (18.2 per second, used to
// calibrate the bus delay unit), the run-time clock() count and the local time.
// RealClock follows the monotonic clock; VirtualClock advances only when the program waits
// (delays, port accesses, polls), so a scripted run takes milliseconds however long it "lasts".
#include <cstdint>
#include <ctime>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since the clock started.
    virtual uint64_t now_ns() = 0;
    uint64_t now_us() { return now_ns() / 1000; }
    // The run-time library's delay(): a pause of ms milliseconds (sleeps on the real clock).
    virtual void delay_ms(unsigned ms) = 0;
    // A busy wait of ns nanoseconds, never shorter (bus timing).
    virtual void busy_wait_ns(uint64_t ns) = 0;
    // Spins until the clock reads deadline_ns (at once when it is past).
    virtual void busy_wait_until_ns(uint64_t deadline_ns) {
        const uint64_t now = now_ns();
        if (deadline_ns > now) busy_wait_ns(deadline_ns - now);
    }
    // Time that passes by itself on a virtual clock (a port access, a poll); nothing on a real one.
    virtual void spend_ns(uint64_t ns) = 0;
    virtual bool is_virtual() const = 0;

    // BIOS tick counter: ticks since midnight at 1193180/65536 per second; it can be set.
    uint32_t bios_ticks() { return bios_ticks_at(now_ns()); }
    // What the counter reads at a time ns of this clock (now or later).
    uint32_t bios_ticks_at(uint64_t ns);
    void set_bios_ticks(uint32_t ticks);
    // clock(): ticks since the program started, 18.2 per second (CLK_TCK of the run-time library).
    long clock_ticks();
    static constexpr double kClockTicksPerSecond = 18.2;
    // The wall clock: a moment (seconds since the epoch, UTC), its local time and the local
    // time's offset from UTC. Times kept for later are taken from the epoch, never from the
    // local time (which repeats an hour in the autumn).
    struct Wall {
        std::time_t epoch = 0;
        std::tm local{};
        int utc_offset_min = 0;  // local time minus UTC, minutes
    };
    Wall wall();
    std::tm local_time() { return wall().local; }
    // From now on the wall clock reads t (a local time of the clock's zone) and runs on from
    // there as a real clock does, across midnight or a change of summer time (a bench run at a
    // set date).
    void fix_local_time(const std::tm& t);

protected:
    // The wall clock's moment when nothing has set it.
    virtual std::time_t epoch_now() = 0;
    // Local time is read in the local time zone (else as UTC).
    virtual bool local_zone() const = 0;

private:
    bool wall_set_ = false;
    std::time_t wall_epoch_ = 0;
    uint64_t wall_ns_ = 0;  // now_ns() when the wall clock was set
    long wall_gmtoff_ = 0;  // a clock that reads UTC: the zone of the time it was set to
    int wall_isdst_ = 0;
    int64_t tick_offset_ns_ = 0;
    bool tick_offset_set_ = false;
};

class RealClock final : public Clock {
public:
    RealClock();
    uint64_t now_ns() override;
    void delay_ms(unsigned ms) override;
    void busy_wait_ns(uint64_t ns) override;
    void busy_wait_until_ns(uint64_t deadline_ns) override;
    void spend_ns(uint64_t) override {}
    bool is_virtual() const override { return false; }

protected:
    std::time_t epoch_now() override;
    bool local_zone() const override { return true; }

private:
    uint64_t start_ns_;
};

class VirtualClock final : public Clock {
public:
    // start: the local time at which the virtual run begins (a fixed date for repeatable runs).
    // local_zone: the start is a moment of the real clock, read in the local time zone as the
    // real clock's time is; else a moment read as UTC (repeatable whatever the zone).
    explicit VirtualClock(std::time_t start = 1767225600 /* 2026-01-01 00:00 UTC */, bool local_zone = false);
    uint64_t now_ns() override { return ns_; }
    void delay_ms(unsigned ms) override { ns_ += uint64_t(ms) * 1000000u; }
    void busy_wait_ns(uint64_t ns) override { ns_ += ns; }
    void spend_ns(uint64_t ns) override { ns_ += ns; }
    bool is_virtual() const override { return true; }
    void set_start(std::time_t t) { start_ = t; }

protected:
    std::time_t epoch_now() override { return start_ + static_cast<std::time_t>(ns_ / 1000000000u); }
    bool local_zone() const override { return local_zone_; }

private:
    uint64_t ns_ = 0;
    std::time_t start_;
    bool local_zone_;
};

}  // namespace platform
