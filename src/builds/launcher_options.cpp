#include "builds/launcher_options.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/loaddata.h"
#include "platform/linux/i2c_adapter_open.h"

namespace station {

namespace {

// Options that take a value or settings: given twice, the second would silently win.
bool takes_one_value(const std::string& opt) {
    return opt == "--sim" || opt == "--lpt" || opt == "--com1" || opt == "--com2" || opt == "--ddc" ||
           opt == "--script" || opt == "--trace" || opt == "--bus" || opt == "--record" || opt == "--junit" ||
           opt == "--station" || opt == "--config" || opt == "--models";
}

}  // namespace

int parse_platform(int argc, const char* const* argv, PlatformOptions& o, const char* prog, std::FILE* err) {
    std::vector<std::string>& given = o.given;
    bool only_station_words = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (only_station_words || a[0] != '-') {
            o.station_args.push_back(a);
            continue;
        }
        if (std::strcmp(a, "--") == 0) {  // every word after it is the station's
            only_station_words = true;
            continue;
        }
        if (std::strcmp(a, "-h") == 0) {
            o.help = true;
            continue;
        }
        if (std::strncmp(a, "--", 2) != 0) {
            // No station argument begins with '-': a slip ("-sim", "-h2") must not start the
            // station in read-only mode on whatever port is there.
            std::fprintf(err, "%s: %s is not an option (platform options begin with --)\n%s", prog,
                         a, platform_synopsis(prog).c_str());
            return -1;
        }
        std::string opt = a;
        std::string inline_value;
        bool has_inline = false;
        if (size_t eq = opt.find('='); eq != std::string::npos) {
            inline_value = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
            has_inline = true;
        }
        if (takes_one_value(opt)) {
            if (std::find(given.begin(), given.end(), opt) != given.end()) {
                std::fprintf(err, "%s: option %s given twice (give it once%s)\n", prog, opt.c_str(),
                             opt == "--sim" ? ", with its settings joined by commas" : "");
                return -1;
            }
            given.push_back(opt);
        }
        // A value is never an option: "--record --script s.txt" would otherwise create a
        // database called --script and run without the script.
        auto refused_value = [&](const std::string& v) {
            if (v.rfind("--", 0) != 0) return false;
            std::fprintf(err, "%s: option %s needs a value, not %s (a value may not begin with --)\n", prog, opt.c_str(),
                         v.c_str());
            return true;
        };
        auto take = [&](std::string& into) -> bool {
            if (has_inline) {
                if (refused_value(inline_value)) return false;
                into = inline_value;
                return true;
            }
            if (i + 1 >= argc) {
                std::fprintf(err, "%s: option %s needs a value\n", prog, opt.c_str());
                return false;
            }
            if (refused_value(argv[i + 1])) return false;
            into = argv[++i];
            return true;
        };
        if (opt == "--sim") {
            if (refused_value(inline_value)) return -1;
            o.sim = true;
            o.sim_settings = inline_value;
        } else if (opt == "--lpt") {
            if (!take(o.lpt)) return -1;
        } else if (opt == "--com1") {
            if (!take(o.com1)) return -1;
            o.com1_given = true;
        } else if (opt == "--com2") {
            if (!take(o.com2)) return -1;
            o.com2_given = true;
        } else if (opt == "--ddc") {
            if (!take(o.ddc)) return -1;
        } else if (opt == "--script") {
            if (!take(o.script)) return -1;
            o.has_script = true;
        } else if (opt == "--trace") {
            if (!take(o.trace)) return -1;
        } else if (opt == "--record") {
            if (!take(o.record)) return -1;
        } else if (opt == "--station") {
            if (!take(o.station)) return -1;
            if (o.station.empty() || o.station.size() > 64 ||
                o.station.find_first_of("\x01\x02\x03\x04\x05\x06\x07\x08\t\n\v\f\r\x7f") != std::string::npos) {
                std::fprintf(err, "%s: --station needs a name of 1 to 64 characters without control characters\n", prog);
                return -1;
            }
        } else if (opt == "--junit") {
            if (!take(o.junit)) return -1;
        } else if (opt == "--bus") {
            if (!take(o.bus)) return -1;
        } else if (opt == "--config") {
            if (!take(o.config)) return -1;
        } else if (opt == "--models") {
            if (!take(o.models)) return -1;
        } else if (opt == "--show-config" && !has_inline) {
            o.show_config = true;
        } else if (opt == "--list-models" && !has_inline) {
            o.list_models = true;
        } else if (opt == "--check" && !has_inline) {
            o.check = true;
        } else if (opt == "--any-adapter" && !has_inline) {
            o.any_adapter = true;
        } else if (opt == "--help" && !has_inline) {
            o.help = true;
        } else if (opt == "--version" && !has_inline) {
            o.version = true;
        } else {
            std::fprintf(err, "%s: unknown option %s\n%s", prog, a, platform_synopsis(prog).c_str());
            return -1;
        }
    }
    return 0;
}

std::string platform_synopsis(const char* prog) {
    return std::string("Usage: ") + prog + " [platform options] [station options]   (" + prog +
           " --help lists them)\n";
}

bool take_sim_preload(std::string& settings, bench::Preload& p, std::string& error, size_t name_max) {
    if (!bench::take_preload(settings, p, error, name_max)) return false;
    // The date is checked only if one was given; 30 February, for instance, ends the start-up with
    // this message.
    if (p.dated && !Valid_Production_Date(p.year, p.month, p.day)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "date=%04d%02d%02d is not a production date the station takes (years 1990 to 2079, a month "
                      "from 1 to 12, a day the month has)",
                      p.year, p.month, p.day);
        error = text;
        return false;
    }
    return true;
}

bool check_preload_files(const bench::Preload& p, bool edid2, std::string& error) {
    for (const std::string& path : {p.analog, p.digital}) {
        if (path.empty()) continue;
        DataFileReading r;
        std::string why;
        if (!Read_Data_File(path.c_str(), r)) why = "cannot be read";
        else why = Data_File_Refusal(nullptr, r, edid2);
        if (!why.empty()) {
            error = "load: " + path + ": " + why;
            return false;
        }
    }
    return true;
}

void preset_load(Station& s, const bench::Preload& p) {
    const std::tm today = s.m.clock->local_time();
    PresetLoad& l = s.preset_load;
    l.analog_path = p.analog;
    l.analog_name = bench::Preload::name_of(p.analog);
    l.digital_path = p.digital;
    l.digital_name = bench::Preload::name_of(p.digital);
    l.year = p.dated ? p.year : today.tm_year + 1900;
    l.month = p.dated ? p.month : today.tm_mon + 1;
    l.day = p.dated ? p.day : today.tm_mday;
    l.readback_wait = p.readback_wait;
    l.armed = true;
}

std::unique_ptr<platform::I2cAdapter> open_bus_adapter(const std::string& given, const Build& build,
                                                      platform::I2cAdapterCalls* bench_calls, std::string& error,
                                                      const AdapterSystem& sys) {
    // The EDID 2.0 build's EEPROM answers at 0xA2, every other build's at 0xA0; nothing else is
    // ever addressed through the adapter. Whether a monitor answers is the cycle's to find:
    // none need be on the jig when the program starts.
    const uint16_t eeprom = build.program == Program::Stamper2 ? 0x51 : 0x50;
    std::unique_ptr<platform::I2cAdapter> a;
    if (bench_calls) {
        a = std::make_unique<platform::I2cAdapter>("bench", "of the bench", *bench_calls, std::vector<uint16_t>{eeprom});
    } else {
        platform::AdapterPath p = platform::resolve_adapter_path(given, sys.sysfs, sys.dev, sys.any_adapter);
        if (!p.error.empty()) {
            error = p.error;
            return nullptr;
        }
        a = std::make_unique<platform::I2cAdapter>(p.node, p.shown,
                                                   sys.calls ? *sys.calls : platform::linux_i2c_adapter_calls(),
                                                   std::vector<uint16_t>{eeprom});
    }
    if (std::string why = a->open(); !why.empty()) {
        error = why;
        return nullptr;
    }
    return a;
}

}  // namespace station
