/*
 * Derives BIOS ticks, clock ticks and wall time from one monotonic nanosecond count, now_ns().
 * Setting the tick counter or the wall time stores an anchor against that count, and later reads
 * add the time elapsed since. The two anchors are separate, so resetting the ticks for a
 * measurement leaves a fixed wall time alone.
 */
#include "platform/clock.h"

#include <thread>
#include <time.h>

namespace platform {

namespace {
constexpr double kBiosTicksPerSecond = 1193180.0 / 65536.0;

uint64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}
}  // namespace

// Unless a tick value was set before, the first call anchors the counter to the local time of day,
// so 01:00:00 reads as 65543 ticks.
uint32_t Clock::bios_ticks_at(uint64_t ns) {
    if (!tick_offset_set_) {
        std::tm t = local_time();
        double since_midnight = t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec;
        tick_offset_ns_ = static_cast<int64_t>(since_midnight * 1e9) - static_cast<int64_t>(now_ns());
        tick_offset_set_ = true;
    }
    // Signed arithmetic, because the offset is negative when the counter was set to less than the
    // clock's age: set to 0 at 5 s, it is -5e9, and 5.06 s reads as tick 1.
    double s = (static_cast<int64_t>(ns) + tick_offset_ns_) / 1e9;
    return static_cast<uint32_t>(s * kBiosTicksPerSecond);
}

void Clock::set_bios_ticks(uint32_t ticks) {
    double s = ticks / kBiosTicksPerSecond;
    tick_offset_ns_ = static_cast<int64_t>(s * 1e9) - static_cast<int64_t>(now_ns());
    tick_offset_set_ = true;
}

long Clock::clock_ticks() {
    return static_cast<long>(now_ns() / 1e9 * kClockTicksPerSecond);
}

Clock::Wall Clock::wall() {
    Wall w;
    // Only whole elapsed seconds count: 2.9 s after the anchor adds 2.
    w.epoch = wall_set_ ? wall_epoch_ + static_cast<std::time_t>((now_ns() - wall_ns_) / 1000000000u) : epoch_now();
    if (local_zone()) {
        localtime_r(&w.epoch, &w.local);
        w.utc_offset_min = static_cast<int>(w.local.tm_gmtoff / 60);
    } else {
        // Only the broken-down fields are shifted; w.epoch stays UTC.
        const std::time_t shifted = w.epoch + wall_gmtoff_;
        gmtime_r(&shifted, &w.local);
        w.local.tm_isdst = wall_isdst_;
        w.local.tm_gmtoff = wall_gmtoff_;
        w.utc_offset_min = static_cast<int>(wall_gmtoff_ / 60);
    }
    return w;
}

void Clock::fix_local_time(const std::tm& t) {
    std::tm copy = t;
    if (local_zone()) {
        copy.tm_isdst = -1;  // the zone's rule says whether summer time is in force then
        wall_epoch_ = std::mktime(&copy);
    } else {
        // A clock that reads UTC takes the time's own offset and summer-time flag as its zone.
        wall_gmtoff_ = t.tm_gmtoff;
        wall_isdst_ = t.tm_isdst > 0 ? 1 : 0;
        // timegm takes the fields as UTC, so 02:00 with an offset of 7200 s becomes 00:00 UTC.
        wall_epoch_ = timegm(&copy) - t.tm_gmtoff;
    }
    wall_ns_ = now_ns();
    wall_set_ = true;
}

RealClock::RealClock() : start_ns_(mono_ns()) {}

uint64_t RealClock::now_ns() { return mono_ns() - start_ns_; }

void RealClock::delay_ms(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void RealClock::busy_wait_ns(uint64_t ns) {
    uint64_t end = mono_ns() + ns;
    while (mono_ns() < end) {
    }
}

void RealClock::busy_wait_until_ns(uint64_t deadline_ns) {
    // Deadlines count from construction, as now_ns() does; one already past returns at once.
    const uint64_t end = deadline_ns + start_ns_;
    while (mono_ns() < end) {
    }
}

std::time_t RealClock::epoch_now() { return std::time(nullptr); }

VirtualClock::VirtualClock(std::time_t start, bool local_zone) : start_(start), local_zone_(local_zone) {}


}  // namespace platform
