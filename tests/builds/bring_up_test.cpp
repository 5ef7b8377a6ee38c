// The bring-up check: what it finds on the bench (and each bench fault it is shown), and on
// real serial lines (ptys) with a jig that loops back, pqs-host polling, or nobody there.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "builds/bring_up.h"
#include "builds/builds.h"
#include "pqs/pqs_host_process.h"
#include "pqs/pty.h"
#include "support/test_machine.h"

using station_test::Pty;
using testing_support::program_path;
using testing_support::run_command;

namespace {

// The check's line for one item ("ok    board  ..."), with its fix line when it has one.
std::string line_of(const std::string& out, const std::string& item) {
    // The output is read line by line: the first line that names the item is kept, the one line
    // after it is looked at for a fix, and the loop ends. An item that the output lacks gives an
    // empty string, which matches no expected line.
    std::istringstream in(out);
    std::string l, found;
    while (std::getline(in, l)) {
        // This test stands before the match below, so it runs on the line after the item's. It
        // leaves the loop with or without a fix there, and so a later item's fix is not credited
        // to this one. What stands before "fix: " is cut off, so the indentation plays no part.
        if (!found.empty()) {
            if (l.find("fix: ") != std::string::npos) found += "\n" + l.substr(l.find("fix: "));
            break;
        }
        // The verdict is padded to six columns, so the item's name starts at index 6. The size
        // test keeps compare() from throwing on a shorter line, and the space after the name stops
        // it matching a longer word that begins the same way.
        if (l.size() > 6 && l.compare(6, item.size() + 1, item + " ") == 0) found = l;
    }
    return found;
}

TEST(BringUpCheck, OnTheBenchEachDeviceIsFoundAndEachFaultNamedWithItsFix) {
    testing_support::ScratchDir d("check");
    // A station's record of an earlier layout (three cycles) and a file that is no record.
    std::filesystem::copy_file(std::string(STATION_SOURCE_DIR) + "/tests/fixtures/record/layout1.db", d.file("old.db"));
    d.file("other.db", "not a database\n");
    struct Case {
        const char* prog;
        // Joined straight onto --sim, so it is empty or begins with "=": "=board=none" becomes
        // --sim=board=none.
        std::string settings;
        // A path, or "off". The first case names r.db and a later one still expects it absent, so
        // the check must not create the record it looks at.
        std::string record;
        // The exit status of the whole check, not of the one item: a case with 0 also needs the
        // items it does not name to pass.
        int status;
        const char* item;
        std::string line;  // the item's line (and fix), from its verdict on
    } const cases[] = {
        {"stamper", "", d.file("r.db"), 0, "board",
         "ok    board          the bench's board: present, claimed; the board answers the board check (2Bi replies)"},
        {"stamper", "", "off", 0, "jig line", "ok    jig line       the bench's jig: opens; the loop-back answered"},
        {"stamper", "", "off", 0, "PQS line", "ok    PQS line       the bench's PQS host: opens; the host polls station 24"},
        {"stamper", "", d.file("r.db"), 0, "record",
         "ok    record         " + d.file("r.db") + ": absent; the first cycle makes it (the folder is writable)"},
        {"stamper", "=board=none", "off", 1, "board",
         "FAIL  board          the bench's board: present, claimed; no board answers (the status lines stay at 0x7F)\n"
         "fix: connect the interface board's cable to this port and switch the board on"},
        {"stamper", "=board=noscl", "off", 1, "board",
         "FAIL  board          the bench's board: present, claimed; a board answers without 2Bi replies\n"
         "fix: set the board's DIP switches for 2Bi communication"},
        {"stamper", "=bus=i2c", "off", 0, "I2C adapter", "ok    I2C adapter    of the bench: plain I2C; an EEPROM answers at 0x50"},
        {"stamper2", "=bus=i2c", "off", 0, "I2C adapter", "ok    I2C adapter    of the bench: plain I2C; an EEPROM answers at 0x51"},
        {"stamper", "=bus=i2c,fault=absent", "off", 1, "I2C adapter",
         "FAIL  I2C adapter    of the bench: plain I2C; no EEPROM answers at 0x50 (no acknowledge (no monitor, or its "
         "EEPROM busy or absent) (No such device or address))\nfix: connect a monitor (switched on) to this connector, or name the connector it is on"},
        {"stamper", "", d.file("old.db"), 0, "record",
         "ok    record         " + d.file("old.db") + ": writable, a station's record with 3 cycles (rows kept in layout 2)"},
        {"stamper", "", d.file("other.db"), 1, "record",
         "FAIL  record         " + d.file("other.db") + ": file is not a database\nfix: move the file away, or choose "
         "another (record = \"/var/lib/edid-station/station.db\")"},
        {"qcstamp", "", "off", 0, "PQS line", "ok    PQS line       not used: this program has no PQS link"},
        {"stamper", "", d.file("none/r.db"), 1, "record",
         "FAIL  record         " + d.file("none/r.db") + ": absent, and its folder " + d.file("none") +
             " cannot be written (No such file or directory)\nfix: make the folder and give the station user write "
             "access (sudo install -d -o USER " + d.file("none") + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prog) + " --sim" + c.settings + " " + c.item);
        std::string out;
        const int status = run_command("cd " + d.dir.string() + " && " + program_path(c.prog) + " --sim" + c.settings +
                                           " --record " + c.record + " --check 2>&1",
                                       out);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_EQ(line_of(out, c.item), c.line) << out;
        // The last line of the output. The search starts at size - 2 to step over the final
        // newline: in "a\nb\n" it finds index 1, and the text from index 2 is "b\n". With no
        // earlier newline, npos + 1 wraps to 0 and the whole output is compared, so empty output
        // fails the comparison instead of throwing.
        EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1),
                  c.status == 0 ? "all checks hold\n" : "some checks failed (see the fixes above)\n");
    }
}

// A jig on a pty: every byte the station sends comes back (its button held down).
class LoopBackJig {
public:
    // The thread starts in the body, once fd_ and stop_ hold their values. It uses this object
    // through the captured pointer, so the object has to stay where it is until the destructor has
    // joined the thread.
    explicit LoopBackJig(int master) : fd_(master) {
        t_ = std::thread([this] {
            char b[64];
            while (!stop_) {
                // The 20 ms limit lets the loop look at stop_ again when no byte comes; a blocking
                // read here could hold up the join in the destructor for good.
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                const ssize_t n = read(fd_, b, sizeof b);
                if (n > 0) (void)!write(fd_, b, size_t(n));
            }
        });
    }
    // The flag goes first, then the join: the other order would wait for a loop that nobody has
    // told to end, and without a join std::thread's destructor would terminate the test program.
    ~LoopBackJig() {
        stop_ = true;
        t_.join();
    }

private:
    // Borrowed from the Pty and not closed here, so the Pty has to outlive the jig.
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread t_;
};

TEST(BringUpCheck, OnPtysTheJigsLoopBackAndTheHostsPollAreFound) {
    // Declared before the jig, the relay and the host process, so these are destroyed first, while
    // the descriptors and paths they were given still exist.
    Pty jig, station_end, host_end;
    ASSERT_TRUE(jig.ok() && station_end.ok() && host_end.ok());
    LoopBackJig loop(jig.master);
    // The relay joins the two masters, so the station on one slave and the host on the other talk
    // as if over one cable.
    station_test::Relay cable(station_end.master, host_end.master);
    station_test::PqsHostProcess host(host_end.slave_path);
    // The check starts after the host has reported that it is polling, so a slow start of the host
    // process cannot be taken for a silent line.
    ASSERT_TRUE(host.wait_for("polling station 24")) << host.output();
    std::string out;
    const int status = run_command(program_path("stamper") + " --sim --com1 " + jig.slave_path + " --com2 " +
                                       station_end.slave_path + " --record off --check 2>&1",
                                   out);
    EXPECT_EQ(line_of(out, "jig line"),
              "ok    jig line       " + jig.slave_path + ": opens, no modem-control outputs; the loop-back answered")
        << out;
    EXPECT_EQ(line_of(out, "PQS line"), "ok    PQS line       " + station_end.slave_path + ": opens; the host polls station 24")
        << out;
    // A pty has no DTR and RTS: on a real line the jig would never see its OK pulse.
    EXPECT_EQ(line_of(out, "jig outputs"),
              "FAIL  jig outputs    " + jig.slave_path +
                  ": DTR and RTS cannot be driven: the jig would see no OK or NG pulse\nfix: use a serial port or "
                  "adapter with modem-control lines (not a 3-wire adapter)")
        << out;
    // The loop-back and the poll both pass, but the failed jig outputs are enough to make the
    // whole check fail.
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("press the jig's start/reset button now (10 s)..."), std::string::npos) << out;
}

TEST(BringUpCheck, OnPtysWithNobodyThereTheJigIsNotPressedAndNoPollComes) {
    Pty jig, pqs;
    ASSERT_TRUE(jig.ok() && pqs.ok());
    station::PlatformOptions o;
    o.com1 = jig.slave_path;
    o.com2 = pqs.slave_path;
    o.lpt = "/nonexistent/parport";
    o.record = "off";
    station::Configuration c;
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(out);
    // Called directly and not through the program so that the waits can be given: 300 ms for the
    // button and for the poll, which the messages below show as 0.3 s. The program itself waits 10
    // s for the button.
    const int status = station::bring_up_check(station::kStamperBuild, o, c, station::ModelFile{}, out, {300, 300});
    // The stream was just written to; C requires a repositioning before it is read, and the
    // reading has to start at the beginning anyway.
    std::rewind(out);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
    std::fclose(out);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(line_of(text, "board"),
              "FAIL  board          /nonexistent/parport: cannot open: no such device\nfix: load the drivers (sudo "
              "modprobe parport_pc ppdev), check the port is enabled in the BIOS, or name the port (lpt = "
              "\"/dev/parportN\")")
        << text;
    EXPECT_EQ(line_of(text, "jig line"),
              "FAIL  jig line       " + jig.slave_path +
                  ": opens, no modem-control outputs; the loop-back did not answer: not pressed within 0.3 s\nfix: "
                  "press the jig's start/reset button during the check; check the jig's cable on this line and the "
                  "jig's power")
        << text;
    EXPECT_EQ(line_of(text, "PQS line"),
              "FAIL  PQS line       " + pqs.slave_path +
                  ": opens; no poll for station 24 within 0.3 s\nfix: check the cable to the PQS host and that the "
                  "host polls this station; com2 = \"none\" for a station without the PQS link")
        << text;
    EXPECT_EQ(line_of(text, "record"), "ok    record         off: no production record is kept");
}

}  // namespace
