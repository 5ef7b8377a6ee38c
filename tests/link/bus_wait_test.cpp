// The bus waits run to deadlines: the reads of the lines and the waits' own time fall inside the
// phases instead of adding to them, and from one port write to the next at least the waits
// asked for between them pass.
#include <gtest/gtest.h>

#include <vector>

#include "bench_station.h"
#include "link/iic_com.h"
#include "link/pciic.h"

using linktest::BenchStation;
using linktest::make_edid;

namespace {

TEST(BusWait, CountsFromThePreviousDeadlineOrTheEdgeOfThePortWrite) {
    struct Step {
        long access_ns;  // > 0: a write taking that long; < 0: time spent without a write
        uint64_t wait_ns;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        uint64_t end_ns;  // the clock when the last wait returns, from the first step
    } cases[] = {
        {"the first write counts from its end, one as short as it lies inside its phase",
         {{1000, 5000}, {1000, 5000}},
         11000},
        {"a longer write counts from its end less the shortest", {{1000, 5000}, {3000, 5000}}, 13000},
        {"the process lost the processor inside a write", {{1000, 5000}, {50000, 5000}}, 60000},
        {"a read between two waits is inside the phase", {{1000, 5000}, {-1000, 5000}}, 11000},
        {"a read longer than the rest of its phase", {{1000, 5000}, {-6000, 0}, {1000, 5000}}, 17000},
        {"writes and reads over a byte",
         {{1000, 3750}, {1000, 7500}, {-1000, 3750}, {1000, 3750}, {-1000, 0}, {1000, 22500}},
         43250},
        {"a pause off the bus starts the chain again", {{1000, 5000}, {-1000000, 5000}}, 1011000},
    };
    for (const auto& c : cases) {
        BenchStation b;
        // The chain starts with the first write of the case.
        b.clock.spend_ns(10'000'000);
        const uint64_t t0 = b.clock.now_ns();
        for (const Step& st : c.steps) {
            const uint64_t start = b.clock.now_ns();
            b.clock.spend_ns(uint64_t(st.access_ns > 0 ? st.access_ns : -st.access_ns));
            if (st.access_ns > 0) station::Bus_Edge(*b.s, start);
            station::Bus_Wait(*b.s, st.wait_ns);
        }
        EXPECT_EQ(b.clock.now_ns() - t0, c.end_ns) << c.name;
    }
}

// A parallel port that notes the time of every data and control write and the sum of the
// bus waits asked for until then.
class TimedPort final : public platform::ParallelPort {
public:
    TimedPort(platform::ParallelPort& inner, platform::Clock& c, const station::Station& s)
        : inner_(inner), clock_(c), s_(s) {}
    void write_data(uint8_t v) override {
        note();
        inner_.write_data(v);
    }
    uint8_t read_status() override { return inner_.read_status(); }
    void write_control(uint8_t v) override {
        note();
        inner_.write_control(v);
    }
    uint8_t bios_init() override { return inner_.bios_init(); }
    struct Write {
        uint64_t at_ns, waits_ns;
    };
    std::vector<Write> writes;

private:
    void note() { writes.push_back({clock_.now_ns(), s_.bus_wait_ns}); }
    platform::ParallelPort& inner_;
    platform::Clock& clock_;
    const station::Station& s_;
};

TEST(BusWait, EveryPhaseOfAWriteAndReadIsAtLeastItsWaitsAndTheWholeNoMore) {
    BenchStation b;
    TimedPort port(b.b->lpt(), b.clock, *b.s);
    b.m.lpt = &port;
    station::GetSpeed(*b.s);
    make_edid(b.s->data, 128, 3);
    ASSERT_EQ(station::Write_Eeprom(*b.s), 1);
    ASSERT_GT(port.writes.size(), 1000u);
    size_t shorter = 0;
    for (size_t i = 1; i < port.writes.size(); ++i) {
        const auto& a = port.writes[i - 1];
        const auto& z = port.writes[i];
        if (z.at_ns - a.at_ns < z.waits_ns - a.waits_ns) ++shorter;
    }
    EXPECT_EQ(shorter, 0u) << "phases shorter than the waits asked for between their writes";

    // The read of 128 bytes has no pauses of its own: on the bench's clock, where every port
    // access takes 1 us, it lasts its waits and no more (the last write's 1 us aside): the
    // writes and the reads of the lines (one a bit, and the acknowledges) lie inside the phases.
    b.s->bus_wait_ns = 0;
    port.writes.clear();
    const uint64_t t0 = b.clock.now_ns();
    station::receive_iic(*b.s, 0, 128, 0);
    const uint64_t took = b.clock.now_ns() - t0;
    ASSERT_GT(port.writes.size(), 1000u);
    EXPECT_LE(took, b.s->bus_wait_ns + 2000);
    EXPECT_GE(took, b.s->bus_wait_ns);
}

// The calibration on a virtual clock runs its blocks in bulk; it must find what running them
// one at a time finds: the same passes, the same ticks, the same time taken.
TEST(Calibration, InBulkOnTheVirtualClockAsBlockByBlock) {
    constexpr double kTickNs = 65536.0 / 1193180.0 * 1e9;
    struct Case {
        const station::Build* build;
        double pass_ns;
        double passes_per_round;
    } cases[] = {{&station::kStamperBuild, 1.0, 40e6},
                 {&station::kStamperBuild, 3.3, 40e6},
                 {&station::kStamp440Build, 0.7, 40e6},
                 {&station::kStamper2Build, 10.0, 50000.0 * 10 * 40}};
    for (const auto& c : cases) {
        platform::VirtualClock bulk, stepped;
        bulk.spend_ns(123456789);
        stepped.spend_ns(123456789);
        const station::Calibration cal = station::calibrate_delay(bulk, *c.build, c.pass_ns);

        const uint64_t block_ns = static_cast<uint64_t>(2000 * c.pass_ns);
        const uint64_t round = static_cast<uint64_t>(c.passes_per_round / 2000);
        stepped.set_bios_ticks(0);
        uint64_t passes = 0;
        do {
            for (uint64_t i = 0; i < round; ++i) stepped.spend_ns(block_ns);
            passes += round * 2000;
        } while ((stepped.bios_ticks() & 0xFFFF) < 2);
        const uint32_t at = stepped.bios_ticks() & 0xFFFF;
        while ((stepped.bios_ticks() & 0xFFFF) == at) {
            stepped.spend_ns(block_ns);
            passes += 2000;
        }
        EXPECT_EQ(cal.passes, passes) << c.build->name << " " << c.pass_ns;
        EXPECT_EQ(cal.ticks, stepped.bios_ticks() & 0xFFFF) << c.build->name << " " << c.pass_ns;
        EXPECT_EQ(bulk.now_ns(), stepped.now_ns()) << c.build->name << " " << c.pass_ns;
        EXPECT_DOUBLE_EQ(cal.pass_ns, cal.ticks * kTickNs / double(passes));
    }
}

}  // namespace
