// The bench jig: one loop-back per button press, pulses with their lengths, the log a line
// engineer reads, the script verbs and the status line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/keyboard.h"
#include "pqs/serial.h"
#include "jig_station.h"

namespace {

using station_test::JigStation;
using Pulse = bench::BenchJig::Pulse;

// The probe succeeds only while a press is pending, and its echo uses the press up: the probe
// before the press and the second one after it both fail, so the loop-back count stays at 1.
TEST(BenchJig, OnePressLoopsBackOneProbe) {
    JigStation b;
    EXPECT_FALSE(station::Probe_Loopback(*b.s, 0));
    b.jig.press("start");
    EXPECT_TRUE(station::Probe_Loopback(*b.s, 0));
    EXPECT_FALSE(station::Probe_Loopback(*b.s, 0));
    EXPECT_EQ(b.jig.loopbacks(), 1u);
}

TEST(BenchJig, ByteTakesItsCharacterTime) {
    JigStation b;
    b.jig.bios_init(0xE3);  // 9600 8N1: ten bits, 1.04 ms
    b.jig.press("start");
    // Ten bits at 9600 baud take about 1.042 ms. The 1 ms delay below stops just short of that,
    // and the further 50 us brings the total to 1.05 ms, just past it.
    b.jig.write_data(0x55);
    EXPECT_FALSE(b.jig.read_lsr() & platform::lsr::ThrEmpty);
    EXPECT_FALSE(b.jig.read_lsr() & platform::lsr::DataReady);
    b.clock.delay_ms(1);
    EXPECT_FALSE(b.jig.read_lsr() & platform::lsr::DataReady);
    b.clock.busy_wait_ns(50000);
    const uint8_t lsr = b.jig.read_lsr();
    EXPECT_TRUE(lsr & platform::lsr::DataReady);
    EXPECT_TRUE(lsr & platform::lsr::ThrEmpty);
    EXPECT_EQ(b.jig.read_data(), 0x55);
    // Reading the data register took the byte, so DataReady has dropped again.
    EXPECT_FALSE(b.jig.read_lsr() & platform::lsr::DataReady);
}

TEST(BenchJig, LogsWhatTheJigExperienced) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array. The
    // descriptor is closed at once because the log opens the file by its path.
    char path[] = "/tmp/jig_log_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The station and its log are destroyed at the end of this block, before the file is read
        // back.
        JigStation b;
        ASSERT_TRUE(b.log.open(path));
        station::Initial_Serial_Port(*b.s, 0);
        // Pressed before the standby is entered, since no key is queued that could end the wait;
        // the test keyboard gives up with OutOfInput after 2,000,000 polls.
        b.jig.press("start");
        station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0);
        station::OutSignal_Ok_Error(*b.s, 0, 1);
        station::OutSignal_Ok_Error(*b.s, 0, 2);
        b.jig.press("reset");
        station::InSignal_Reset(*b.s, 0);
        // Port 1 is the PQS line, and the value 1 raises DTR alone, hence "DTR on, RTS off" in the
        // log.
        station::Write_MCR(*b.s, 1, 1);
    }
    std::ifstream f(path);
    std::stringstream text;
    text << f.rdbuf();
    std::remove(path);
    const std::string log = text.str();
    // Each text is looked for anywhere in the log, so the order of the entries is not checked.
    for (const char* want : {"jig: line set up: 9600 8N1", "jig: start button pressed",
                             "jig: start: probe byte 0x55 looped back", "jig: OK pulse (DTR) 500.0 ms",
                             "jig: NG pulse (RTS) 500.0 ms", "jig: reset: probe byte 0x55 looped back",
                             "pqs-line: DTR on, RTS off"})
        EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
}

TEST(BenchJig, ScriptVerbs) {
    JigStation b;
    struct Case {
        const char* verb;
        const char* args;
        bool taken;
        const char* error;  // part of the error text, "" for none
    } const cases[] = {
        {"jig", "start", true, ""},
        {"jig", "reset", true, ""},
        {"jig", "expect ok 0", true, ""},
        {"jig", "expect ng 1", true, "expected 1 NG pulses, saw 0"},
        {"jig", "expect ok", true, "jig expect takes ok|ng|cue COUNT"},
        {"jig", "expect ok 1 2", true, "jig expect takes ok|ng|cue COUNT"},
        {"jig", "push", true, "jig takes start, reset"},
        {"monitor", "new", false, ""},
    };
    // All rows run on one jig, so state carries over. A verb that fails still counts as taken and
    // reports through the error text; only a verb that is not the jig's returns false, with the
    // error left empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + c.args);
        std::string error;
        EXPECT_EQ(b.jig.script_verb(c.verb, c.args, error), c.taken);
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
    }
    // No probe was sent, so the presses from the first rows are still pending.
    EXPECT_TRUE(b.jig.pressed());
}

TEST(BenchJig, TerminalKeyAndStatus) {
    JigStation b;
    EXPECT_FALSE(b.jig.terminal_key(platform::keys::F12));
    EXPECT_FALSE(b.jig.pressed());
    EXPECT_TRUE(b.jig.terminal_key(platform::keys::F11));
    EXPECT_TRUE(b.jig.pressed());
    EXPECT_NE(b.jig.status().find("button pressed"), std::string::npos);

    // The probe uses up the F11 press, which brings the status back to "idle". The NG pulse is
    // driven after the OK one, so it is the one shown as the last pulse.
    station::Probe_Loopback(*b.s, 0);
    station::OutSignal_Ok_Error(*b.s, 0, 1);
    station::OutSignal_Ok_Error(*b.s, 0, 2);
    b.s->m.com1->write_mcr(platform::mcr::DTR);
    const std::string st = b.jig.status();
    EXPECT_LE(st.size(), 80u);
    for (const char* want : {"idle", "OK 1", "NG 1", "last pulse NG 500 ms", "DTR+", "RTS-"})
        EXPECT_NE(st.find(want), std::string::npos) << want << " in " << st;

    char* buf = nullptr;
    size_t len = 0;
    std::FILE* out = open_memstream(&buf, &len);
    b.jig.set_status_output(out);
    std::string error;
    b.jig.script_verb("jig", "status", error);
    // With open_memstream, buf and len are valid only after a flush or close, so the stream is
    // closed before the comparison; the buffer must then be freed here.
    std::fclose(out);
    EXPECT_EQ(std::string(buf, len), st + "\n");
    free(buf);
}

TEST(BenchJig, PulseLengthsAsDriven) {
    JigStation b;
    // The two pulses overlap: RTS is high from 0 to 150 ms (120 + 30) and DTR from 120 to 160 ms
    // (30 + 10). Each line must be timed from its own rise to its own fall.
    b.jig.write_mcr(platform::mcr::RTS);
    b.clock.delay_ms(120);
    b.jig.write_mcr(platform::mcr::RTS | platform::mcr::DTR);
    b.clock.delay_ms(30);
    b.jig.write_mcr(platform::mcr::DTR);
    b.clock.delay_ms(10);
    b.jig.write_mcr(0);
    ASSERT_EQ(b.jig.pulses().size(), 2u);
    EXPECT_EQ(b.jig.pulses()[0].line, Pulse::NG);
    EXPECT_EQ(b.jig.pulses()[0].length_ns / 1000000u, 150u);
    EXPECT_EQ(b.jig.pulses()[1].line, Pulse::OK);
    EXPECT_EQ(b.jig.pulses()[1].length_ns / 1000000u, 40u);
}

}  // namespace

namespace {

// A headless script drives the jig through its verbs while the station waits on it.
TEST(BenchJig, ScriptDrivesTheStandby) {
    JigStation b;
    platform::HeadlessFrontEnd front;
    platform::ScriptRunner script(b.m, {"wait 200", "jig start", "wait 100", "type 3", "enter"}, stdout, stderr);
    script.add_verbs([&](const std::string& verb, const std::string& args, std::string& error, bool check) {
        return b.jig.script_verb(verb, args, error, check);
    });
    // The script's keyboard replaces the test keyboard, so the station's own waiting on input is
    // what moves the script forward.
    b.m.keyboard = &script.keyboard();
    b.m.front = &front;
    EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0), 1);
    EXPECT_GE(b.now_ms(), 200u);
    // The press comes at 200 ms, which leaves the standby under 60 ms to notice it and return 1.
    // The typed 3 follows after a further wait and is returned by the next call.
    EXPECT_LT(b.now_ms(), 260u);
    EXPECT_EQ(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0), 3);
    EXPECT_EQ(b.s->key, 0);
    // With the script done, a standby that changes nothing lets the run end.
    EXPECT_THROW(station::InSignal_Reset_OR_SendDataToPQS(*b.s, 0), platform::ScriptFinished);
}

}  // namespace
