// The station and pqs-host, each on its end of a pty: the frames, the modem lines the station
// drives, a silent host and the whole production station against pqs-host.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <atomic>

#include "data/loaddata.h"
#include "jig_station.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "pqs_host_process.h"
#include "pty.h"
#include "serial_no/buyer_table.h"
#include "support/test_machine.h"

namespace {

using station_test::Pty;
using station_test::RecordingModem;
using station_test::PqsHostProcess;
using station_test::Relay;

std::tm march_3_1998() {
    std::tm t{};
    t.tm_year = 98, t.tm_mon = 2, t.tm_mday = 3, t.tm_wday = 2, t.tm_hour = 10, t.tm_min = 5, t.tm_sec = 9;
    return t;
}

TEST(PqsHostOverAPty, FramesModemLinesAndASilentHost) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PqsHostProcess host(pty.slave_path);
    ASSERT_TRUE(host.ok());
    ASSERT_TRUE(host.wait_for("polling station 24")) << host.output();

    platform::RealClock clock;
    clock.fix_local_time(march_3_1998());
    std::vector<RecordingModem::Set> modem;
    auto com2 = std::make_unique<platform::TtyUart>(dup(pty.master), pty.slave_path,
                                                    std::make_unique<RecordingModem>(clock, modem));
    com2->keep_bytes_while_watched(50'000'000);
    station_test::TestKeyboard kb(clock);
    platform::NoMouse mouse;
    platform::FixedVideoBios video(3);
    platform::IdleParallelPort lpt;
    platform::IdleUart com1;
    platform::Machine m;
    m.plug(clock, kb, mouse, video, lpt, com1, *com2);
    station::Station s(m, station::kStamperBuild);
    s.work_method = 3;
    s.Use_PQS_Count = 1;
    s.flag_SN = 1;
    s.WhatModel = station::buyer_index(s.build.program, station::Buyer::BRON);
    station::Initial_Serial_Port(s, 1);
    station::Write_MCR(s, 1, 1);

    // A monitor label scanned in the standby is sent with kind 0.
    kb.type("ab12c5cdef6789\r");
    EXPECT_EQ(station::GetBarcode_PQSLabel(s, 24, s.PQS_Barcode, 1), 2);
    EXPECT_EQ(s.S_Buff[0].opt, 0);
    ASSERT_TRUE(host.wait_for("\"AB12C5CDEF6789\"")) << host.output();

    // The PO query: its second reply carries a Korean PO, which changes the buyer variant.
    host.say("po 9800H00000 9800H99999");
    ASSERT_TRUE(host.wait_for("set po"));
    kb.type("12345678\r");
    EXPECT_EQ(station::GetBarcode_PQSLabel(s, 24, s.PQS_Barcode, 1), 2);
    EXPECT_EQ(s.PQS_ResultOk, 2);
    EXPECT_EQ(station::buyer_of(s.build.program, s.WhatModel), station::Buyer::BRON_K);
    EXPECT_NE(m.screen.row_utf8(1).find("Buyer: BRON(K)"), std::string::npos) << m.screen.row_utf8(1);
    EXPECT_TRUE(host.wait_for("frame 7E 7E 01 18 01 33 19 00 31 32 33 34 35 36 37 38 3A 39 38 30 33 30 33 33 3A 31 "
                              "30 30 35 30 39 23 27 7E"))
        << host.output();
    EXPECT_TRUE(host.wait_for("\"12345678\" :9803033:100509, check 27 ok")) << host.output();

    // A silent host: the exchange ends with the message, the frame waits and goes out first
    // once the host answers again.
    host.say("silent on");
    ASSERT_TRUE(host.wait_for("set silent on"));
    EXPECT_EQ(station::PQS_Token_Process(s, 24, "OLD12345", 1), -7);
    EXPECT_STREQ(s.Dis_Buff2, "PQS not Connect.");
    host.say("silent off");
    ASSERT_TRUE(host.wait_for("set silent off"));
    EXPECT_EQ(station::PQS_Token_Process(s, 24, "NEW12345", 1), 98);
    EXPECT_TRUE(host.wait_for("\"NEW12345\"")) << host.output();
    EXPECT_EQ(host.texts(), (std::vector<std::string>{"AB12C5CDEF6789", "12345678", "OLD12345", "NEW12345"}));

    // DTR held on from the set-up; RTS raised for each frame sent.
    std::vector<uint8_t> bits;
    for (const auto& e : modem) bits.push_back(e.bits);
    EXPECT_EQ(bits, (std::vector<uint8_t>{0, 1, 3, 1, 3, 1, 3, 1, 3, 1}));
}

// stamper on the bench for the board, the monitor (dir/monitor.bin) and the jig, its PQS line a
// pty to pqs-host (PO range 0000H00000 to 0000H99999), run by dir/station.txt in the given mode
// with P. Returns the texts pqs-host received.
std::vector<std::string> station_against_host(const std::string& dir, const std::string& data_file, const char* mode) {
    Pty station_end, host_end;
    EXPECT_TRUE(station_end.ok() && host_end.ok());
    if (!station_end.ok() || !host_end.ok()) return {};
    Relay cable(station_end.master, host_end.master);
    PqsHostProcess host(host_end.slave_path);
    EXPECT_TRUE(host.wait_for("polling station 24")) << host.output();
    host.say("po 0000H00000 0000H99999");
    EXPECT_TRUE(host.wait_for("set po"));

    std::string out;
    const std::string cmd = testing_support::program_path("stamper") + " --sim=load=" + data_file +
                            ",date=20040301,clock=19980303100509,eeprom=" + dir + "/monitor.bin,log=" + dir +
                            "/bench.log --com2 " + station_end.slave_path + " --script " + dir + "/station.txt " +
                            mode + " P 2>&1";
    const int status = testing_support::run_command(cmd, out);
    EXPECT_EQ(status, 0) << out;  // every line ran and every check held; 2 when one failed
    const std::vector<std::string> texts = host.texts();
    if (::testing::Test::HasFailure()) ADD_FAILURE() << host.output();
    return texts;
}

// stamper on the bench for the board, the monitor and the jig, with its PQS line a real pty
// to pqs-host: monitor label and PO query in the standby, then a monitor verified for
// automatic operation and reported.
TEST(PqsHostOverAPty, WholeStationReportsAVerifiedMonitor) {
    const std::string dir = std::string(STATION_BINARY_DIR) + "/pqs_e2e";
    std::filesystem::create_directories(dir);
    const std::string bron = std::string(STATION_SOURCE_DIR) + "/examples/bron.hex";
    // The monitor already holds the EDID the station loads for the lot.
    {
        testing_support::TestMachine tm;
        station::Station s(tm.m, station::kStamperBuild);
        ASSERT_EQ(station::Load_Files_Direct(s, bron.c_str(), "bron.hex", nullptr, "", 2004, 3, 1), 1);
        std::ofstream f(dir + "/monitor.bin", std::ios::binary);
        for (int k = 0; k < 128; ++k) f.put(static_cast<char>(s.data[k] & 0xFF));
    }
    {
        std::ofstream f(dir + "/station.txt");
        f << "key F3\nwait 300\nexpect Standby...\n"
             "type ab12c5cdef6789\nenter\nwait 1500\n"
             "type 12345678\nenter\nwait 1500\nexpect-row 2 Buyer: BRON(K)\n"
             "jig start\nwait 300\nexpect Wait to PQS label...\n"
             "type AB12C5CDEF6789\nenter\nwait 4000\nexpect !!! Check SERIAL NO : PO Under..\n"
             "type y\nwait 3000\nexpect Standby...\njig expect ok 1\n";
    }
    EXPECT_EQ(station_against_host(dir, bron, "Q"),
              (std::vector<std::string>{"AB12C5CDEF6789", "12345678", "AB12C5CDEF6789", "000000000000"}));
}

}  // namespace

namespace {

// The EEPROM a write cycle on the bench leaves behind, from the bench log's dump at its end.
std::vector<uint8_t> eeprom_after_write(const std::string& dir, const std::string& data_file, const std::string& label) {
    const std::string log = dir + "/write.log";
    std::remove(log.c_str());
    std::string out;
    testing_support::run_command("printf 'key F3\\nwait 100\\ntype " + label + "\\nenter\\nwait 4000\\n' | " +
                                     testing_support::program_path("stamper") + " --sim=load=" + data_file +
                                     ",date=20040301,log=" + log + " --script - W 2>&1",
                                 out);
    std::vector<uint8_t> bytes;
    std::ifstream f(log);
    std::vector<uint8_t> last;
    for (std::string line; std::getline(f, line);) {
        const size_t at = line.find("eeprom0: ");
        if (at == std::string::npos || line.size() < at + 13 || line[at + 11] != ':') continue;
        const int row = std::stoi(line.substr(at + 9, 2), nullptr, 16);
        if (row == 0) last.clear();
        std::istringstream hex(line.substr(at + 12));
        for (std::string b; hex >> b;) last.push_back(static_cast<uint8_t>(std::stoi(b, nullptr, 16)));
    }
    return last;
}

}  // namespace

// Read-only mode against pqs-host: a monitor label in the standby is not sent (read-only), a PO
// query is; after the start signal the PQS label and the rating label are taken, the monitor
// is verified and reported with its PQS label and then its rating label as it was read.
TEST(PqsHostOverAPty, ReadOnlyStationReportsTheRatingLabel) {
    const std::string dir = std::string(STATION_BINARY_DIR) + "/pqs_e2e_r";
    std::filesystem::create_directories(dir);
    const std::string bron = std::string(STATION_SOURCE_DIR) + "/examples/bron.hex";
    const std::vector<uint8_t> monitor = eeprom_after_write(dir, bron, "CN0F3A000Z34");
    ASSERT_GE(monitor.size(), 128u) << "the write cycle left no EEPROM dump";
    {
        std::ofstream f(dir + "/monitor.bin", std::ios::binary);
        for (size_t k = 0; k < 128; ++k) f.put(static_cast<char>(monitor[k]));
        std::ofstream s(dir + "/station.txt");
        s << "key F3\nwait 300\nexpect Standby...\n"
             "type ab12c5cdef6789\nenter\nwait 1500\n"
             "type 12345678\nenter\nwait 1500\nexpect-row 2 Buyer: BRON(K)\n"
             "jig start\nwait 300\nexpect Wait to PQS label...\n"
             "type AB12C5CDEF6789\nenter\nwait 1000\nexpect Wait Rating label...\n"
             "jig expect cue 1\njig expect ok 0\n"
             "type CN0F3A000Z34\nenter\nwait 4000\nexpect Standby...\njig expect ok 1\njig expect cue 1\n";
    }
    EXPECT_EQ(station_against_host(dir, bron, "R"),
              (std::vector<std::string>{"12345678", "AB12C5CDEF6789", "CN0F3A000Z34"}));
}

namespace {

namespace fs = std::filesystem;

// pqs-host on a fresh pty (/dev/ptmx) with a script; stdout and stderr together.
int host_with_script(const std::string& script, std::string& out, const std::string& input = "</dev/null") {
    return testing_support::run_command("timeout 20 " + testing_support::program_path("pqs-host") +
                                            " --line /dev/ptmx --script " + script + " " + input + " 2>&1",
                                        out);
}

// A script is taken as the stations take theirs: a regular file of at most 4 MiB whose every
// line is checked before the host polls; a wrong one ends it with status 2, the line's
// control bytes shown escaped.
TEST(PqsHostScript, ScriptsThatCannotRunAreRefusedBeforeThePolls) {
    const fs::path dir = fs::path(testing::TempDir()) / ("pqs_host_script_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "adir");
    ASSERT_EQ(mkfifo((dir / "apipe").c_str(), 0600), 0);
    std::ofstream(dir / "big.txt") << std::string(5u << 20, '#');
    std::ofstream(dir / "wrong.txt") << "ack on\n# a comment\n\nreply\x1b]0;owned\x07|OK x y\nquit\n";
    std::ofstream(dir / "wait.txt") << "wait soon\n";
    struct Case { const char* file; const char* why; } const cases[] = {
        {"adir", "adir: a directory, not a file"},
        {"apipe", "apipe: a named pipe, not a file"},
        {"big.txt", "big.txt: too large: more than 4194304 bytes"},
        {"no-such.txt", "no-such.txt: no such file"},
        {"wrong.txt", "pqs-host: script line 4: "},
        {"wait.txt", "pqs-host: script line 1: wait takes milliseconds"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(host_with_script((dir / c.file).string(), out), 2) << c.file << "\n" << out;
        EXPECT_NE(out.find(c.why), std::string::npos) << c.file << "\n" << out;
        EXPECT_EQ(out.find("polling station"), std::string::npos) << c.file << ": the host ran\n" << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << c.file << "\n" << out;
        EXPECT_EQ(out.find('\x07'), std::string::npos) << c.file << "\n" << out;
    }
    // A wrong line on standard input, seen only when it comes, ends the host with 2 too.
    std::string out;
    EXPECT_EQ(host_with_script("-", out, "< " + (dir / "wrong.txt").string()), 2) << out;
    EXPECT_NE(out.find("pqs-host: script line 4: "), std::string::npos) << out;
    EXPECT_NE(out.find("\\e]0;owned\\x07"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    // The good lines alone run, and quit ends the host with 0.
    std::ofstream(dir / "good.txt") << "ack on\nwait 10\nreplies 2\nquit\n";
    EXPECT_EQ(host_with_script((dir / "good.txt").string(), out), 0) << out;
    EXPECT_NE(out.find("set replies 2"), std::string::npos) << out;
    fs::remove_all(dir);
}

// SIGTERM and SIGINT end the host wherever it is: in the middle of a long script's lines, or
// waiting on the line. It ends as on Ctrl-C, with its count of frames and status 0; a host
// that went on would be cut off by the guard (status 124 from timeout).
TEST(PqsHostScript, SignalsEndItInTheMiddleOfAScript) {
    const fs::path dir = fs::path(testing::TempDir()) / ("pqs_host_signal_" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        std::ofstream big(dir / "long.txt");
        for (int i = 0; i < 300000; ++i) big << "reply text " << i % 10 << "\n";  // 3.9 MB: under 4 MiB
    }
    std::ofstream(dir / "idle.txt") << "wait 60000\nquit\n";
    for (const char* sig : {"TERM", "INT"}) {
        for (const char* script : {"long.txt", "idle.txt"}) {
            std::string out;
            const int rc = testing_support::run_command(
                "timeout 20 sh -c '" + testing_support::program_path("pqs-host") + " --line /dev/ptmx --script " +
                    (dir / script).string() + " >" + (dir / "out.txt").string() + " 2>&1 </dev/null & p=$!; sleep 0.3; kill -" +
                    sig + " $p; wait $p; echo rc=$?'",
                out);
            EXPECT_EQ(rc, 0) << sig << " " << script << ": the host did not end";
            EXPECT_EQ(out, "rc=0\n") << sig << " " << script;
            std::ifstream in(dir / "out.txt");
            const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(log.find("frames received"), std::string::npos) << sig << " " << script;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
