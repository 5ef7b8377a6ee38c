// The jig and PQS lines as the station drives them: pulses, the reset wait and the standby.
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "pqs/serial.h"
#include "station/ddc.h"
#include "jig_station.h"

namespace {

using station_test::JigStation;
using Pulse = bench::BenchJig::Pulse;
namespace keys = platform::keys;

// One call and its expected trace: the return value, how many OK and NG pulses the jig saw, and
// how far the station's clock moved meanwhile. The two pulse counts concern the jig alone, so port
// 1 expects zero of both although the call succeeds and takes its 500 ms.
struct PulseCase {
    int port, bits, result;
    int ok_pulses, ng_pulses;
    uint64_t blocked_ms;
};

class OutSignalTest : public ::testing::TestWithParam<PulseCase> {};

TEST_P(OutSignalTest, PulsesTheAskedLinesForHalfASecond) {
    const PulseCase c = GetParam();
    JigStation b;
    const uint64_t t0 = b.now_ms();
    EXPECT_EQ(station::OutSignal_Ok_Error(*b.s, c.port, c.bits), c.result);
    EXPECT_EQ(b.jig.count(Pulse::OK), unsigned(c.ok_pulses));
    EXPECT_EQ(b.jig.count(Pulse::NG), unsigned(c.ng_pulses));
    // The integer division drops anything below a millisecond: 500,999,999 ns still counts as 500,
    // while 499,999,999 ns gives 499 and fails. Where no pulse was recorded the loop checks
    // nothing, and the two counts above carry the test.
    for (const Pulse& p : b.jig.pulses()) EXPECT_EQ(p.length_ns / 1000000u, 500u);
    // Both lines must be back at zero whichever port was asked for; an output left on would look
    // to the far end like a signal that has not ended.
    EXPECT_EQ(b.jig.read_mcr(), 0);
    EXPECT_EQ(b.pqs.read_mcr(), 0);
    EXPECT_EQ(b.now_ms() - t0, c.blocked_ms);
}

INSTANTIATE_TEST_SUITE_P(Lines, OutSignalTest,
                         ::testing::Values(PulseCase{0, 1, 1, 1, 0, 500},   // OK: DTR
                                           PulseCase{0, 2, 1, 0, 1, 500},   // NG: RTS
                                           PulseCase{1, 1, 1, 0, 0, 500},   // the PQS line, not the jig
                                           PulseCase{2, 1, 0, 0, 0, 0},     // refused: nothing touched,
                                           PulseCase{7, 2, 0, 0, 0, 0}));   // not even the time

struct ResetLine {
    const char* name;
    std::vector<uint16_t> keys;
    int result;
};

class ResetLineTest : public ::testing::TestWithParam<ResetLine> {};

// The keys arrive at 1200 ms, after the flush at the start of the wait and after its first second;
// queued earlier, they would be thrown away as old keys.
TEST_P(ResetLineTest, TypedLineReleasesTheStation) {
    const ResetLine c = GetParam();
    JigStation b;
    b.at(1200, [&] { b.keyboard.queue.assign(c.keys.begin(), c.keys.end()); });
    EXPECT_EQ(station::InSignal_Reset(*b.s, 0), c.result);
    EXPECT_TRUE(b.keyboard.queue.empty()) << "the rest of the line is flushed";
    // The button is not pressed in this test, so zero loopbacks confirms that the typed line ended
    // the wait.
    EXPECT_EQ(b.jig.loopbacks(), 0u);
}

std::vector<uint16_t> words(const std::string& text, bool enter = true) {
    return station_test::key_words(text, enter);
}

// A result of 3 needs the whole line to be "3" or "31". The key words carry the character in the
// low byte: 0x0433 is '3', 0x0231 is '1' and 0xE00D is a carriage return. In ThirtyOneKeys the
// last "31" and its Enter lie past the limit; read as a line of their own they would give 3, so
// the expected 1 shows they were dropped. ThirtyOneKeysThenMore fills the line with "31" and 29
// spaces, which shows that trailing blanks count.
INSTANTIATE_TEST_SUITE_P(
    Lines, ResetLineTest,
    ::testing::Values(ResetLine{"Three", words("3"), 3}, ResetLine{"ThirtyOne", words("31"), 3},
                      ResetLine{"ThirtyTwo", words("32"), 1}, ResetLine{"Empty", words(""), 1},
                      ResetLine{"BackspaceIsStored", words("31\b"), 1},
                      ResetLine{"KeypadEnter", {0x0433, 0x0231, 0xE00D}, 3},
                      // 31 keys end the line without Enter; what follows is flushed.
                      ResetLine{"ThirtyOneKeys", words(std::string(31, '3') + "31"), 1},
                      ResetLine{"ThirtyOneKeysThenMore", words("31" + std::string(29, ' ') + "xyz", false), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InSignalReset, JigResetReleasesAfterTheFirstSecond) {
    JigStation b;
    b.keyboard.type("old keys");  // flushed before the wait
    b.at(3000, [&] { b.jig.press("reset"); });
    EXPECT_EQ(station::InSignal_Reset(*b.s, 0), 1);
    EXPECT_EQ(b.jig.loopbacks(), 1u);
    EXPECT_GE(b.now_ms(), 3000u);
    EXPECT_LT(b.now_ms(), 3100u) << "the probe runs every few milliseconds";
    // "old keys" is eight characters, so the count accounts for each key typed beforehand, and the
    // result of 1 comes from the button.
    EXPECT_EQ(b.keyboard.taken, 8u);
}

TEST(InSignalReset, PressBeforeTheWaitIsTakenAtTheFirstProbe) {
    // The first probe comes a second after the error was shown, not before.
    JigStation b;
    b.jig.press("reset");
    EXPECT_EQ(station::InSignal_Reset(*b.s, 0), 1);
    EXPECT_GE(b.now_ms(), 1000u);
    EXPECT_LT(b.now_ms(), 1100u);
}

// A probe would use up the press, so the button still being down afterwards is a second sign,
// beside the loopback count, that the line was left alone.
TEST(InSignalReset, RefusedPortReturnsZeroWithoutProbing) {
    JigStation b;
    b.jig.press("reset");
    EXPECT_EQ(station::InSignal_Reset(*b.s, 2), 0);
    EXPECT_EQ(b.jig.loopbacks(), 0u);
    EXPECT_TRUE(b.jig.pressed());
}

// --- the standby wait ---

struct StandbyCase {
    const char* name;
    std::vector<uint16_t> keys;
    int result;  // 3: a command in key; 1: the keys were discarded and the jig started the cycle
    // The station's key field after the wait. The test sets it to 77 beforehand, so 77 here means
    // the wait did not write it, while 0 is a real value, stored for "3" and Enter.
    int key;
};

// The bool picks the build: true runs the case on release 4.40, false on 4.45.
class StandbyTest : public ::testing::TestWithParam<std::tuple<StandbyCase, bool>> {};

TEST_P(StandbyTest, KeysAndStartSignal) {
    StandbyCase c = std::get<0>(GetParam());
    const bool release_440 = std::get<1>(GetParam());
    // The keypad "3" begins the menu command only in release 4.45.
    if (std::string(c.name) == "KeypadThreeEnter" && release_440) c.result = 1, c.key = 77;
    JigStation b(release_440 ? station::kStamp440Build : station::kStamperBuild);
    b.s->key = 77;
    // The keys come at 50 ms and the press at 400 ms, so a command has to be recognised before the
    // jig can start a cycle. When the keys are discarded, the press is what ends the wait, hence
    // the lower bound of 400 ms below.
    b.at(50, [&] { b.keyboard.queue.assign(c.keys.begin(), c.keys.end()); });
    b.at(400, [&] { b.jig.press("start"); });
    EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0), c.result);
    EXPECT_EQ(b.s->key, c.key);
    EXPECT_TRUE(b.keyboard.queue.empty());
    if (c.result == 1) {
        EXPECT_GE(b.now_ms(), 400u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StandbyTest,
    ::testing::Combine(::testing::Values(StandbyCase{"F5", {keys::F5}, 3, 24}, StandbyCase{"F6", {keys::F6}, 3, 4},
                                         StandbyCase{"ThreeEnter", words("3"), 3, 0},
                                         StandbyCase{"KeypadThreeEnter", {0x5133, keys::Enter}, 3, 0},
                                         StandbyCase{"ThreeOther", words("3x", false), 1, 77},
                                         StandbyCase{"ThreeOtherEnter", words("3x"), 1, 77},
                                         StandbyCase{"OtherKeys", {keys::F1, keys::Esc, 0x3920}, 1, 77},
                                         StandbyCase{"NoKeys", {}, 1, 77}),
                       ::testing::Bool()),
    [](const auto& info) {
        // Combine runs each case under both builds, and gtest requires unique test names, so the
        // suffix keeps the two runs apart.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_440" : "_445");
    });

TEST(Standby, ShowsStandbyWhileTheJigLineStaysOpen) {
    JigStation b;
    // The row is copied during the wait, before the press, because the screen may change once the
    // cycle starts. The callback writes to this local by reference, so it has to run before the
    // test returns.
    std::string seen;
    b.at(300, [&] {
        seen = b.row(2);
        b.jig.press("start");
    });
    EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0), 1);
    // Comparing the whole rest of the row also checks that nothing follows the text; a row shorter
    // than 59 characters would make substr throw.
    EXPECT_EQ(seen.substr(59), "Standby...");
    EXPECT_EQ(b.m.screen.at(59, 1).attr, 0x07);
    EXPECT_EQ(b.jig.loopbacks(), 1u);
}

TEST(Standby, WaitingLeavesTheScreenUnchanged) {
    // A station waiting for the jig redraws nothing: the terminal stays idle and a script's
    // quiet-end test sees a quiet screen.
    JigStation b;
    uint64_t version_at_100 = 0, version_at_900 = 0;
    b.at(100, [&] { version_at_100 = b.m.screen.version(); });
    b.at(900, [&] {
        version_at_900 = b.m.screen.version();
        b.jig.press("start");
    });
    station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0);
    // Both versions start at 0, so without this check the comparison below would also pass if
    // neither callback had run.
    EXPECT_NE(version_at_100, 0u);
    EXPECT_EQ(version_at_900, version_at_100);
}

// No key or press is scheduled here, so nothing in the test would end a wait; the call has to
// refuse the port before it begins one.
TEST(Standby, RefusedPort) {
    JigStation b;
    EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 2), 0);
}

// A line whose jig answers late: the byte comes back after the 8 ms window.
class LateJig final : public platform::Uart {
public:
    explicit LateJig(platform::Clock& c) : clock_(c) {}
    uint16_t bios_init(uint8_t) override { return 0; }
    void write_data(uint8_t) override {
        // Zero means nothing has been sent, so the added 1 keeps the stamp nonzero even at clock
        // time 0. Later probes leave the first stamp in place; restamping at each one would push
        // the answer back every time.
        if (!sent_at_) sent_at_ = clock_.now_ns() + 1;
    }
    uint8_t read_data() override { return 0; }
    void write_mcr(uint8_t) override {}
    uint8_t read_mcr() override { return 0; }
    uint8_t read_lsr() override {
        // Each status read costs a microsecond of the station's clock, so a loop that polls this
        // register moves towards its own timeout and towards the late byte.
        clock_.spend_ns(1000);
        // Ready 12 ms after the first write: too late for a window of 8 ms, but inside a second
        // one that runs from about 8 to 16 ms. Reading the data does not clear the flag, so it
        // stays set from then on.
        bool ready = sent_at_ && clock_.now_ns() >= sent_at_ + 12000000u;
        return platform::lsr::ThrEmpty | (ready ? platform::lsr::DataReady : 0);
    }
    uint8_t read_msr() override { return 0; }

private:
    platform::Clock& clock_;
    uint64_t sent_at_ = 0;
};

TEST(Standby, LateByteIsTakenAtTheNextProbe) {
    JigStation b;
    LateJig late(b.clock);
    b.m.com1 = &late;
    EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0), 1);
    EXPECT_GE(b.now_ms(), 12u);
    // The upper bound leaves room for the second probe but not for a byte that was missed over
    // several more windows.
    EXPECT_LT(b.now_ms(), 30u);
}

// --- start-up and shut-down order of the lines ---

class RecordingUart final : public platform::Uart {
public:
    // The list is held by reference and shared, which is what puts the events of two ports into
    // one order; it must outlive the recorder.
    RecordingUart(const char* name, std::vector<std::string>& events) : name_(name), events_(events) {}
    uint16_t bios_init(uint8_t p) override {
        char b[32];
        std::snprintf(b, sizeof b, "%s init %02X", name_, p);
        events_.push_back(b);
        return 0;
    }
    void write_data(uint8_t) override {}
    uint8_t read_data() override { return 0; }
    // MCR values are recorded in decimal, the init byte above as two hex digits; expected strings
    // have to follow the same forms.
    void write_mcr(uint8_t v) override { events_.push_back(std::string(name_) + " mcr " + std::to_string(v)); }
    uint8_t read_mcr() override { return 0; }
    // The transmitter reads as empty and no data is ever ready, so a sender need not wait and a
    // receiver finds nothing.
    uint8_t read_lsr() override { return platform::lsr::ThrEmpty; }
    uint8_t read_msr() override { return 0; }

private:
    const char* name_;
    std::vector<std::string>& events_;
};

// A station whose two ports record what the station does with them, in one list.
struct RecordedLines {
    // The recorders replace the station's ports after the station is built, so the list holds just
    // what the test itself asks for. Members are built in declaration order: events has to stay
    // above com1 and com2, which bind to it.
    explicit RecordedLines(const station::Build& build = station::kStamperBuild) : b(build) {
        b.m.com1 = &com1;
        b.m.com2 = &com2;
    }
    JigStation b;
    std::vector<std::string> events;
    RecordingUart com1{"com1", events}, com2{"com2", events};
};

TEST(SerialLines, InitialSerialPortSetsUpPortsZeroAndOneAndRefusesTheRest) {
    struct Case {
        int port, result;
        std::vector<std::string> events;
    } const cases[] = {{0, 1, {"com1 init E3"}}, {1, 1, {"com2 init E3"}}, {2, 0, {}}, {-1, 0, {}}};
    // Each case gets a fresh station and list. For a refused port the empty list shows that
    // neither line was touched, and -1 checks the lower bound of the signed port number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        RecordedLines r;
        EXPECT_EQ(station::Initial_Serial_Port(*r.b.s, c.port), c.result);
        EXPECT_EQ(r.events, c.events);
    }
}

// Both ports of a program take its line setting: 9600 8N1, but 7E1 in the QC build.
TEST(SerialLines, EachProgramsLineSetting) {
    struct Case {
        const station::Build* build;
        const char* init;  // the BIOS parameter byte as the recording shows it
        platform::LineSettings line;
    } const cases[] = {
        {&station::kStamperBuild, "E3", {9600, 8, 'N', 1}},
        {&station::kStamp440Build, "E3", {9600, 8, 'N', 1}},
        {&station::kQcStampBuild, "FA", {9600, 7, 'E', 1}},
        {&station::kStamper2Build, "E3", {9600, 8, 'N', 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build->name);
        RecordedLines r(*c.build);
        EXPECT_EQ(station::Initial_Serial_Port(*r.b.s, 0), 1);
        EXPECT_EQ(station::Initial_Serial_Port(*r.b.s, 1), 1);
        EXPECT_EQ(r.events, (std::vector<std::string>{std::string("com1 init ") + c.init, std::string("com2 init ") + c.init}));
        // Checks the byte's meaning as well as its value. E3 is 111 00 0 11: 9600 baud, no parity,
        // one stop bit, eight data bits. FA is 111 11 0 10: the same speed and stop bit, but even
        // parity and seven data bits.
        EXPECT_EQ(platform::decode_bios_params(c.build->serial_params), c.line);
    }
}

TEST(SerialLines, StartUpAndShutDownOrder) {
    struct Case {
        const station::Build* build;
        std::vector<std::string> start;
    } const cases[] = {
        {&station::kStamperBuild, {"com1 mcr 0", "com2 mcr 0", "com1 init E3", "com2 init E3", "com2 mcr 1"}},
        {&station::kStamp440Build, {"com1 mcr 0", "com2 mcr 0", "com1 init E3", "com2 init E3", "com2 mcr 1"}},
        // The QC build sets 7E1 and leaves DTR of the PQS line off.
        {&station::kQcStampBuild, {"com1 mcr 0", "com2 mcr 0", "com1 init FA", "com2 init FA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build->name);
        RecordedLines r(*c.build);
        station::Station_Startup(*r.b.s);
        // Comparing whole lists checks the order and rules out extra events: both lines' outputs
        // drop before either port is set up, and DTR of the PQS line, where a build raises it,
        // comes last.
        EXPECT_EQ(r.events, c.start);
        // Without this the start-up events would still head the list and the shutdown comparison
        // would fail.
        r.events.clear();
        station::Station_Shutdown(*r.b.s);
        EXPECT_EQ(r.events, (std::vector<std::string>{"com1 mcr 0", "com2 mcr 0"}));
    }
}

}  // namespace
