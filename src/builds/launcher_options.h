#pragma once
// The programs' platform options (given before the station's own) and the bench's preload,
// apart from the terminal so that the fuzz targets reach them as the programs do.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/preload.h"
#include "platform/i2c_adapter.h"
#include "station/station.h"

namespace station {

struct PlatformOptions {
    bool sim = false;
    std::string sim_settings;
    std::string lpt = "/dev/parport0";
    std::string com1 = "/dev/ttyS0";
    std::string com2 = "/dev/ttyS1";
    bool com1_given = false, com2_given = false;
    std::string ddc;
    std::string script;
    bool has_script = false;
    std::string trace;
    std::string record = "station.db";  // the production record's database; "off": none
    std::string station;                // --station: the station's name in the record ("" the host name)
    std::string junit;                  // with --script: the JUnit report of the script's checks
    std::string bus;  // --bus: the I2C adapter of the monitor's DDC lines (empty: the board)
    std::string config;     // --config: the configuration file (empty: the default files)
    std::string models;     // --models: the model file (empty: the built-in tables alone)
    bool show_config = false, list_models = false, check = false;
    std::vector<std::string> given;  // the value options the command line gave ("--lpt", ...)
    bool any_adapter = false;  // --any-adapter: a node that is no display connector's is taken
    bool help = false;     // --help or -h
    bool version = false;  // --version
    // The station's own arguments, in order: every word that is not a platform option (or
    // any word after "--").
    std::vector<const char*> station_args;
};

// Takes the platform options wherever they stand and collects the station's arguments;
// returns 0, or -1 after printing a message for a wrong option on err: an unknown one, one
// that takes a value given twice, or a word beginning with '-' that is not one ("-h" is
// --help), which no station argument does.
int parse_platform(int argc, const char* const* argv, PlatformOptions& o, const char* prog, std::FILE* err = stderr);

// The one-line usage that a refused option is answered with.
std::string platform_synopsis(const char* prog);

// Where --bus looks for its adapter: the kernel's sysfs and device nodes and calls (tests give
// their own), and whether a node that is no display connector's DDC adapter is taken.
struct AdapterSystem {
    std::string sysfs = "/sys", dev = "/dev";
    platform::I2cAdapterCalls* calls = nullptr;  // null: the running kernel's
    bool any_adapter = false;
};

// The I2C adapter named by --bus (node or connector), or the bench's (adapter calls given),
// opened and checked for the program: plain I2C, not the board's SMBus, a node only as a
// display connector's DDC adapter. Null, with the reason in error, when it cannot serve.
std::unique_ptr<platform::I2cAdapter> open_bus_adapter(const std::string& given, const Build& build,
                                                      platform::I2cAdapterCalls* bench_calls, std::string& error,
                                                      const AdapterSystem& sys = {});

// Takes the preload settings (load=, date=) out of the --sim settings and checks the date;
// false with the reason in error. name_max: the longest file name the program takes.
bool take_sim_preload(std::string& settings, bench::Preload& p, std::string& error, size_t name_max);

// The preload's files read as the load will read them: false with the load's own refusal
// (no EDID, cut short, far too long ...) in error, so a file the station would refuse stops
// the start-up before anything is opened or created.
bool check_preload_files(const bench::Preload& p, bool edid2, std::string& error);

// The bench's preload: the answers of the load dialogue, taken by the load command that the
// F5 given at the station's first poll starts, as the operator's F5 would.
void preset_load(Station& s, const bench::Preload& p);

}  // namespace station
