// Fuzz target: any words as a program's command line, taken as the programs take it: the
// platform options wherever they stand (--sim[=SETTINGS], --lpt, --com1, --com2, --ddc,
// --script, --trace, --help, -h, --version, "--", with a value after "=" or as the next word;
// a value option given twice and any other word beginning with '-' refused), then, as far as a run without
// hardware goes, the bench's settings and the station's own options by the program's rules
// (the usage text and the end without any).
//
// Input: one byte of set-up, then the words, each ended by a NUL byte (the last one may be
// left open); the program name comes first by itself.
//   byte 0  bits 0-1 the program (stamper, stamp440, qcstamp, stamper2)
// Nothing is opened that names a device (ports, lines, DDC sources) and no script is read: a
// run with those stops where the program would open them. A bench log and a trace go nowhere.
// Checked: the station's words are the other words in their order, none beginning with '-'
// unless after "--"; the station options leave a mode the program has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/preload.h"
#include "builds/builds.h"
#include "builds/launcher_options.h"
#include "fuzz_support.h"
#include "platform/machine.h"
#include "station/station.h"

namespace {

using namespace station;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Build& build = fuzz::program_from(data[0]);
    std::vector<std::string> words{build.name};
    std::string word;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    const int argc = static_cast<int>(argv.size());

    PlatformOptions o;
    if (parse_platform(argc, argv.data(), o, build.name, fuzz::null_file()) < 0) return 0;
    // The station's words are the words that are no platform option: none begins with '-'
    // unless "--" stood before it.
    bool after_end = false;
    size_t k = 0;
    for (int i = 1; i < argc; ++i) {
        if (!after_end && std::string(argv[i]) == "--") {
            after_end = true;
            continue;
        }
        if (k < o.station_args.size() && o.station_args[k] == argv[i]) {
            if (!after_end && argv[i][0] == '-') std::abort();
            ++k;
        }
    }
    if (k != o.station_args.size()) std::abort();
    if (o.help || o.version || (!o.trace.empty() && !o.sim)) return 0;

    fuzz::InScratchDir here;
    fuzz::BudgetClock clock(200000);
    std::unique_ptr<bench::Bench> bench;
    if (o.sim) {
        static fuzz::MemFile no_file;
        std::string settings = fuzz::safe_settings(o.sim_settings, no_file), error;
        bench::Preload preload;
        if (!take_sim_preload(settings, preload, error, static_cast<size_t>(build.data_file_name_max))) return 0;
        bench::BenchSetup setup;
        setup.edid2_monitor = build.program == Program::Stamper2;
        if (!o.trace.empty()) setup.trace = "/dev/null";
        bench = bench::Bench::create(settings, clock, error, setup);
        if (!bench) return 0;
    } else if (!o.station_args.empty() || !o.ddc.empty() || o.has_script) {
        return 0;  // the program would open its devices or its script here
    }

    // The station's own options, as the program's run begins with them.
    static platform::IdleMachine idle;
    Station s(idle.m, build);
    const int station_args = static_cast<int>(o.station_args.size());
    try {
        take_command_line(s, station_args, o.station_args.data());
    } catch (const platform::ProgramExit&) {
        if (station_args != 0) std::abort();  // only the usage text ends the start
        return 0;
    }
    if (s.work_method < 0 || s.work_method > 3) std::abort();
    if (option_letter(station_args, o.station_args.data(), 0) == 'V' && s.work_method != 2) std::abort();
    return 0;
}
