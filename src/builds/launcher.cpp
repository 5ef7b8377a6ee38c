// The common entry of the four programs: the platform options, then the machine is put
// together (terminal or script front end; hardware or the bench), then the program runs.
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/preload.h"
#include "builds/bring_up.h"
#include "builds/builds.h"
#include "builds/config_file.h"
#include "builds/model_file.h"
#include "builds/launcher_options.h"
#include "data/loaddata.h"
#include "platform/headless/script.h"
#include "platform/linux/ppdev.h"
#include "platform/linux/video_card.h"
#include "platform/printable.h"
#include "platform/linux/tty.h"
#include "platform/sqlite/record_store.h"
#include "platform/terminal/terminal.h"
#include "platform/version.h"
#include "station/station.h"

namespace station {

namespace {

const char kPlatformHelp[] =
    "Platform options (anywhere on the line; every word after -- is a station option):\n"
    "  --sim[=SETTINGS]  run against the built-in bench instead of hardware (settings below)\n"
    "  --lpt DEV         parallel port of the interface board (default /dev/parport0)\n"
    "  --com1 DEV        serial line of the test jig (default /dev/ttyS0; none: not connected)\n"
    "  --com2 DEV        serial line of the PQS host (default /dev/ttyS1; none: not connected)\n"
    "                    (with --sim, --com1 or --com2 puts that real line in place of the bench's)\n"
    "  --ddc PATH        EDID source of the video card: a DRM connector (/sys/class/drm/card0-VGA-1)\n"
    "                    or an i2c-dev node (/dev/i2c-N); default the first connected connector,\n"
    "                    with --sim the bench's video card\n"
    "  --script FILE     headless run driven by a script (- for standard input), on the virtual clock\n"
    "  --trace FILE      record the bus lines as a VCD file (with --sim)\n"
    "  --record FILE     keep every cycle in this database (default station.db; off: none)\n"
    "  --station NAME    the station's name in the record (default: the host name)\n"
    "  --junit FILE      with --script: write the script's checks as a JUnit XML report\n"
    "  --bus PATH        write and verify through an I2C adapter of the PC instead of the\n"
    "                    interface board: a display connector (/sys/class/drm/cardN-CONNECTOR,\n"
    "                    its ddc link) or /dev/i2c-N; EEPROM-only models; with --sim: bus=i2c\n"
    "  --config FILE     read this configuration file (default /etc/edid-station/station.conf,\n"
    "                    then ~/.config/edid-station/station.conf); the command line wins over it\n"
    "  --models FILE     add models to the built-in model table, or replace its entries\n"
    "  --show-config     print each setting in force and where it came from, and end\n"
    "  --list-models     print the model table in force and where each entry came from, and end\n"
    "  --check           open each configured device (the bench's with --sim), say what was found\n"
    "                    and how to mend what does not hold, and end (0: every check holds)\n"
    "  --any-adapter     with --bus /dev/i2c-N: take an adapter that is no display connector's\n"
    "                    DDC lines (the operator knows it is the monitor's bus)\n"
    "  --help, -h        this text\n"
    "  --version         the release and the build\n"
    "Each option that takes a value is given once.\n";

const char kExitHelp[] =
    "Exit status: 1 after an interactive run (and after the usage text, a refused option or start);\n"
    "with --script 0 when every line ran and every check held, 2 when a check failed or the script\n"
    "cannot run (or the program ended before its last line).\n";

// The record store, opened at its first use.
class OpenedOnFirstUse final : public platform::CycleSink {
public:
    OpenedOnFirstUse(std::string path, std::function<void(const platform::RecordStore&)> tell)
        : path_(std::move(path)), tell_(std::move(tell)) {}
    platform::RecordStore& store() {
        if (!store_) {
            // The end of the run reads errno for a lost standard output; opening a database
            // looks for files that are not there.
            const int saved = errno;
            store_ = platform::RecordStore::open(path_);
            errno = saved;
            if (!store_->trouble().empty()) tell_(*store_);
        }
        return *store_;
    }
    void cycle_started(const platform::CycleStart& c) override { store().cycle_started(c); }
    void label(const std::string& text) override { store().label(text); }
    void written(const platform::CycleWritten& w) override { store().written(w); }
    void read_back(const std::string& edid_hex) override { store().read_back(edid_hex); }
    bool verdict(const platform::CycleEnd& e) override { return store().verdict(e); }
    std::string trouble() const override { return store_ ? store_->trouble() : std::string(); }
    std::string where() const override { return store_ ? store_->where() : path_; }
    std::string take_notice() override { return store_ ? store_->take_notice() : std::string(); }
    std::vector<std::string> finish() override { return store_ ? store_->finish() : std::vector<std::string>(); }

private:
    std::string path_;
    std::function<void(const platform::RecordStore&)> tell_;
    std::unique_ptr<platform::RecordStore> store_;
};

// Thrown from the keyboard once the bench's preload has been refused.
struct PreloadRefused {};

// Longest pause between two looks at the PQS line while an exchange runs (they come about
// every millisecond); a longer one means the station was not listening.
constexpr uint64_t kFrameLineWatchNs = 50'000'000;

// A serial line on a tty ("none": a line with nothing connected). A line that cannot be
// opened ends the start-up with a message, before the terminal is taken over; a line without
// modem-control outputs is told once here, and a later loss of them once at the end.
bool open_serial_line(platform::Machine& m, const char* prog, const char* option, const std::string& path,
                      platform::Uart*& into) {
    if (path == "none") {
        into = m.make<platform::IdleUart>();
        return true;
    }
    std::string error;
    std::unique_ptr<platform::TtyUart> tty = platform::TtyUart::open(path, error);
    if (!tty) {
        std::fprintf(stderr, "%s: %s %s: %s (choose the line with %s DEV, or run against the bench with --sim)\n",
                     prog, option, path.c_str(), error.c_str(), option);
        return false;
    }
    if (std::strcmp(option, "--com2") == 0) tty->carries("RTS is not raised around the frames to the PQS host");
    if (std::string notice = tty->take_notice(); !notice.empty()) std::fprintf(stderr, "%s: %s\n", prog, notice.c_str());
    std::string name = prog;
    tty->on_notice = [&m, name](const std::string& text) { m.console(name + ": " + text + "\n"); };
    // The PQS line carries frames: the bytes of one are all kept while the station reads.
    if (std::strcmp(option, "--com2") == 0) tty->keep_bytes_while_watched(kFrameLineWatchNs);
    into = tty.get();
    m.owned.push_back(std::shared_ptr<platform::TtyUart>(std::move(tty)));
    return true;
}

// The script's checks as a JUnit report; a file that cannot be written is told on stderr.
// False when the report could not be written (told on standard error).
bool write_junit(const platform::ScriptRunner& script, const char* prog, const PlatformOptions& o, std::time_t started,
                 double wall_seconds, double program_seconds) {
    // ISO 8601 with the zone's offset, so that a report read elsewhere places the run.
    char stamp[40] = "1970-01-01T00:00:00+00:00";
    std::tm t{};
    if (localtime_r(&started, &t)) {
        char zone[8] = "+0000";
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &t);
        std::strftime(zone, sizeof zone, "%z", &t);
        const size_t n = std::strlen(stamp);
        std::snprintf(stamp + n, sizeof stamp - n, "%.3s:%.2s", zone, zone + 3);
    }
    const std::string name = o.script == "-" ? "stdin" : o.script.substr(o.script.find_last_of('/') + 1);
    const std::string xml = platform::junit_report(script, prog, name, stamp, wall_seconds, program_seconds);
    std::FILE* f = std::fopen(o.junit.c_str(), "w");
    const bool written = f && std::fwrite(xml.data(), 1, xml.size(), f) == xml.size();
    const int saved = errno;
    const bool closed = f && std::fclose(f) == 0;
    if (!written || !closed)
        std::fprintf(stderr, "%s: --junit %s: %s\n", prog, o.junit.c_str(), std::strerror(f && written ? errno : saved));
    return written && closed;
}

// The report of a script that never ran (it cannot be read, or a line is wrong): its error and
// every check skipped. A report that cannot be written is told too; the status stays 2.
void write_junit_unrun(const platform::ScriptRunner& script, const char* prog, const PlatformOptions& o) {
    if (!o.junit.empty()) write_junit(script, prog, o, std::time(nullptr), script.wall_ns() / 1e9, 0.0);
}

}  // namespace

int program_main(const Build& build, int argc, char** argv) {
    PlatformOptions o;
    if (parse_platform(argc, argv, o, build.name) < 0) return 1;
    if (o.version) {
        std::fputs(platform::version_text(build.name, release_number(build)).c_str(), stdout);
        return 0;
    }
    if (o.help) {
        std::printf("Usage: %s [platform options] [station options]\n\n%s\n%s\n--sim settings (joined by commas):\n%s\n%s",
                    build.name, build.options_help, kPlatformHelp, bench::settings_help(), kExitHelp);
        return 0;
    }
    // The configuration file fills in what the command line did not give; the model file
    // is read and checked before anything is opened.
    Configuration config;
    ModelFile models;
    {
        std::string error;
        if (!apply_configuration(o, default_config_files(), config, error)) {
            std::fprintf(stderr, "%s: configuration: %s\n", build.name, error.c_str());
            return 1;
        }
        if (!o.models.empty() && !load_model_file(o.models, build.program == Program::Stamper2, models, error)) {
            std::fprintf(stderr, "%s: model file: %s\n", build.name, error.c_str());
            return 1;
        }
    }
    if (o.show_config) {
        std::string text = show_configuration(config);
        if (!models.sha256.empty()) text += "model file sha256 " + models.sha256 + "\n";
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (o.list_models) {
        const bool edid2 = build.program == Program::Stamper2;
        std::fputs(list_models(models.table ? *models.table : builtin_model_table(edid2)).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (o.check) return bring_up_check(build, o, config, models, stdout);
    const std::vector<const char*>& args = o.station_args;
    const int nargs = static_cast<int>(args.size());

    if (!o.junit.empty() && !o.has_script) {
        std::fprintf(stderr, "%s: --junit reports the checks of a script; use it with --script\n", build.name);
        return 1;
    }
    if (!o.trace.empty() && !o.sim) {
        std::fprintf(stderr, "%s: --trace records the bench's bus lines; use it with --sim\n", build.name);
        return 1;
    }
    // The real port is claimed before anything else, so that a missing or busy port is
    // reported on a plain console. A run without station arguments only prints its usage.
    std::unique_ptr<platform::PpdevPort> lpt;
    if (!o.bus.empty() && o.sim) {
        std::fprintf(stderr, "%s: --bus names a real adapter; the bench offers its own with --sim=bus=i2c\n",
                     build.name);
        return 1;
    }
    if (!o.sim && !args.empty() && o.bus.empty()) {
        std::string error;
        lpt = platform::PpdevPort::open(o.lpt, error);
        if (!lpt) {
            std::fprintf(stderr,
                         "%s: interface board port %s\n"
                         "  (choose the port with --lpt /dev/parportN, or run against the built-in bench with --sim)\n",
                         build.name, error.c_str());
            return 1;
        }
    }

    platform::Machine m;
    platform::install_exit_signals();

    // Scripts run on the virtual clock, unless a real line joins the bench: its far end keeps
    // real time. The bench is made before the front end so that wrong bench settings are
    // reported on a plain console too.
    const bool real_line_on_bench = o.sim && (o.com1_given || o.com2_given);
    // A script run's clock starts at the real date and time (as an interactive run's does),
    // unless --sim=clock= fixes it.
    if (o.has_script && !real_line_on_bench) m.clock = m.make<platform::VirtualClock>(std::time(nullptr), true);
    else m.clock = m.make<platform::RealClock>();
    std::unique_ptr<bench::Bench> bench;
    bench::Preload preload;
    if (o.sim) {
        std::string error;
        if (!take_sim_preload(o.sim_settings, preload, error, static_cast<size_t>(build.data_file_name_max)) ||
            !check_preload_files(preload, build.program == Program::Stamper2, error)) {
            std::fprintf(stderr, "%s: --sim: %s\n", build.name, error.c_str());
            return 1;
        }
        bench::BenchSetup setup;
        setup.edid2_monitor = build.program == Program::Stamper2;
        setup.trace = o.trace;
        bench = bench::Bench::create(o.sim_settings, *m.clock, error, setup);
        if (!bench) {
            std::fprintf(stderr, "%s: --sim: %s\n", build.name, error.c_str());
            return 1;
        }
    }

    // The I2C adapter in place of the board: checked here, before the screen is taken over.
    std::unique_ptr<platform::I2cAdapter> adapter;
    platform::I2cAdapterCalls* bench_calls = bench ? bench->adapter_calls() : nullptr;
    if (!args.empty() && (!o.bus.empty() || bench_calls)) {
        std::string error;
        AdapterSystem sys;
        sys.any_adapter = o.any_adapter;
        adapter = open_bus_adapter(o.bus, build, bench_calls, error, sys);
        if (!adapter) {
            std::fprintf(stderr,
                         "%s: I2C adapter: %s\n"
                         "  (name the monitor's connector with --bus /sys/class/drm/cardN-CONNECTOR, or use the\n"
                         "  interface board without --bus)\n",
                         build.name, error.c_str());
            return 1;
        }
        m.i2c = adapter.get();
    }

    // The video card's EDID source: with --sim the bench's card unless --ddc names a real one.
    // A source that cannot serve is told here, before the screen is taken over, when the
    // video-card mode will use it or it was asked for by name.
    platform::DdcSource* ddc = nullptr;
    if (bench && o.ddc.empty()) {
        ddc = &bench->video_card();
    } else {
        platform::DdcChoice choice = o.ddc.empty() ? platform::default_ddc_source() : platform::open_ddc_source(o.ddc);
        const bool video_mode = option_letter(nargs, args.data(), 0) == 'V';
        if (!choice.note.empty() && (video_mode || !o.ddc.empty()))
            std::fprintf(stderr,
                         "%s: video card: %s; the video-card read finds no monitor\n"
                         "  (choose the source with --ddc /sys/class/drm/cardN-CONNECTOR or --ddc /dev/i2c-N)\n",
                         build.name, choice.note.c_str());
        ddc = choice.source.get();
        m.owned.push_back(std::shared_ptr<platform::DdcSource>(std::move(choice.source)));
    }

    std::unique_ptr<platform::ScriptRunner> script;
    std::unique_ptr<platform::Terminal> terminal;
    platform::HeadlessFrontEnd headless;
    if (o.has_script) {
        std::vector<std::string> lines;
        std::string error;
        if (!platform::ScriptRunner::load(o.script, lines, error)) {
            std::fprintf(stderr, "%s: %s\n", build.name, error.c_str());
            platform::ScriptRunner unread(m, {});
            unread.script_refused(error);
            write_junit_unrun(unread, build.name, o);
            return 2;  // as every fault of a script
        }
        script = std::make_unique<platform::ScriptRunner>(m, std::move(lines));
        m.keyboard = &script->keyboard();
        m.mouse = &script->mouse();
        m.front = &headless;
        m.video = m.make<platform::FixedVideoBios>(3);
    } else {
        terminal = std::make_unique<platform::Terminal>();
        m.keyboard = &terminal->keyboard();
        m.mouse = &terminal->mouse();
        m.front = terminal.get();
        m.video = m.make<platform::TerminalVideoBios>(*terminal);
    }
    m.video = m.make<platform::DdcVideoBios>(*m.video, *ddc);

    if (bench) {
        m.lpt = &bench->lpt();
        m.com1 = &bench->com1();
        m.com2 = &bench->com2();
        // A real line given on the command line takes the place of the bench's jig or host.
        if (o.com1_given && !open_serial_line(m, build.name, "--com1", o.com1, m.com1)) return 1;
        if (o.com2_given && !open_serial_line(m, build.name, "--com2", o.com2, m.com2)) return 1;
        if (script) {
            bench::Bench* b = bench.get();
            platform::ScriptRunner* r = script.get();
            script->add_verbs([b, r](const std::string& verb, const std::string& args, std::string& err, bool check) {
                if (!check) b->set_script_line(r->current_line());  // the line a verb it arms came from
                return b->script_verb(verb, args, err, check);
            });
        }
        if (terminal) {
            bench::Bench* b = bench.get();
            terminal->intercept = [b](uint16_t w) { return b->terminal_key(w); };
            terminal->status_line = [b](int width) { return b->status_line(width); };
        }
    } else {
        // Hardware: the claimed printer port and the serial lines. A run without station
        // arguments only prints its usage and opens nothing.
        if (lpt) m.lpt = lpt.get();
        else m.lpt = m.make<platform::IdleParallelPort>();
        if (args.empty()) {
            m.com1 = m.make<platform::IdleUart>();
            m.com2 = m.make<platform::IdleUart>();
        } else if (!open_serial_line(m, build.name, "--com1", o.com1, m.com1) ||
                   !open_serial_line(m, build.name, "--com2", o.com2, m.com2)) {
            return 1;
        }
    }

    // Every script line is looked at before the program starts: a wrong one ends the run here.
    if (script) {
        std::string error;
        if (!script->check_lines(error)) {
            std::fprintf(stderr, "%s: %s\n", build.name, error.c_str());
            write_junit_unrun(*script, build.name, o);
            return 2;
        }
        headless.script = script.get();
    }

    // A terminal that cannot show the station (no cursor addressing, no function keys) is
    // refused before the screen is taken over, as a small one is; the usage text needs neither.
    if (terminal && !args.empty())
        if (std::string why = terminal->unusable(); !why.empty()) {
            std::fprintf(stderr, "%s: %s\n", build.name, why.c_str());
            return 1;
        }

    Station* sp = nullptr;
    auto st = std::make_unique<Station>(m, build);
    sp = st.get();
    std::unique_ptr<bench::FirstPollKeyboard> preload_keyboard;
    bool preload_refused = false;
    if (preload.wanted()) {
        // A refused load ends the run as a refused start does: nothing of the file is loaded,
        // and a script must not go on as if it were.
        auto end_if_refused = [&] {
            if (sp->preset_load.done() && sp->preset_load.result == -1 && !preload_refused) {
                preload_refused = true;
                throw PreloadRefused{};
            }
        };
        preload_keyboard = std::make_unique<bench::FirstPollKeyboard>(
            *m.keyboard, [&] { preset_load(*sp, preload); }, platform::keys::F5, end_if_refused);
        m.keyboard = preload_keyboard.get();
        // The script's first line runs once the preload's load has run to its end.
        if (script)
            script->hold_until(
                [&, end_if_refused] {
                    if (!preload_keyboard->fired() || !sp->preset_load.done()) return false;
                    end_if_refused();
                    return true;
                },
                               "the --sim=load= preload did not run its load (the program never took its F5)");
    }
    if (models.table) install_model_table(*sp, models.table);
    sp->models_sha256 = models.sha256;
    // The production record, opened once the station's own start-up checks have passed (the
    // video mode, the board), so a refused start creates no database: at its first look at
    // the keyboard, or at the first row should a cycle come first. One that cannot be opened
    // is told then and the station goes on (each cycle tries it again and says so where its
    // row is not kept).
    std::unique_ptr<OpenedOnFirstUse> record;
    std::unique_ptr<bench::FirstPollKeyboard> record_keyboard;
    if (o.record != "off" && !args.empty()) {
        record = std::make_unique<OpenedOnFirstUse>(o.record, [&m, &build, &o](const platform::RecordStore& store) {
            const std::string& why = store.trouble();
            const char* then = store.refused() ? "; cycles are not kept (name another file with --record)\n"
                               : why == "locked by another program" ? "; cycles are held in memory until it is free\n"
                                                                    : "; cycles are not kept until it can be written\n";
            m.console(std::string(build.name) + ": record " + o.record + ": " + why + then);
        });
        m.record = record.get();
        OpenedOnFirstUse* r = record.get();
        record_keyboard = std::make_unique<bench::FirstPollKeyboard>(*m.keyboard, [r] { r->store(); });
        m.keyboard = record_keyboard.get();
    }
    sp->station_name = o.station.empty() ? platform::host_name() : o.station;
    for (size_t i = 0; i < args.size(); ++i) sp->record_options += (i ? " " : "") + std::string(args[i]);
    int code = 1;
    std::string failure;
    const std::time_t started = std::time(nullptr);
    const uint64_t started_ns = m.clock->now_ns();
    try {
        build.run(*sp, nargs, args.data());
    } catch (const platform::ProgramExit& e) {
        code = e.code;
        // A script run that got through every line ends with 0; one that the program ended
        // before its last line did not check what that line and the rest would have.
        if (script) code = script->all_run() ? 0 : 2;
    } catch (const platform::ScriptFinished&) {
        code = 0;
    } catch (const platform::SignalExit&) {
        code = 1;
    } catch (const platform::ScriptFailed& f) {
        code = f.status;
    } catch (const PreloadRefused&) {
        code = 1;
    } catch (const std::exception& e) {
        // Nothing in the station throws; a failure of the run-time (memory, a library call)
        // still leaves through the shut-down, with the lines released and the terminal back.
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    // Every way out after the start-up has touched the lines runs the shut-down (the loop's
    // own end has run it already).
    try {
        shut_down_once(*sp);
    } catch (...) {
        // A device that fails here leaves the lines as far as the shut-down got; the terminal
        // is restored below all the same.
    }
    // The board's lines let go (data register 0x00) on every way out, whatever the port is: the
    // ppdev port does it again when it is given back.
    if (m.lpt) m.lpt->write_data(0x00);
    // The bench's log and trace are diagnostics: one that is not whole fails the run.
    bool diagnostic_lost = false;
    if (bench)
        for (std::string& f : bench->finish()) {
            m.write_failed(std::move(f));
            diagnostic_lost = true;
        }
    if (terminal) terminal->restore();
    // A script run that the program ended before the script's last line: that last line run is
    // the run's error.
    const bool ended_early = script && code == 2 && !script->all_run() && !script->failed();
    if (ended_early) script->program_ended();
    // A verb armed for a moment that never came struck nothing: the fault it was to make was
    // never tried, and the run does not pass. (A run cut short has told its own reason.)
    std::vector<bench::Moments::Waiting> unstruck;
    if (script && bench && code != 1 && script->all_run()) unstruck = bench->never_struck();
    for (const bench::Moments::Waiting& w : unstruck)
        script->fail_check(w.line, w.text + ": its moment never came, the verb never struck");
    if (!unstruck.empty() && code == 0) code = 2;
    // The report is a diagnostic too: one that could not be written fails the run.
    if (script && !o.junit.empty() &&
        !write_junit(*script, build.name, o, started, script->wall_ns() / 1e9, (m.clock->now_ns() - started_ns) / 1e9))
        diagnostic_lost = true;
    // Standard output carries the script's dumps and the usage text: output lost there (a
    // full disk, a closed pipe) fails the run as a lost diagnostic file does.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        m.write_failed(std::string("standard output: ") + std::strerror(errno ? errno : EIO));
        diagnostic_lost = true;
    }
    if (terminal)
        if (std::string note = terminal->refusal(); !note.empty()) std::fprintf(stderr, "%s: %s\n", build.name, note.c_str());
    for (const std::string& f : m.write_failures) std::fprintf(stderr, "%s: %s\n", build.name, f.c_str());
    // The station's own usage text (the words it was given none of) names only its modes: the
    // way to the platform options follows it on standard error.
    if (args.empty() && failure.empty())
        std::fprintf(stderr, "%s --help lists the platform options too (--sim runs against the built-in bench)\n",
                     build.name);
    if (preload_refused)
        std::fprintf(stderr, "%s: --sim: load=: the load was refused: %s\n", build.name,
                     sp->preset_load.refusal.empty() ? "see the screen" : sp->preset_load.refusal.c_str());
    if (!failure.empty()) std::fprintf(stderr, "%s: stopped by an internal error: %s\n", build.name, failure.c_str());
    else if (ended_early)
        std::fprintf(stderr, "%s: script line %zu: the program ended before this line ran\n", build.name,
                     script->first_unrun());
    for (const bench::Moments::Waiting& w : unstruck)
        std::fprintf(stderr, "%s: script line %zu: %s: its moment never came, the verb never struck\n", build.name,
                     w.line, platform::printable(w.text).c_str());
    if (diagnostic_lost && code == 0) code = 1;
    return code;
}

}  // namespace station
