/*
 * Checks a station's set-up before production and prints one result after another, with a
 * suggested fix for most failures. bring_up_check() builds the simulated bench when asked for,
 * then hands each check either a bench device or the real port it opens. The board, jig and PQS
 * checks each put their one device into a fresh CheckMachine and run the station's own routines on
 * it. Results go through a shared Report, whose all_hold decides the exit code. A failed check
 * does not stop the later ones; only a bench that cannot be set up ends the run early.
 */
#include "builds/bring_up.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/bench.h"
#include "bench/jig.h"
#include "builds/builds.h"
#include "link/pciic.h"
#include "platform/linux/ppdev.h"
#include "platform/linux/tty.h"
#include "platform/sqlite/record_store.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "station/station.h"

namespace station {

namespace {

struct Report {
    std::FILE* out;
    // Starts true and is cleared by fail() alone, so one failure settles the result whatever
    // passes afterwards.
    bool all_hold = true;
    void ok(const std::string& what, const std::string& found) { std::fprintf(out, "ok    %-14s %s\n", what.c_str(), found.c_str()); }
    void fail(const std::string& what, const std::string& found, const std::string& fix) {
        all_hold = false;
        std::fprintf(out, "FAIL  %-14s %s\n", what.c_str(), found.c_str());
        if (!fix.empty()) std::fprintf(out, "      %-14s fix: %s\n", "", fix.c_str());
    }
    void note(const std::string& text) {
        std::fprintf(out, "      %s\n", text.c_str());
        // Flushed because a note asks the operator to act while the check waits; in a buffer, the
        // prompt could appear after the time is up.
        std::fflush(out);
    }
};

// Whole seconds print without a decimal: 2000 gives "2 s", 1500 gives "1.5 s".
std::string seconds(unsigned ms) {
    char t[32];
    if (ms % 1000 == 0) std::snprintf(t, sizeof t, "%u s", ms / 1000);
    else std::snprintf(t, sizeof t, "%.1f s", ms / 1000.0);
    return t;
}

// A station on the check's machine: the real clock, nobody at the keys.
struct CheckMachine {
    platform::RealClock clock;
    platform::NoKeyboard keyboard;
    platform::NoMouse mouse;
    platform::FixedVideoBios video{3};
    platform::IdleParallelPort idle_lpt;
    platform::IdleUart idle1, idle2;
    platform::Machine m;
    // Plugs idle devices in everywhere; a check then replaces just the port it tests. The machine
    // points at these members, so a CheckMachine has to be declared before the Station that uses
    // it, and is then destroyed after it.
    CheckMachine() { m.plug(clock, keyboard, mouse, video, idle_lpt, idle1, idle2); }
};

// Picks the advice by searching the error text, first match wins. The words are matched with their
// case, so rewording the port's error messages silently drops the user to the general advice at
// the end.
std::string parport_fix(const std::string& error) {
    if (error.find("permission") != std::string::npos)
        return "add the station user to group lp (sudo adduser USER lp), then log in again";
    if (error.find("busy") != std::string::npos)
        return "stop the program holding it, or unload the printer driver (sudo modprobe -r lp)";
    if (error.find("no such device") != std::string::npos || error.find("no parallel port") != std::string::npos)
        return "load the drivers (sudo modprobe parport_pc ppdev), check the port is enabled in the BIOS, or "
               "name the port (lpt = \"/dev/parportN\")";
    return "name the interface board's port (lpt = \"/dev/parportN\")";
}

std::string tty_fix(const std::string& error, const char* key) {
    // The first letter is left off so that both "Permission denied" and "permission" match.
    if (error.find("ermission") != std::string::npos)
        return "add the station user to group dialout (sudo adduser USER dialout), then log in again";
    if (error.find("No such file") != std::string::npos)
        return std::string("check the cable or the USB serial adapter, or name the line (") + key + " = \"/dev/ttyS0\")";
    return std::string("name the serial line (") + key + " = \"/dev/ttySN\", or \"none\")";
}

void check_board(Report& r, const Build& build, platform::ParallelPort* port,
                 const std::string& shown) {
    CheckMachine cm;
    cm.m.lpt = port;
    // The board check of the 1.x stations (the EDID 2.0 build's own asks at the keyboard when
    // it fails); it looks at the same lines of the same board.
    Station s(cm.m, build.program == Program::Stamper2 ? kStamperBuild : build);
    // Three outcomes are told apart: 1 is a board with 2Bi replies, 0 a board without them, and
    // every other value counts as no board.
    const int kind = Line_Chk(s);
    // Sets the port's data lines low before the result is reported, whichever way the check went.
    port->write_data(0x00);
    if (kind == 1) r.ok("board", shown + ": present, claimed; the board answers the board check (2Bi replies)");
    else if (kind == 0)
        r.fail("board", shown + ": present, claimed; a board answers without 2Bi replies",
               "set the board's DIP switches for 2Bi communication");
    else
        r.fail("board", shown + ": present, claimed; no board answers (the status lines stay at 0x7F)",
               "connect the interface board's cable to this port and switch the board on");
}

// The jig's loop-back within the wait: the button pressed (by the operator, or the bench's
// at once).
void check_jig(Report& r, const Build& build, platform::Uart& line, const std::string& shown, bench::BenchJig* bench_jig,
               const BringUpWaits& waits, const std::string& modem) {
    CheckMachine cm;
    cm.m.com1 = &line;
    Station s(cm.m, build);
    // Port index 0 is COM1, the jig's line; the PQS check uses index 1 for COM2. The index must
    // match the member of the machine that was replaced above.
    Initial_Serial_Port(s, 0);
    // The jig's relays follow DTR and RTS: both down, as the station keeps them between pulses.
    Write_MCR(s, 0, 0);
    // The bench presses its button by itself before the first probe, so a simulated run needs no
    // operator and prints no prompt.
    if (bench_jig) bench_jig->press("start");
    else r.note("press the jig's start/reset button now (" + seconds(waits.jig_ms) + ")...");
    // Widened to 64 bits before multiplying: 5000 ms is 5'000'000'000 ns, more than 32 bits hold.
    const uint64_t until = cm.clock.now_ns() + uint64_t{waits.jig_ms} * 1'000'000;
    bool answered = false;
    while (!answered && cm.clock.now_ns() < until) {
        // Probed again and again because the loop-back is there only once the button is pressed.
        // The 20 ms pause keeps the loop from spinning and is skipped after an answer. A wait of 0
        // makes no probe and reports a failure.
        answered = Probe_Loopback(s, 0);
        if (!answered) cm.clock.delay_ms(20);
    }
    const std::string found = shown + ": opens" + modem;
    if (answered) r.ok("jig line", found + "; the loop-back answered");
    else
        r.fail("jig line", found + "; the loop-back did not answer: not pressed within " + seconds(waits.jig_ms),
               "press the jig's start/reset button during the check; check the jig's cable on this line and "
               "the jig's power");
}

void check_pqs(Report& r, const Build& build, platform::Uart& line, const std::string& shown, const BringUpWaits& waits) {
    CheckMachine cm;
    cm.m.com2 = &line;
    Station s(cm.m, build);
    Initial_Serial_Port(s, 1);
    const uint64_t until = cm.clock.now_ns() + uint64_t{waits.pqs_ms} * 1'000'000;
    int polls = 0, others = 0;
    uint8_t frame[128];
    while (polls == 0 && cm.clock.now_ns() < until) {
        // A result of 9 is the host's poll (code 09) and ends the loop. A -7 with a zero first
        // byte is passed over as nothing received; the remaining results count as other frames.
        // Those never make the check pass, they only add "(other frames came)" to the failure,
        // which tells a live line with the wrong traffic from a dead one.
        const int got = RecvFromPQS(s, s.MY_ID, frame);
        if (got == 9) ++polls;
        else if (got != -7 || frame[0] != 0) ++others;
    }
    if (polls)
        r.ok("PQS line", shown + ": opens; the host polls station " + std::to_string(s.MY_ID));
    else
        r.fail("PQS line",
               shown + ": opens; no poll for station " + std::to_string(s.MY_ID) +  " within " +
                   seconds(waits.pqs_ms) + (others ? " (other frames came)" : ""),
               "check the cable to the PQS host and that the host polls this station; com2 = \"none\" for a "
               "station without the PQS link");
}

void check_line(Report& r, const Build& build, const char* what, const char* key, const std::string& path,
                platform::Uart* bench_line, bench::BenchJig* bench_jig, const BringUpWaits& waits, bool is_jig) {
    // A bench line takes precedence over the path, so "none" matters only when no bench line was
    // passed in.
    if (!bench_line && path == "none") {
        r.ok(what, "none: not connected, as configured");
        return;
    }
    if (bench_line) {
        if (is_jig) check_jig(r, build, *bench_line, "the bench's jig", bench_jig, waits, "");
        else check_pqs(r, build, *bench_line, "the bench's PQS host", waits);
        return;
    }
    std::string error;
    std::unique_ptr<platform::TtyUart> tty = platform::TtyUart::open(path, error);
    if (!tty) {
        r.fail(what, path + ": " + error, tty_fix(error, key));
        return;
    }
    std::string modem = tty->has_modem_control() ? ", DTR and RTS driven" : ", no modem-control outputs";
    tty->take_notice();
    if (is_jig) {
        // This failure does not return: the loop-back is still tried, so the report can show "jig
        // outputs" failed and "jig line" ok. The whole check fails all the same.
        if (!tty->has_modem_control())
            r.fail("jig outputs", path + ": DTR and RTS cannot be driven: the jig would see no OK or NG pulse",
                   "use a serial port or adapter with modem-control lines (not a 3-wire adapter)");
        check_jig(r, build, *tty, path, nullptr, waits, modem);
    } else {
        // As the station reads the PQS line: a frame's bytes are all kept while it listens.
        tty->keep_bytes_while_watched(50'000'000);
        check_pqs(r, build, *tty, path, waits);
    }
}

// Finds out whether the station could keep its record, without creating an absent file: an
// existing one is read and tested for write access, an absent one is judged by its folder.
void check_record(Report& r, const std::string& path) {
    if (path == "off") {
        r.ok("record", "off: no production record is kept");
        return;
    }
    namespace fs = std::filesystem;
    // With an error_code, exists() reports trouble through its result instead of throwing out of
    // the check.
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::vector<platform::StoredCycle> rows;
        std::string error;
        // Reading the rows comes first, so a file that is no station record is refused even when
        // it is writable.
        if (!platform::read_record(path, rows, error)) {
            r.fail("record", error, "move the file away, or choose another (record = \"/var/lib/edid-station/station.db\")");
            return;
        }
        if (::access(path.c_str(), W_OK) != 0) {
            r.fail("record", path + ": a station record, but not writable (" + std::strerror(errno) + ")",
                   "give the station user write access to the file and its folder");
            return;
        }
        // A file of an earlier layout reads as well; the store upgrades it when the station opens it.
        r.ok("record", path + ": writable, a station's record with " + std::to_string(rows.size()) +
                           (rows.size() == 1 ? " cycle" : " cycles") + " (rows kept in layout " +
                           std::to_string(platform::kRecordSchemaVersion) + ")");
        return;
    }
    // A bare name such as "station.db" has an empty parent path, which access() would reject; "."
    // stands for the current folder.
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty()) dir = ".";
    // Making a file in a folder takes both write and search permission on it, hence the two flags.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        r.fail("record", path + ": absent, and its folder " + dir.string() + " cannot be written (" +
                             std::strerror(errno) + ")",
               "make the folder and give the station user write access (sudo install -d -o USER " + dir.string() +
                   ")");
        return;
    }
    r.ok("record", path + ": absent; the first cycle makes it (the folder is writable)");
}

void check_files(Report& r, const Build& build, const Configuration& c, const ModelFile& models, const PlatformOptions& o) {
    std::string files;
    for (const std::string& f : c.files) files += (files.empty() ? "" : ", ") + f;
    r.ok("configuration", files.empty() ? "no file" : files);
    if (!models.table) {
        const ModelTable t = builtin_model_table(build.program == Program::Stamper2);
        r.ok("models", "the built-in table (" + std::to_string(t.entries.size()) + " models)");
        return;
    }
    // Entries beyond the built-in count are the added ones: 43 entries with a builtin_count of 40
    // give 3 added. Replacements are counted by their flag. The table must hold at least
    // builtin_count entries, or this unsigned subtraction wraps.
    size_t added = models.table->entries.size() - models.table->builtin_count, replaced = 0;
    for (const ModelEntry& e : models.table->entries) replaced += e.replaced ? 1 : 0;
    r.ok("models", o.models + ": " + std::to_string(added) + " added, " + std::to_string(replaced) +
                       " replaced (sha256 " + models.sha256.substr(0, 12) + ")");
}

void check_adapter(Report& r, const Build& build, const PlatformOptions& o, platform::I2cAdapterCalls* bench_calls) {
    // An empty bus name alone does not skip the check: a bench that supplies adapter calls is
    // still probed.
    if (o.bus.empty() && !bench_calls) {
        r.ok("I2C adapter", "not used: the interface board drives the monitor's bus");
        return;
    }
    std::string error;
    AdapterSystem sys;
    sys.any_adapter = o.any_adapter;  // as the start-up takes it
    std::unique_ptr<platform::I2cAdapter> a = open_bus_adapter(o.bus, build, bench_calls, error, sys);
    if (!a) {
        // The general advice. A permission error replaces it, while a missing device or module
        // puts the modprobe hint in front of it.
        std::string fix = "name the monitor's connector (bus = \"/sys/class/drm/cardN-CONNECTOR\")";
        if (error.find("ermission") != std::string::npos)
            fix = "add the station user to group i2c (sudo adduser USER i2c), then log in again";
        else if (error.find("No such") != std::string::npos || error.find("i2c-dev") != std::string::npos)
            fix = "load the i2c-dev module (sudo modprobe i2c-dev; add it to /etc/modules) or " + fix;
        r.fail("I2C adapter", error, fix);
        return;
    }
    // A read of one byte, never a write: the EEPROM's address counter is all it moves.
    const uint16_t eeprom = build.program == Program::Stamper2 ? 0x51 : 0x50;
    uint8_t b = 0;
    // The address is the 7-bit form: 0x50 goes out as 0xA0 for a write and 0xA1 for a read, and
    // 0x51 is the 0xA2 device of EDID 2.0. The message points at b, which must live until
    // transfer() returns.
    platform::I2cMessage probe{eeprom, true, &b, 1};
    char at[8];
    std::snprintf(at, sizeof at, "0x%02X", eeprom);
    if (a->transfer(&probe, 1) != 0)
        r.fail("I2C adapter", a->shown() + ": plain I2C; no EEPROM answers at " + at + " (" + a->last_error() + ")",
               "connect a monitor (switched on) to this connector, or name the connector it is on");
    else
        r.ok("I2C adapter", a->shown() + ": plain I2C; an EEPROM answers at " + at);
}

}  // namespace

int bring_up_check(const Build& build, const PlatformOptions& o, const Configuration& c, const ModelFile& models,
                   std::FILE* out, const BringUpWaits& waits) {
    Report r{out};
    check_files(r, build, c, models, o);
    // Declared before the bench, which is created on this clock, so that the bench is destroyed
    // first.
    platform::RealClock clock;
    std::unique_ptr<bench::Bench> bench;
    if (o.sim) {
        std::string error, settings = o.sim_settings;
        bench::Preload preload;
        // Takes load=, date= and readback= out of the settings, so that Bench::create() sees only
        // its own. The preload is parsed for errors, but the check loads no data file.
        if (!take_sim_preload(settings, preload, error, static_cast<size_t>(build.data_file_name_max))) {
            r.fail("bench", "--sim: " + error, "correct the --sim settings (--help lists them)");
            return 1;
        }
        bench::BenchSetup setup;
        setup.edid2_monitor = build.program == Program::Stamper2;
        bench = bench::Bench::create(settings, clock, error, setup);
        if (!bench) {
            r.fail("bench", "--sim: " + error, "correct the --sim settings (--help lists them)");
            return 1;
        }
    }
    // Tested before the bench: with a bus named, the board is not examined even in a simulated
    // run.
    if (!o.bus.empty()) {
        r.ok("board", "not used: --bus writes through the PC's I2C adapter");
    } else if (bench) {
        check_board(r, build, &bench->lpt(), "the bench's board");
    } else {
        std::string error;
        std::unique_ptr<platform::PpdevPort> lpt = platform::PpdevPort::open(o.lpt, error);
        if (lpt) check_board(r, build, lpt.get(), o.lpt);
        else r.fail("board", error, parport_fix(error));
    }
    // A line named explicitly wins over the bench. With --sim and a given com1, the real port is
    // opened, or reported as not connected when it is "none", while COM2 can still be the bench's.
    const bool com1_bench = bench && !o.com1_given, com2_bench = bench && !o.com2_given;
    check_line(r, build, "jig line", "com1", o.com1, com1_bench ? &bench->com1() : nullptr,
               com1_bench ? &bench->jig() : nullptr, waits, true);
    if (!build.has_pqs_link)
        r.ok("PQS line", "not used: this program has no PQS link");
    else
        check_line(r, build, "PQS line", "com2", o.com2, com2_bench ? &bench->com2() : nullptr, nullptr, waits, false);
    // Without a bench the calls are null, and the adapter is then looked at only when a bus is
    // named.
    check_adapter(r, build, o, bench ? bench->adapter_calls() : nullptr);
    check_record(r, o.record);
    // Comes after the last check, since the checks above borrow the bench's ports, jig and adapter
    // calls.
    if (bench) bench->finish();
    std::fprintf(out, r.all_hold ? "all checks hold\n" : "some checks failed (see the fixes above)\n");
    return r.all_hold ? 0 : 1;
}

}  // namespace station
