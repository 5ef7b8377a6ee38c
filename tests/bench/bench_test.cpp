// The bench's own models: the EEPROM's page wrap, write cycle and reads, settings and verbs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../link/bench_station.h"
#include "bench/eeprom.h"
#include "bench/mcu.h"
#include "bench/jig.h"
#include "link/mcu.h"
#include "link/pciic.h"
#include "bench/pqs_host.h"
#include "bench/pqs_line.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "serial_no/buyer_table.h"

using linktest::BenchStation;

namespace {

// Drives one write transaction byte by byte and checks the memory before and after the write
// cycle. Send_One returns 1 when the device acknowledges the byte and 0 when it does not, so the
// same address byte 0xA0 tells a ready chip from a busy one.
TEST(BenchEeprom, PageWrapsAndWriteCycleRefusesTheAddress) {
    BenchStation b;
    auto& s = *b.s;
    for (int i = 0; i < 256; ++i) s.data[i] = int16_t(0x40 + i);
    // Twelve bytes into the page at 0x10: the last four wrap onto the page's first four.
    station::Iic_Start(s, 0);
    EXPECT_EQ(station::Send_One(s, 0xA0, 0), 1);
    EXPECT_EQ(station::Send_One(s, 0x10, 0), 1);
    // The twelve bytes are 0x80 to 0x8B, and only the low three bits of the address advance. Bytes
    // 0 to 7 fill 0x10 to 0x17, then byte 8 (0x88) goes back to 0x10 and byte 11 (0x8B) lands on
    // 0x13.
    for (int i = 0; i < 12; ++i) station::Send_One(s, 0x80 + i, 0);
    station::Iic_Stop(s, 0);
    // Straight away the device is busy with its write cycle.
    station::Iic_Start(s, 0);
    EXPECT_EQ(station::Send_One(s, 0xA0, 0), 0);
    // The stop is sent even after a refused address, so that the next transaction begins from an
    // idle bus.
    station::Iic_Stop(s, 0);
    // This looks straight into the model's array and not over the bus, so it works while the
    // device still refuses its address.
    auto& mem = b.eeprom(0).memory();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mem[0x10 + i], 0x88 + i);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(mem[0x10 + i], 0x80 + i);
    // The cell after the page is still blank: the ninth byte did not carry over into the next
    // page.
    EXPECT_EQ(mem[0x18], 0xFF);
    // Six milliseconds on the bench's clock outlast the modelled write cycle, and the same address
    // byte is then acknowledged.
    b.clock.delay_ms(6);
    station::Iic_Start(s, 0);
    EXPECT_EQ(station::Send_One(s, 0xA0, 0), 1);
    station::Iic_Stop(s, 0);
}

TEST(BenchEeprom, SequentialReadOfTheWholeChip) {
    BenchStation b;
    auto& s = *b.s;
    // XOR with a constant gives each of the 256 cells its own value, so a skipped or shifted
    // address shows up. Cell 0 holds 0x5A and cell 100 (0x64) holds 0x3E.
    for (int i = 0; i < 256; ++i) b.eeprom(0).memory()[i] = uint8_t(i ^ 0x5A);
    station::receive_iic(s, 0, 256, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.data1[i], i ^ 0x5A);
    // A short read from the middle of the chip has to set its own start address, since the read
    // before it began at 0.
    station::receive_iic(s, 100, 3, 0);
    for (int i = 100; i < 103; ++i) ASSERT_EQ(s.data1[i], i ^ 0x5A);
}

TEST(BenchEeprom, StuckBitAndAbsentDevice) {
    // The settings string gives each EEPROM its own fault: fault= goes to the first and fault2= to
    // the second, which sits on channel 1 in the calls below.
    BenchStation b(station::kStamperBuild, "fault=stuck:7:0,fault2=absent");
    auto& s = *b.s;
    // All bits are set first, because a bit stuck at 0 can only be seen where a 1 is stored. With
    // bit 7 held at 0, 0xFF reads as 0x7F.
    b.eeprom(0).memory().fill(0xFF);
    station::receive_iic(s, 0, 8, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.data1[i], 0x7F);
    station::Iic_Start(s, 1);
    EXPECT_EQ(station::Send_One(s, 0xA0, 1), 0);
    station::Iic_Stop(s, 1);
}

// slow:US loses a page only when its shortest clock-high phase was shorter than US: a phase of
// exactly US is written.
TEST(BenchEeprom, SlowFaultLosesOnlyPagesWithAShorterClockHighPhase) {
    struct Case {
        const char* fault;
        // In nanoseconds, whereas the number in the fault text is in microseconds: slow:20 puts
        // the limit at 20,000 ns, and the cases stand one nanosecond to either side of it.
        uint64_t shortest_high_ns;
        bool written;
    } cases[] = {
        {"slow:20", 19'999, false}, {"slow:20", 20'000, true}, {"slow:20", 20'001, true},
        {"slow:1", 999, false},     {"slow:1", 1'000, true},   {"none", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " at " + std::to_string(c.shortest_high_ns) + " ns");
        platform::VirtualClock clock;
        bench::BenchLog log(clock);
        // A lone EEPROM model without station or bus, so that the test can dictate the clock
        // timing. Each case builds a new one, which starts its counters at zero and its memory
        // blank.
        bench::Eeprom e("eeprom0", 0xA0, clock, log);
        ASSERT_TRUE(e.faults.apply(c.fault));
        ASSERT_TRUE(e.start(false));
        // The first byte after the start is the cell address, and the eight that follow are data
        // for 0x10 to 0x17.
        e.send(0x10);
        for (int i = 0; i < 8; ++i) e.send(uint8_t(0x30 + i));
        // The stop ends the page and carries the shortest clock-high phase of the transaction. The
        // fault is judged on this value, so no time has to pass on the clock.
        e.stop(c.shortest_high_ns);
        EXPECT_EQ(e.pages_written(), c.written ? 1u : 0u);
        // A page counts either as written or as lost, so exactly one of the two counters is 1 in
        // each case.
        EXPECT_EQ(e.writes_lost(), c.written ? 0u : 1u);
        EXPECT_EQ(e.memory()[0x10], c.written ? 0x30 : 0xFF);
        // The last cell is checked as well as the first, because the page must be stored whole or
        // not at all: 0x30 + 7 is 0x37 at 0x17.
        EXPECT_EQ(e.memory()[0x17], c.written ? 0x37 : 0xFF);
    }
}

TEST(BenchSettings, WrongSettingsAreRefusedWithAReason) {
    struct Case {
        const char* settings;
        // Only a fragment of the message is compared, so the rest of its wording can change
        // freely. Among the refused values are a stuck bit numbered 9, a five-digit product code,
        // a list ending in a slash and a list of seven codes.
        const char* error_part;
    } cases[] = {{"board=usb", "board must be"},   {"fault=melted", "unknown fault"},
                 {"fault=stuck:9:1", "unknown fault"}, {"eeprom=/no/such/file", "cannot read"},
                 {"colour=blue", "unknown bench setting"}, {"mcufault=melted", "unknown MCU fault"},
                 {"mcufault=nackbyte:22", "unknown MCU fault"}, {"mcucodes=44A11", "product codes are"},
                 {"mcucodes=44A119/", "product codes are"},
                 {"mcucodes=000001/000002/000003/000004/000005/000006/000007", "product codes are"},
                 {"mcu=/no/such/file", "cannot read"}, {"ddc=usb", "ddc must be"}};
    for (const auto& c : cases) {
        platform::VirtualClock clock;
        std::string error;
        // A refused setting yields no bench at all: create returns null and leaves the reason in
        // error.
        EXPECT_EQ(bench::Bench::create(c.settings, clock, error), nullptr) << c.settings;
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.settings << ": " << error;
    }
}

// The hex file is text with mixed letter case and a line break, the other is raw bytes. Both are
// loaded through the same kind of setting, eeprom= for the first chip and eeprom2= for the second.
TEST(BenchSettings, EepromContentsFromHexOrBinaryFile) {
    std::string hex = testing::TempDir() + "bench_eeprom.hex";
    std::string bin = testing::TempDir() + "bench_eeprom.bin";
    {
        // The unnamed stream is destroyed at the end of this statement, which writes the text out.
        // The second stream closes at the end of the block, so both files are complete before the
        // bench reads them.
        std::ofstream(hex) << "00 FF FF FF FF FF FF 00\n4c 2d\n";
        std::ofstream out(bin, std::ios::binary);
        for (int i = 0; i < 128; ++i) out.put(char(i));
    }
    BenchStation b(station::kStamperBuild, "eeprom=" + hex + ",eeprom2=" + bin);
    EXPECT_EQ(b.eeprom(0).memory()[8], 0x4C);
    EXPECT_EQ(b.eeprom(0).memory()[9], 0x2D);
    // The hex file holds only ten bytes, and the cells after them stay blank at 0xFF.
    EXPECT_EQ(b.eeprom(0).memory()[10], 0xFF);
    EXPECT_EQ(b.eeprom(1).memory()[127], 127);
    std::remove(hex.c_str());
    std::remove(bin.c_str());
}

// A text that is not all hex digit pairs is a slip, refused with the place of the first wrong
// character, and never taken as the chip's bytes.
TEST(BenchSettings, HexTextWithAnotherCharacterIsRefusedAtItsPosition) {
    struct Case { const char* text; const char* error; } const cases[] = {
        {"00 FF FF FF FF FF FF 00\n4c 2x\n", ": not a hex digit at character 29"},
        {"00FFFFFFFFFFFF00 G0\n", ": not a hex digit at character 18"},
        {"hello", ": not a hex digit at character 1"},
        {"00;FF", ": not a hex digit at character 3"},
        {"00 FF F", ": an odd number of hex digits"},
    };
    const std::string path = testing::TempDir() + "bench_eeprom_slip.hex";
    for (const Case& c : cases) {
        std::ofstream(path) << c.text;
        platform::VirtualClock clock;
        std::string error;
        EXPECT_EQ(bench::Bench::create("eeprom=" + path, clock, error), nullptr) << c.text;
        EXPECT_EQ(error, path + c.error + (std::string(c.error).find("character") != std::string::npos
                                               ? " (a text of hex digit pairs, or a binary image)"
                                               : " (the last byte lacks its second digit)"))
            << c.text;
    }
    std::remove(path.c_str());
}

// Counts the entries of /proc/self/fd, which exists on Linux. The directory being listed holds a
// descriptor of its own and is counted too, so the result is only good for comparing with another
// call, where the extra one cancels out.
size_t open_descriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

TEST(BenchSettings, ALaterLogSettingReplacesTheEarlierFile) {
    const std::string first = testing::TempDir() + "bench_log_first.log";
    const std::string last = testing::TempDir() + "bench_log_last.log";
    const size_t before = open_descriptors();
    {
        // The settings apply from left to right. The first path is given twice, so replacing a log
        // by the same file is covered as well as replacing it by another.
        BenchStation b(station::kStamperBuild, "log=" + first + ",log=" + first + ",log=" + last);
        EXPECT_EQ(open_descriptors(), before + 1) << "the earlier log files stay open";
        // Connecting a monitor writes a log line, which shows which of the files is receiving
        // output.
        b.b->new_monitor();
    }
    // Destroying the bench must release the last log file too. The files are read only after this,
    // when nothing is left in a buffer.
    EXPECT_EQ(open_descriptors(), before);
    std::ifstream a(first), z(last);
    const std::string in_first((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string in_last((std::istreambuf_iterator<char>(z)), std::istreambuf_iterator<char>());
    EXPECT_EQ(in_first, "");
    // The bench starts with monitor 1, so the first one connected afterwards is number 2.
    EXPECT_NE(in_last.find("monitor 2 connected"), std::string::npos) << in_last;
    std::remove(first.c_str());
    std::remove(last.c_str());
}

TEST(BenchVerbs, MonitorNewBlanksTheEepromsAndIsLogged) {
    std::string log = testing::TempDir() + "bench_verbs.log";
    BenchStation b(station::kStamperBuild, "log=" + log);
    b.eeprom(0).memory()[3] = 0x12;
    b.eeprom(1).memory()[3] = 0x34;
    std::string error;
    // The return value and the message are separate: true says that the verb was taken, and error
    // says whether it could be carried out. Further down, "explode" also returns true but leaves a
    // message.
    EXPECT_TRUE(b.b->script_verb("monitor", "new", error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(b.eeprom(0).memory()[3], 0xFF);
    EXPECT_EQ(b.eeprom(1).memory()[3], 0xFF);
    // The marker is set again because the script verb has just blanked the chip; without it the
    // F12 check would pass whatever the key did.
    b.eeprom(0).memory()[3] = 0x12;
    EXPECT_TRUE(b.b->terminal_key(platform::keys::F12));
    EXPECT_EQ(b.eeprom(0).memory()[3], 0xFF);
    EXPECT_TRUE(b.b->terminal_key(platform::keys::F11));  // the jig's button
    // The script verb connected monitor 2 and F12 monitor 3. F11 only presses the jig's button and
    // leaves the number alone.
    EXPECT_NE(b.b->status_line().find("monitor 3"), std::string::npos) << b.b->status_line();

    // The 2 after the fault name picks the second EEPROM.
    EXPECT_TRUE(b.b->script_verb("monitor", "fault wp 2", error));
    EXPECT_TRUE(b.eeprom(1).faults.write_protected);
    EXPECT_TRUE(b.b->script_verb("board", "none", error));
    EXPECT_EQ(b.b->board().kind(), bench::BoardKind::None);
    EXPECT_TRUE(b.b->script_verb("monitor", "explode", error));
    EXPECT_NE(error, "");
    // Empties the message left by "explode", so that the next check sees only what the jig verb
    // reports.
    error.clear();
    EXPECT_TRUE(b.b->script_verb("jig", "start", error));  // the jig on COM1 takes its verbs
    EXPECT_EQ(error, "");

    // The bench is still alive here, so its lines must reach the file as they are logged and not
    // only when it closes.
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("monitor 2 connected: blank EEPROMs"), std::string::npos) << text;
    EXPECT_NE(text.find("monitor 3 connected"), std::string::npos) << text;
    std::remove(log.c_str());
}

TEST(BenchVerbs, MonitorMcuVerbsSetItsCopyFaultsAndCodes) {
    std::string copy = testing::TempDir() + "bench_mcu_copy.hex";
    // The hex text may run together or be split by spaces; the ten bytes put 0x4C at index 8 and
    // leave index 10 blank.
    std::ofstream(copy) << "00FFFFFFFFFFFF00 4c2d";
    BenchStation b;
    // The reference is kept across new_monitor below, which changes the state of this same MCU
    // object.
    bench::Mcu& mcu = b.b->mcu();
    std::string error;
    EXPECT_TRUE(b.b->script_verb("monitor", "mcu load " + copy, error));
    EXPECT_TRUE(b.b->script_verb("monitor", "mcu codes 44A119/44A219", error));
    EXPECT_TRUE(b.b->script_verb("monitor", "mcu fault nackdata:2", error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(mcu.edid_copy()[8], 0x4C);
    EXPECT_EQ(mcu.edid_copy()[10], 0xFF);
    // The two codes end this sequence as three bytes each, 44A119 becoming 44 A1 19. It is
    // searched for anywhere in the reply, so its position does not matter.
    const std::vector<uint8_t> list = {0x00, 0xDD, 0xC0, 0x02, 0x44, 0xA1, 0x19, 0x44, 0xA2, 0x19};
    const std::vector<uint8_t> text = mcu.capabilities();
    EXPECT_NE(std::search(text.begin(), text.end(), list.begin(), list.end()), text.end());
    EXPECT_EQ(mcu.faults.refuse_data.count, 2);
    // The next monitor: a blank copy, the same firmware.
    b.b->new_monitor();
    // The contents belong to the monitor and go with it, while the fault and the product codes
    // outlast the change.
    EXPECT_EQ(mcu.edid_copy()[8], 0xFF);
    EXPECT_EQ(mcu.faults.refuse_data.count, 2);
    const std::vector<uint8_t> after = mcu.capabilities();
    EXPECT_NE(std::search(after.begin(), after.end(), list.begin(), list.end()), after.end());
    EXPECT_NE(b.b->status_line(200).find("| MCU nackdata x2"), std::string::npos) << b.b->status_line(200);
    // A wrong verb must be reported both when it is only checked and when it is really run, so
    // that a script's mistake is found before the run starts.
    for (bool check_only : {true, false}) {
        for (const char* wrong : {"mcu fault melted", "mcu codes 12", "mcu load", "mcu explode x"}) {
            error.clear();
            EXPECT_TRUE(b.b->script_verb("monitor", wrong, error, check_only));
            EXPECT_NE(error, "") << wrong << (check_only ? " (checked before the run)" : "");
        }
    }
    // Checking a script before it runs changes nothing.
    error.clear();
    // Both verbs are valid and would clear the fault and the codes if they ran. The last argument
    // asks only for the check, so the count of 2 below must survive.
    EXPECT_TRUE(b.b->script_verb("monitor", "mcu fault none", error, true));
    EXPECT_TRUE(b.b->script_verb("monitor", "mcu codes none", error, true));
    EXPECT_EQ(error, "");
    EXPECT_EQ(mcu.faults.refuse_data.count, 2);
    std::remove(copy.c_str());
}

// "at EVENT N VERB ...": checked before the run as its verb would be, and nothing is armed by
// the check.
TEST(BenchVerbs, AtLinesAreCheckedLikeTheVerbsTheyArm) {
    struct Case {
        const char* args;
        const char* error;  // part of the message; "" well formed
    } cases[] = {
        {"page 8 monitor fault stuck:5:1", ""},
        {"read 1 monitor load " STATION_SOURCE_DIR "/examples/basic.hex", ""},
        {"read 1 monitor load no-such.bin", "cannot read no-such.bin: no such file"},
        {"mcu-frame 4 monitor mcu fault noreply", ""},
        {"mcu-reply 2 board none", ""},
        {"pqs-frame 1 host silent on", ""},
        {"pulse 1 jig start", ""},
        {"ms 100000000 monitor new", ""},
        {"pages 8 monitor new", "unknown event 'pages'"},
        {"Page 8 monitor new", "unknown event 'Page'"},
        {"page 0 monitor new", "whole number from 1"},
        {"page 8x monitor new", "whole number from 1"},
        {"page -1 monitor new", "whole number from 1"},
        {"ms 100000001 monitor new", "whole number from 1"},
        {"page", "whole number from 1"},
        {"page 8", "monitor, board, jig or host, not ''"},
        {"page 8 wait 10", "monitor, board, jig or host, not 'wait'"},
        {"page 8 at page 1 monitor new", "monitor, board, jig or host, not 'at'"},
        {"page 8 monitor fault bogus", "unknown fault 'bogus'"},
        {"page 8 monitor mcu fault bogus", "unknown MCU fault 'bogus'"},
        {"page 8 monitor eject", "monitor: new | load FILE"},
        {"page 8 board purple", "board: 2bi"},
        {"page 8 jig expect ok 1", "an expectation is a line of its own"},
        {"page 8 host expect frames 1", "an expectation is a line of its own"},
    };
    const std::string log = testing::TempDir() + "bench_at_check.log";
    {
        BenchStation b(station::kStamperBuild, "log=" + log);
        for (const auto& c : cases) {
            std::string error;
            EXPECT_TRUE(b.b->script_verb("at", c.args, error, true)) << c.args;
            if (*c.error) EXPECT_NE(error.find(c.error), std::string::npos) << c.args << ": " << error;
            else EXPECT_EQ(error, "") << c.args;
        }
        // Events after the check run nothing.
        auto& s = *b.s;
        for (int p = 0; p < 80; p += 8) station::send_iic(s, p, 0);
        EXPECT_EQ(b.eeprom(0).pages_written(), 10u);
        EXPECT_EQ(b.eeprom(0).faults.stuck_bit, -1);
    }
    std::ifstream in(log);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("bench: a"), std::string::npos) << all;
    std::remove(log.c_str());
}

// Several verbs armed at once: each runs once, at the station's first access of the bench
// after its moment, in the order they were armed, and the log names the moment.
TEST(BenchVerbs, ArmedVerbsRunOnceEachAtTheirMoment) {
    const std::string log = testing::TempDir() + "bench_at_run.log";
    {
        BenchStation b(station::kStamperBuild, "log=" + log);
        auto& s = *b.s;
        // Each byte equals its address, so the expected content of a cell is its own index.
        for (int i = 0; i < 256; ++i) s.data[i] = int16_t(i);
        std::string error;
        for (const char* args : {"page 2 monitor fault wp", "page 2 monitor fault stuck:0:1", "page 3 monitor new",
                                 "pulse 1 monitor fault none"}) {
            ASSERT_TRUE(b.b->script_verb("at", args, error));
            ASSERT_EQ(error, "") << args;
        }
        station::send_iic(s, 0, 0);
        station::send_iic(s, 8, 0);   // its acknowledge polling is the next access
        station::send_iic(s, 16, 0);  // the third page is lost: write-protected from the second on
        EXPECT_EQ(b.eeprom(0).pages_written(), 2u);
        EXPECT_EQ(b.eeprom(0).writes_lost(), 1u);
        // The second verb armed for page 2 has run as well, so one moment can set off several
        // verbs.
        EXPECT_EQ(b.eeprom(0).faults.stuck_bit, 0);
        // Seven more pages, 24 to 72, are lost to the write protection: with the one before, that
        // makes eight. The count of written pages stays at 2, so the verb waiting for page 3 is
        // still armed.
        for (int p = 24; p < 80; p += 8) station::send_iic(s, p, 0);
        EXPECT_EQ(b.eeprom(0).writes_lost(), 8u) << "a lost page is no page written: page 3 never came";
        // A new monitor would have left 0xFF here. The zero written by the first page also shows
        // that the stuck bit does not alter the stored cell.
        EXPECT_EQ(b.eeprom(0).memory()[0], 0x00);
        // The jig's first pulse clears the faults at the next access of the bench.
        b.b->com1().write_mcr(platform::mcr::DTR);
        b.clock.delay_ms(10);
        b.b->com1().write_mcr(0);
        EXPECT_TRUE(b.eeprom(0).faults.write_protected);
        // The value read is of no interest: reading the line status is simply an access that gives
        // the due verb its chance to run.
        b.b->com1().read_lsr();
        EXPECT_FALSE(b.eeprom(0).faults.any());
        // 50 ms after its line: the next page is lost once more, then pages are written again;
        // page 3 comes now and connects a blank monitor.
        ASSERT_TRUE(b.b->script_verb("at", "ms 50 monitor fault lose:1", error));
        // The time runs from the arming of the line. At 49 ms an access changes nothing; one more
        // millisecond makes the verb due, and the next send runs it.
        b.clock.delay_ms(49);
        b.b->com1().read_lsr();
        EXPECT_EQ(b.eeprom(0).faults.lose_pages, 0);
        b.clock.delay_ms(1);
        station::send_iic(s, 80, 0);
        EXPECT_EQ(b.eeprom(0).writes_lost(), 9u);
        // The fault was good for one page, so sending the same page again succeeds and brings the
        // count from 2 to 3, the moment the oldest waiting verb needs.
        station::send_iic(s, 80, 0);
        EXPECT_EQ(b.eeprom(0).pages_written(), 3u);
        station::send_iic(s, 88, 0);
        EXPECT_EQ(b.eeprom(0).memory()[80], 0xFF) << "monitor new after the third page";
        // This page was stored after the blank monitor was connected, so it is present while the
        // one at 80 is gone.
        EXPECT_EQ(b.eeprom(0).memory()[88], 88);
    }
    std::ifstream in(log);
    std::vector<std::string> moments;
    // Keeps only the lines of armed verbs and cuts off the seven characters "bench: ", so that
    // each entry begins with "at" and the time stamp in front does not matter.
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find("bench: at "); at != std::string::npos) moments.push_back(line.substr(at + 7));
    std::remove(log.c_str());
    // The order is that of running, not of arming: "page 3" was armed third but comes last,
    // because the lost pages held its moment back.
    const std::vector<std::string> want = {"at page 2: monitor fault wp", "at page 2: monitor fault stuck:0:1",
                                           "at pulse 1: monitor fault none", "at ms 50: monitor fault lose:1",
                                           "at page 3: monitor new"};
    EXPECT_EQ(moments, want);
}

// The MCU's replies and the PQS host's frames are moments too.
TEST(BenchVerbs, ArmedAtAnMcuReplyAndAtAPqsFrame) {
    const std::string log = testing::TempDir() + "bench_at_mcu_pqs.log";
    {
        BenchStation b(station::kStamperBuild, "log=" + log);
        auto& s = *b.s;
        linktest::make_edid(s.data, 128, 2);
        // The sixteen start addresses run from 0x40 to 0xB8 in steps of eight.
        for (int k = 0; k < 16; ++k) s.Startaddr[k] = 0x40 + 8 * k;
        s.McuSave_FG = 0xA0;
        std::string error;
        // From the first reply on the MCU confirms nothing: the second chunk is refused.
        ASSERT_TRUE(b.b->script_verb("at", "mcu-reply 1 monitor mcu fault noreply", error));
        EXPECT_EQ(station::SaveEDIDtoMCU(s), -8);
        EXPECT_EQ(b.b->mcu().replies_sent(), 1u);
        // One frame for the first chunk and three for the second make four. The MCU goes on
        // storing what it receives and only withholds its reply, so this counter runs ahead of the
        // replies sent.
        EXPECT_EQ(b.b->mcu().frames_stored(), 4u) << "the second chunk and its two retries";

        // The host goes silent once it has taken the first report, before it answers: the
        // report is not acknowledged, and nothing more is taken. (Unarmed, the host takes the
        // report and the exchange ends with 98.)
        station::Initial_Serial_Port(s, 0);
        station::Initial_Serial_Port(s, 1);
        station::Write_MCR(s, 1, 1);
        s.Use_PQS_Count = 1;
        s.flag_SN = 1;
        s.WhatModel = station::buyer_index(s.build.program, station::Buyer::BRON);
        b.clock.delay_ms(100);
        ASSERT_TRUE(b.b->script_verb("at", "pqs-frame 1 host silent on", error));
        EXPECT_NE(station::PQS_Token_Process(s, 24, "12345678", 2), 98);
        // The verb fires on the frame being taken, so the report that triggered it is still
        // recorded although it gets no answer.
        EXPECT_EQ(b.b->pqs().host().frames().size(), 1u);
        // A second report with another serial number is offered to the silent host, and the count
        // must stay at 1.
        station::PQS_Token_Process(s, 24, "12345679", 2);
        EXPECT_EQ(b.b->pqs().host().frames().size(), 1u);
    }
    std::ifstream in(log);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(log.c_str());
    EXPECT_NE(all.find("bench: at mcu-reply 1: monitor mcu fault noreply"), std::string::npos) << all;
    EXPECT_NE(all.find("bench: at pqs-frame 1: host silent on"), std::string::npos) << all;
}

// Desktop terminals keep F11 (full screen) and often F12 for themselves: Ctrl-T and Ctrl-N do
// the same; the keys a label or the station needs stay the station's.
TEST(BenchKeys, CtrlTAndCtrlNStandForF11AndF12) {
    using platform::key_word_for_char;
    struct Case {
        const char* name;
        // The key as the bench receives it. A control character's code is the letter's place in
        // the alphabet: T is the 20th, 0x14, and N the 14th, 0x0E.
        uint16_t word;
        bool presses, new_monitor;
    } const cases[] = {
        {"F11", platform::keys::F11, true, false},
        {"Ctrl-T", key_word_for_char(0x14), true, false},
        {"F12", platform::keys::F12, false, true},
        {"Ctrl-N", key_word_for_char(0x0E), false, true},
        {"t", key_word_for_char('t'), false, false},
        {"N", key_word_for_char('N'), false, false},
        {"Ctrl-B", key_word_for_char(0x02), false, false},
        {"F10", platform::keys::F10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each key gets a new bench, because a pressed jig button or a blanked EEPROM would
        // otherwise carry over into the next case.
        BenchStation b;
        b.eeprom(0).memory()[3] = 0x12;
        // The result tells whether the bench used the key. It is false for the plain letters,
        // Ctrl-B and F10, and neither the jig nor the EEPROM changes for them.
        EXPECT_EQ(b.b->terminal_key(c.word), c.presses || c.new_monitor);
        EXPECT_EQ(b.b->jig().pressed(), c.presses);
        EXPECT_EQ(b.eeprom(0).memory()[3], c.new_monitor ? 0xFF : 0x12);
    }
    // The status row names both keys.
    BenchStation b;
    EXPECT_NE(b.b->status_line(200).find("jig [F11/^T]"), std::string::npos) << b.b->status_line(200);
    EXPECT_NE(b.b->status_line(200).find("monitor 1 [F12/^N]"), std::string::npos) << b.b->status_line(200);
}

TEST(BenchStatusRow, JigCountsFirstThenBoardAndMonitorWithinTheWidth) {
    BenchStation b;
    auto pulse = [&](uint8_t bit, int n) {
        for (int i = 0; i < n; ++i) {
            b.b->com1().write_mcr(bit);
            b.clock.delay_ms(500);
            b.b->com1().write_mcr(0);
        }
    };
    pulse(platform::mcr::DTR, 123);
    pulse(platform::mcr::RTS, 45);
    b.b->jig().press("start");
    for (int i = 0; i < 20; ++i) b.b->new_monitor();
    const std::string row = b.b->status_line(80);
    EXPECT_LE(row.size(), 80u) << row;
    // Both bench keys within 80 columns, three-digit counts and all; the last pulse no longer
    // fits, and the row ends before it: no later piece stands where an earlier one is missing.
    EXPECT_EQ(row, "jig [F11/^T] pressed  OK 123  NG 45 | board 2bi | monitor 21 [F12/^N]") << row;
    EXPECT_EQ(b.b->status_line(200).rfind(row + " | last pulse NG 500 ms | EEPROM", 0), 0u) << b.b->status_line(200);
    // A narrow terminal keeps the jig; a wide one shows everything.
    EXPECT_EQ(b.b->status_line(52), "jig [F11/^T] pressed  OK 123  NG 45 | board 2bi");
    EXPECT_EQ(b.b->status_line(40), "jig [F11/^T] pressed  OK 123  NG 45");
    EXPECT_NE(b.b->status_line(200).find("| EEPROM A0 healthy, 0 pages"), std::string::npos) << b.b->status_line(200);
    EXPECT_EQ(b.b->status_line(200).find("DDC MCU"), std::string::npos) << "the EEPROM answers the DDC address";
}

// Whatever the width, the row is the whole row cut before a piece: never one that leaves a
// piece out and shows a later one (a later "MCU healthy" without the monitor's key). At 80
// columns both bench keys stay in sight after the jig has been pressed at a cycle's end.
TEST(BenchStatusRow, TheRowIsTheWholeRowCutBeforeAPiece) {
    BenchStation b;
    int monitor = 1;
    for (int step = 0; step < 4; ++step) {
        for (int i = 0; i < (step == 3 ? 900 : 7); ++i) {
            b.b->com1().write_mcr(i % 2 ? platform::mcr::RTS : platform::mcr::DTR);
            b.clock.delay_ms(200);
            b.b->com1().write_mcr(0);
        }
        if (step % 2) b.b->jig().press("reset");
        for (int i = 0; i < step * 4; ++i, ++monitor) b.b->new_monitor();
        const std::string whole = b.b->status_line(1000);
        for (int width = 20; width <= 160; ++width) {
            const std::string row = b.b->status_line(width);
            ASSERT_LE(row.size(), static_cast<size_t>(width));
            ASSERT_EQ(whole.rfind(row, 0), 0u) << width << ": " << row;
            ASSERT_TRUE(row.size() == whole.size() || whole.compare(row.size(), 3, " | ") == 0 || row.empty() ||
                        row.size() == static_cast<size_t>(width))
                << width << ": " << row;
        }
        const std::string row80 = b.b->status_line(80);
        EXPECT_NE(row80.find("[F11/^T]"), std::string::npos) << row80;
        EXPECT_NE(row80.find("monitor " + std::to_string(monitor) + " [F12/^N]"), std::string::npos)
            << row80;
    }
}

// With ddc=mcu the MCU answers the DDC address: the board's piece says so, within 80 columns
// of a running jig.
TEST(BenchStatusRow, SaysWhenTheMcuAnswersTheDdcAddress) {
    platform::VirtualClock clock;
    std::string error;
    auto b = bench::Bench::create("ddc=mcu", clock, error);
    ASSERT_TRUE(b) << error;
    b->com1().write_mcr(platform::mcr::DTR);
    clock.delay_ms(500);
    b->com1().write_mcr(0);
    const std::string row = b->status_line(80);
    EXPECT_NE(row.find("| board 2bi, DDC MCU |"), std::string::npos) << row;
}

}  // namespace
