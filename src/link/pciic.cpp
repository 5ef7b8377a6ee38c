// The bus master: the program clocks the monitor's I2C bus itself by writing the data register
// of the parallel port through the interface board, and reads the lines on the status register.
#include "link/pciic.h"

#include <algorithm>
#include <cmath>

#include "link/adapter_bus.h"
#include "station/video.h"

namespace station {

namespace {

constexpr double kTickNs = 65536.0 / 1193180.0 * 1e9;  // one BIOS tick, about 54.9 ms

// Data-register values (a 1 pulls the line low).
constexpr uint8_t kLow = 0x7F;      // both clocks low, SDA released
constexpr uint8_t kLowSda = 0xFF;   // both clocks low, SDA low
uint8_t high(int ch) { return ch == 0 ? 0x77 : 0x3F; }     // the channel's clock high, SDA high
uint8_t high_sda(int ch) { return ch == 0 ? 0xF7 : 0xBF; } // the channel's clock high, SDA low

// The calibration of each build: loop passes of one measurement and the constant that turns
// the elapsed ticks into passes per unit.
struct CalibrationRule {
    double constant;       // 2730.0, 3640.0, or 40 x 18.2 x 2.0
    double passes;         // passes of one measurement round
    long min_unit, max_unit;
};
CalibrationRule rule(const Build& b) {
    switch (b.program) {
    case Program::Stamp440:
    case Program::QcStamp: return {3640.0, 40e6, 1, 0};
    case Program::Stamper2: return {40 * 18.2 * 2.0, 50000.0 * 10 * 40, 50, 500};
    case Program::Stamper: break;
    }
    return {2730.0, 40e6, 1, 0};
}

// Timing of the start, stop and bit sequences, in units of T: data differences between the
// builds. The acknowledge differs in its steps and is written out per build in Send_One.
struct BusTiming {
    int start[3];      // after clock-high/SDA-high, clock-high/SDA-low, both low
    int stop[3];       // after both low, clock-high/SDA-low, clock-high/SDA-high
    int stop_control;  // > 0: the stop first writes 0 to the control register and waits
    int bit1[4];       // clock low, clock high, clock low, then one more wait
    int bit0[4];
};
constexpr BusTiming kStamperTiming = {{6, 6, 6}, {6, 6, 6}, 0, {6, 2, 6, 0}, {6, 3, 6, 0}};
constexpr BusTiming k440Timing = {{3, 5, 5}, {3, 5, 3}, 0, {1, 5, 1, 3}, {1, 5, 1, 3}};
constexpr BusTiming kEdid2Timing = {{3, 2, 3}, {3, 2, 3}, 6, {1, 3, 1, 0}, {1, 3, 1, 0}};

const BusTiming& timing(const Station& s) {
    switch (s.build.program) {
    case Program::Stamp440:
    case Program::QcStamp: return k440Timing;
    case Program::Stamper2: return kEdid2Timing;
    case Program::Stamper: break;
    }
    return kStamperTiming;
}

void out(Station& s, uint8_t v) {
    const uint64_t start = s.m.clock->now_ns();
    s.m.lpt->write_data(v);
    Bus_Edge(s, start);
}
void out_control(Station& s, uint8_t v) {
    const uint64_t start = s.m.clock->now_ns();
    s.m.lpt->write_control(v);
    Bus_Edge(s, start);
}
uint8_t in(Station& s) { return s.m.lpt->read_status(); }
// n x T delay units.
void dT(Station& s, int n) {
    if (n > 0) Delay(s, n * s.T);
}

int sda_bit(Station& s) { return (in(s) & 0x80) ? 1 : 0; }

void send_bits(Station& s, int byte, int ch) {
    const BusTiming& t = timing(s);
    for (int i = 7; i >= 0; --i) {
        bool one = (byte >> i) & 1;
        const int* w = one ? t.bit1 : t.bit0;
        uint8_t low = one ? kLow : kLowSda;
        out(s, low);
        dT(s, w[0]);
        out(s, one ? high(ch) : high_sda(ch));
        dT(s, w[1]);
        out(s, low);
        dT(s, w[2]);
        dT(s, w[3]);
    }
}

// The expected buffer of a channel.
const int16_t* expected(const Station& s, int ch) { return ch == 3 ? s.data2 : s.data; }

}  // namespace

double nominal_delay_unit_ns(const Build& b) {
    CalibrationRule r = rule(b);
    return r.constant * kTickNs / r.passes;
}

Calibration calibrate_delay(platform::Clock& clock, const Build& b, double pass_cost_ns) {
    // The system runs a fixed number of loop passes and counts the BIOS ticks they took. On a
    // fast processor that is less than one tick (a division by zero), and a few ticks leave
    // the result coarse; so the measurement goes on in further rounds until at least two
    // ticks have passed, and then to the next tick edge, which makes the count exact. The
    // counter was set to 0, so the measurement began on an edge too.
    const CalibrationRule r = rule(b);
    constexpr uint32_t kMinTicks = 2;
    constexpr long kBlock = 2000;  // Delay(10) with 200 passes per unit
    const uint32_t saved = clock.bios_ticks();
    const uint64_t start_ns = clock.now_ns();
    clock.set_bios_ticks(0);
    // A virtual clock runs the passes of n blocks at once: the sum is the same, and a
    // measurement of some 80,000 blocks then costs no more than a few calls.
    const uint64_t block_ns = static_cast<uint64_t>(kBlock * pass_cost_ns);
    auto blocks = [&](uint64_t n) {
        if (clock.is_virtual()) {
            clock.spend_ns(n * block_ns);
            return;
        }
        for (uint64_t k = 0; k < n; ++k) {
            for (volatile long i = 0; i < kBlock;) {
                long v = i;
                i = v + 1;
            }
        }
    };
    Calibration c;
    const uint64_t round_blocks = static_cast<uint64_t>(r.passes / kBlock);
    do {
        blocks(round_blocks);
        c.passes += round_blocks * kBlock;
    } while ((clock.bios_ticks() & 0xFFFF) < kMinTicks);
    const uint32_t at = clock.bios_ticks() & 0xFFFF;
    if (clock.is_virtual() && block_ns > 0) {
        // The fewest blocks that reach the next tick edge, as running them one by one finds it.
        uint64_t lo = 0, hi = static_cast<uint64_t>(kTickNs) / block_ns + 2;
        const uint64_t now = clock.now_ns();
        while (lo + 1 < hi) {
            const uint64_t mid = (lo + hi) / 2;
            if ((clock.bios_ticks_at(now + mid * block_ns) & 0xFFFF) == at) lo = mid;
            else hi = mid;
        }
        blocks(hi);
        c.passes += hi * kBlock;
    }
    while ((clock.bios_ticks() & 0xFFFF) == at) {
        blocks(1);
        c.passes += kBlock;
    }
    c.ticks = clock.bios_ticks() & 0xFFFF;
    c.pass_ns = c.ticks * kTickNs / double(c.passes);
    // The system's formula for one round, scaled to the passes that were really run.
    double per_unit = r.constant * (double(c.passes) / r.passes) / c.ticks;
    c.passes_per_unit = static_cast<long>(per_unit);
    // A processor so slow that one pass is longer than a unit would give 0: one pass is the
    // shortest unit the loop can make.
    if (c.passes_per_unit < r.min_unit) c.passes_per_unit = r.min_unit;
    if (r.max_unit && c.passes_per_unit > r.max_unit) c.passes_per_unit = r.max_unit;
    // Give the tick counter back the time of day, with the time the calibration took.
    clock.set_bios_ticks(saved + static_cast<uint32_t>((clock.now_ns() - start_ns) / kTickNs));
    return c;
}

void Delay(Station& s, int count) {
    if (count <= 0) return;
    double unit = s.delay_unit_ns > 0 ? s.delay_unit_ns : nominal_delay_unit_ns(s.build);
    Bus_Wait(s, static_cast<uint64_t>(std::ceil(count * unit)));
}

// Where inside a write the lines change is not known: a write as short as the shortest seen
// before changed them no later than its start, and one that took longer (the process lost the
// processor inside it) as late as its end less that shortest time; the first write of all, as
// late as its end. The next phase counts from there, so the time a write takes lies inside its
// phase instead of adding up over a transfer.
void Bus_Edge(Station& s, uint64_t start_ns) {
    const uint64_t end = s.m.clock->now_ns(), took = end - start_ns;
    s.bus_edge_ns = s.bus_write_min_ns == UINT64_MAX ? end : end - std::min(s.bus_write_min_ns, took);
    s.bus_write_min_ns = std::min(s.bus_write_min_ns, took);
}

void Bus_Wait(Station& s, uint64_t ns) {
    s.bus_wait_ns += ns;
    // A deadline on the monotonic clock, not a count of passes: a loop gets faster when the
    // processor raises its clock, and a clock phase shorter than the unit breaks EEPROMs.
    // The deadline counts from the previous one, or from the edge of the port write since
    // (Bus_Edge): the writes, the reads of the lines and the waits' own time fall inside the
    // phases instead of adding up over a transfer, and from one write to the next at least the
    // waits asked for between them pass. After a pause off the bus the chain starts again
    // from now.
    constexpr uint64_t kChainGapNs = 100000;
    platform::Clock& clock = *s.m.clock;
    const uint64_t now = clock.now_ns();
    uint64_t from = std::max(s.bus_deadline_ns, s.bus_edge_ns);
    if (from + kChainGapNs < now) from = now;
    s.bus_deadline_ns = from + ns;
    clock.busy_wait_until_ns(s.bus_deadline_ns);
}

void GetSpeed(Station& s) {
    // Virtual runs model a fast machine: 40 000 000 passes take well under a tick.
    Calibration c = calibrate_delay(*s.m.clock, s.build, 1.0);
    if (s.build.program == Program::Stamper2) s._1_micro_sec = c.passes_per_unit;
    else s.TEN_micro_sec = c.passes_per_unit;
    s.calib_pass_ns = c.pass_ns;
    // The unit the loop count stands for, but never shorter than the nominal one (truncation,
    // or the EDID 2.0 build's upper limit of 500 passes on a fast processor, would shorten it).
    s.delay_unit_ns = std::max(nominal_delay_unit_ns(s.build), c.passes_per_unit * c.pass_ns);
}

void Port_init(Station& s) { s.m.lpt->bios_init(); }

void Iic_Start(Station& s, int ch) {
    const BusTiming& t = timing(s);
    out(s, high(ch));
    dT(s, t.start[0]);
    out(s, high_sda(ch));
    dT(s, t.start[1]);
    out(s, kLowSda);
    dT(s, t.start[2]);
}

void Iic_Stop(Station& s, int ch) {
    const BusTiming& t = timing(s);
    if (t.stop_control) {
        out_control(s, 0);
        dT(s, t.stop_control);
    }
    out(s, kLowSda);
    dT(s, t.stop[0]);
    out(s, high_sda(ch));
    dT(s, t.stop[1]);
    out(s, high(ch));
    dT(s, t.stop[2]);
}

int Send_One(Station& s, int byte, int ch) {
    send_bits(s, byte, ch);
    int ack = 1;
    switch (s.build.program) {
    case Program::Stamper: {
        out(s, kLow);
        dT(s, 6);
        out(s, high(ch));
        dT(s, 6);
        // The board signals on bits 0-6 that the line has settled.
        for (int i = 0; i < 201; ++i) {
            dT(s, 10);
            if (in(s) & 0x7F) break;
        }
        ack = sda_bit(s);
        dT(s, 10);
        out(s, kLow);
        dT(s, 45);
        break;
    }
    case Program::Stamp440:
    case Program::QcStamp:
        out(s, kLow);
        dT(s, 5);
        out(s, high(ch));
        dT(s, 4);
        ack = sda_bit(s);
        dT(s, 3);
        out(s, kLow);
        dT(s, 45);
        break;
    case Program::Stamper2:
        // The EEPROM transfers clock the acknowledge without reading it.
        out(s, high(0));
        dT(s, 3);
        dT(s, 2);
        out(s, kLow);
        dT(s, 1);
        return 1;
    }
    return ack == 0 ? 1 : 0;
}

void send_iic(Station& s, int addr, int ch) {
    const int16_t* src = expected(s, ch);
    if (Adapter_Bus(s)) return Adapter_Write_Page(s, ch, 0xA0, addr, src);
    Iic_Start(s, ch);
    Send_One(s, 0xA0, ch);
    Send_One(s, addr, ch);
    for (int i = 0; i < 8; ++i) Send_One(s, src[(addr + i) & 0xFF] & 0xFF, ch);
    Iic_Stop(s, ch);
    Delay(s, 1000 * s.T);
    // Acknowledge polling: the EEPROM answers its address again once the write cycle is over.
    for (int i = 0; i < 50; ++i) {
        Iic_Start(s, ch);
        if (Send_One(s, 0xA0, ch)) break;
        Delay(s, 100 * s.T);
        Iic_Stop(s, ch);
    }
    Iic_Stop(s, ch);
}

namespace {
// The sequential reads differ between the builds only in their timing (in T; 0 no wait) and in
// the steps of the station's acknowledge.
enum class Lines { End, BothLowSdaLow, ClockHighSdaLow, BothLow, ClockHigh };
struct ReadTiming {
    int high, after_sample, low;  // per bit: clock high, wait, sample, wait, clock low, wait
    struct Step {
        Lines lines;
        int t;
    } ack[5];                     // the acknowledge after every byte but the last
};
constexpr ReadTiming kReadStamper = {6, 3, 3,
                                     {{Lines::BothLowSdaLow, 2}, {Lines::ClockHighSdaLow, 2},
                                      {Lines::BothLowSdaLow, 2}, {Lines::BothLow, 3}, {Lines::End, 0}}};
constexpr ReadTiming kReadPage440 = {
    6, 3, 3, {{Lines::ClockHighSdaLow, 6}, {Lines::BothLowSdaLow, 3}, {Lines::BothLow, 3}, {Lines::End, 0}}};
// The raised clock at the end of its acknowledge is the first half of the next byte's first bit.
constexpr ReadTiming kReadBlock440 = {2, 2, 1,
                                      {{Lines::ClockHighSdaLow, 2}, {Lines::BothLowSdaLow, 6}, {Lines::BothLow, 1},
                                       {Lines::ClockHigh, 3}, {Lines::End, 0}}};

uint8_t value_of(Lines l, int ch) {
    switch (l) {
    case Lines::BothLowSdaLow: return kLowSda;
    case Lines::ClockHighSdaLow: return high_sda(ch);
    case Lines::BothLow: return kLow;
    default: return high(ch);
    }
}

void read_block(Station& s, int addr, int count, int ch, const ReadTiming& rt) {
    for (int i = 0; i < count; ++i) s.data1[addr + i] = 0;
    Iic_Start(s, ch);
    Send_One(s, 0xA0, ch);
    Send_One(s, addr, ch);
    Iic_Start(s, ch);
    Send_One(s, 0xA1, ch);
    dT(s, 10);
    for (int i = 0; i < count; ++i) {
        int v = 0;
        for (int b = 0; b < 8; ++b) {
            out(s, high(ch));
            dT(s, rt.high);
            v = (v << 1) | sda_bit(s);
            dT(s, rt.after_sample);
            out(s, kLow);
            dT(s, rt.low);
        }
        s.data1[addr + i] = int16_t(v);
        s.tmp_data[addr + i] = int16_t(v);
        if (i + 1 == count) break;
        for (const auto& step : rt.ack) {
            if (step.lines == Lines::End) break;
            out(s, value_of(step.lines, ch));
            dT(s, step.t);
        }
    }
    Iic_Stop(s, ch);
}
}  // namespace

void receive_iic(Station& s, int addr, int count, int ch) {
    if (addr < 0 || count <= 0 || addr + count > 256) return;
    if (Adapter_Bus(s)) return Adapter_Read(s, ch, 0xA0, addr, count, s.data1, s.tmp_data);
    read_block(s, addr, count, ch, kReadStamper);
}

void receive_iic(Station& s, int addr, int ch) {
    if (addr < 0 || addr + 8 > 256) return;
    if (Adapter_Bus(s)) return Adapter_Read(s, ch, 0xA0, addr, 8, s.data1, s.tmp_data);
    read_block(s, addr, 8, ch, kReadPage440);
}

void receive_iic_128(Station& s, int ch, int count) {
    if (count <= 0 || count > 256) return;
    if (Adapter_Bus(s)) return Adapter_Read(s, ch, 0xA0, 0, count, s.data1, s.tmp_data);
    read_block(s, 0, count, ch, kReadBlock440);
}

int Line_Chk(Station& s) {
    if (s.build.program == Program::Stamper2) {
        out(s, 0x00);
        delay(s, 10);
        int a = in(s);
        out(s, 0x0F);
        delay(s, 10);
        int b = in(s);
        out(s, 0xFF);
        delay(s, 10);
        int c = in(s);
        out(s, 0x00);
        out(s, 0xF0);
        delay(s, 10);
        int e = in(s);
        if (c != e && c != b && c != a && e != b && e != a) return 1;
        gotoxy(s, 20, 19);
        cprintf(s, "aa%3d %3d %3d %3d", a, b, e, c);
        bioskey_read(s);
        return 0;
    }
    out(s, 0x77);
    delay(s, 10);
    int a = in(s);
    out(s, 0x7F);
    delay(s, 10);
    int b = in(s);
    out(s, 0xFF);
    delay(s, 10);
    int c = in(s);
    out(s, 0x77);
    out(s, 0xF7);
    delay(s, 10);
    int e = in(s);
    delay(s, 10);
    if (c == e || c == b || c == a || e == b || e == a) return c == 0x7F ? -1 : 0;
    return 1;
}

namespace {
void board_message(Station& s, const char* first, const char* second) {
    gotoxy(s, 10, 10);
    cprintf(s, "%s", first);
    gotoxy(s, 10, 12);
    cprintf(s, "%s", second);
    gotoxy(s, 10, 16);
    cprintf(s, " Any key to continue....");
}

int find_board_edid2(Station& s) {
    if (s.nFirstCheck == 0) {
        int r = Line_Chk(s);
        if (r == 0 && s.McuSave_FG == 0xA0) {
            clrscr(s);
            board_message(s, "Not supported 2Bi comm. at the Interface Board...",
                          "   Please Change or Check Interface Board...");
            bioskey_read(s);
            return 0;
        }
        s.n2bi_Line = r;
        s.nFirstCheck = 1;
    }
    s.T = s.n2bi_Line == 1 ? 1 : 20;
    return 1;
}
}  // namespace

int Find_InterfaceBoard_Type(Station& s) {
    if (Adapter_Bus(s)) return Adapter_Check(s);
    if (s.build.program == Program::Stamper2) return find_board_edid2(s);
    if (s.nFirstCheck == 0) {
        Line_Chk(s);
        s.n2bi_Line = Line_Chk(s);
    }
    if (s.n2bi_Line == 1) {
        s.nFirstCheck = 1;
        s.T = 1;
        return 1;
    }
    clrscr(s);
    if (s.n2bi_Line == -1) {
        board_message(s, "Not connected from PC to Interface Board...", "   Please Check Interface Board...");
        return 0;
    }
    if (s.McuSave_FG != 0xA0) {
        s.T = 1;
        return 1;
    }
    board_message(s, "Not supported 2Bi comm. at the Interface Board...",
                  "  Please Check Dip s/w on the Interface Board...");
    return 0;
}

// --- the EDID 2.0 build ---

void Idle_State(Station& s) {
    Delay(s, 10 * s.T);
    out_control(s, 0);
    out(s, 0x77);
    dT(s, 3);
}

int Send_One(Station& s, int byte) {
    send_bits(s, byte, 0);
    out(s, kLow);
    dT(s, 5);
    out(s, 0x77);
    dT(s, 4);
    int ack = sda_bit(s);
    dT(s, 3);
    out(s, kLow);
    dT(s, 40);
    return ack == 0 ? 1 : 0;
}

void send_iic(Station& s, int addr) {
    if (Adapter_Bus(s)) {
        // The same fixed 10 ms after the page as on the board; the polling ends at once then.
        Adapter_Write_Page(s, 0, 0xA2, addr, s.data);
        s.bus_wait_ns += 10'000'000;
        delay(s, 10);
        return;
    }
    Iic_Start(s, 0);
    Send_One(s, 0xA2, 0);
    Send_One(s, addr, 0);
    for (int i = 0; i < 8; ++i) Send_One(s, s.data[(addr + i) & 0xFF] & 0xFF, 0);
    Iic_Stop(s, 0);
    s.bus_wait_ns += 10'000'000;
    delay(s, 10);
}

namespace {
// Start, 0xA2, the address, then the repeated start of the 2Bi board and 0xA3.
void address_phase_edid2(Station& s, int addr) {
    Iic_Start(s, 0);
    Send_One(s, 0xA2, 0);
    Send_One(s, addr, 0);
    out_control(s, 0);
    dT(s, 3);
    out(s, 0x77);
    dT(s, 3);
    out(s, 0xF7);
    dT(s, 2);
    out(s, kLowSda);
    dT(s, 2);
    Send_One(s, 0xA3, 0);
}

int read_byte_edid2(Station& s, int low) {
    int v = 0;
    for (int b = 0; b < 8; ++b) {
        out(s, 0x77);
        dT(s, 3);
        v = (v << 1) | sda_bit(s);
        dT(s, 2);
        out(s, kLow);
        dT(s, low);
    }
    return v;
}
}  // namespace

void receive_iic8(Station& s, int addr) {
    if (addr < 0 || addr + 8 > 256) return;
    if (Adapter_Bus(s)) return Adapter_Read(s, 0, 0xA2, addr, 8, s.data1);
    address_phase_edid2(s, addr);
    dT(s, 10);
    for (int i = 0; i < 8; ++i) {
        s.data1[addr + i] = int16_t(read_byte_edid2(s, 5));
        if (i < 7) {
            out(s, kLowSda);
            dT(s, 2);
            out(s, 0xF7);
            dT(s, 4);
            out(s, kLowSda);
            dT(s, 2);
            out(s, kLow);
            dT(s, 2);
        }
    }
    Iic_Stop(s, 0);
}

void receive_iic(Station& s, int addr) {
    if (addr < 0 || addr > 255) return;
    if (Adapter_Bus(s)) return Adapter_Read(s, 0, 0xA2, addr, 1, s.data1);
    address_phase_edid2(s, addr);
    out(s, kLow);
    dT(s, 10);
    s.data1[addr] = int16_t(read_byte_edid2(s, 3));
    Iic_Stop(s, 0);
}

void tempo(Station& s, int n) {
    // An uncalibrated loop in the system; a pass is taken as 250 ns here, so that with T = 20
    // the shortest clock phase (1T) is 5 us, longer than the bus's 4.7 us minimum.
    if (n <= 0) return;
    Bus_Wait(s, uint64_t(n) * 250);
}

namespace {
void tT(Station& s, int n) { tempo(s, n * s.T); }

void start_2bplus(Station& s) {
    tT(s, 10);
    out(s, 0x00);
    out_control(s, 0xFF);
    tT(s, 2);
    out(s, 0xFF);
    tT(s, 6);
    out_control(s, 0x00);
    tT(s, 3);
}

void stop_2bplus(Station& s) {
    out(s, 0xFF);
    tT(s, 3);
    out_control(s, 0xFF);
    tT(s, 6);
    out(s, 0x00);
    tT(s, 6);
}

void send_2bplus(Station& s, int byte, int high_t, int low_t) {
    for (int i = 7; i >= 0; --i) {
        out(s, ((byte >> i) & 1) ? 0x00 : 0xFF);
        tT(s, 3);
        out_control(s, 0xFF);
        tT(s, high_t);
        out_control(s, 0x00);
        tT(s, low_t);
    }
    out(s, 0x00);
    tT(s, 3);
    out_control(s, 0xFF);
    tT(s, 2);
    out_control(s, 0x00);
    tT(s, 1);
}
}  // namespace

void send_iic_2Bplus(Station& s, int addr, int value) {
    start_2bplus(s);
    send_2bplus(s, 0xA2, 1, 1);
    send_2bplus(s, addr, 2, 3);
    send_2bplus(s, value, 2, 3);
    stop_2bplus(s);
    s.bus_wait_ns += 10'000'000;
    delay(s, 10);
}

void receive_iic_2Bplus(Station& s, int addr) {
    if (addr < 0 || addr > 255) return;
    start_2bplus(s);
    send_2bplus(s, 0xA2, 2, 1);
    send_2bplus(s, addr, 2, 3);
    tT(s, 10);
    out(s, 0x00);
    tT(s, 6);
    out_control(s, 0xFF);
    tT(s, 6);
    out(s, 0xFF);
    tT(s, 6);
    out_control(s, 0x00);
    tT(s, 3);
    send_2bplus(s, 0xA3, 2, 1);
    int v = 0;
    for (int b = 0; b < 8; ++b) {
        out_control(s, 0xFF);
        tT(s, 6);
        v = (v << 1) | sda_bit(s);
        tT(s, 3);
        out_control(s, 0x00);
        tT(s, 3);
    }
    s.data1[addr] = int16_t(v);
    stop_2bplus(s);
}

}  // namespace station
