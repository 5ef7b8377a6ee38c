/*
 * Derives BIOS ticks, run-time clock ticks and calendar time from a nanosecond count. The tick
 * conversions see time only through now_ns(), so they work alike on real and virtual time. BIOS
 * ticks add an offset set on first use; the clock() count has none, so set_bios_ticks() does not
 * move it.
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

// The first call ties the counter to the local time of day unless set_bios_ticks() came earlier;
// after that the offset stays put. At 01:00:00 it gives 3600 x 18.2065, so 65543.
uint32_t Clock::bios_ticks_at(uint64_t ns) {
    if (!tick_offset_set_) {
        std::tm t = local_time();
        double since_midnight = t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec;
        tick_offset_ns_ = static_cast<int64_t>(since_midnight * 1e9) - static_cast<int64_t>(now_ns());
        tick_offset_set_ = true;
    }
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
    // The deadline counts from start_ns_, so it is moved onto the raw monotonic scale once, before
    // the spin.
    const uint64_t end = deadline_ns + start_ns_;
    while (mono_ns() < end) {
    }
}

std::tm RealClock::local_time() {
    if (std::tm f; fixed_time(f)) return f;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

VirtualClock::VirtualClock(std::time_t start, bool local_zone) : start_(start), local_zone_(local_zone) {}

std::tm VirtualClock::local_time() {
    if (std::tm f; fixed_time(f)) return f;
    std::time_t now = start_ + static_cast<std::time_t>(ns_ / 1000000000u);
    std::tm t{};
    if (local_zone_) localtime_r(&now, &t);
    else gmtime_r(&now, &t);
    return t;
}

}  // namespace platform
