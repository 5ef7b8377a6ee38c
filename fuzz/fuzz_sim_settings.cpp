// Fuzz target: any text as the --sim settings, taken as the programs take them: the preload
// (load=FILE[,FILE2], date=YYYYMMDD) and its date check, then the bench's own settings
// (board=, eeprom=, eeprom2=, fault=, fault2=, mcu=, mcufault=, mcucodes=, ddc=, log=), the
// EEPROM and MCU files read by the bench's reader; a preload is then loaded by the station's
// load command, and the bench's status row drawn.
//
// Input: one byte of set-up, the settings up to a line feed, then the bytes of a file: each
// "@" in the settings is that file's path (eeprom=@, mcu=@, load=@). Other names are opened in
// a scratch folder holding copies of the examples (load=basic.hex); a bench log goes nowhere.
//   byte 0  bits 0-1 the program (stamper, stamp440, qcstamp, stamper2); bits 2-7 the width of
//           the status row (0 to 126, in steps of 2)
// Checked: a date the settings give is one the station takes; the status row keeps to its
// width; an EEPROM file read as the bench reads it (hex digit pairs as text, else binary) is
// what the EEPROM holds, the rest of it blank.
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/eeprom.h"
#include "bench/jig.h"
#include "bench/preload.h"
#include "builds/builds.h"
#include "builds/launcher_options.h"
#include "data/loaddata.h"
#include "fuzz_support.h"
#include "platform/machine.h"
#include "station/station.h"

namespace {

using namespace station;

// An EEPROM file as the bench is to read it, worked out here on its own: text of hex digits
// (blanks, commas and a Ctrl-Z between them) gives its digit pairs, anything else its bytes.
bool eeprom_image(const uint8_t* p, size_t n, std::array<uint8_t, 256>& mem) {
    bool text = n > 0;
    for (size_t i = 0; i < n; ++i)
        if (!std::isxdigit(p[i]) && !std::isspace(p[i]) && p[i] != ',' && p[i] != 0x1A) text = false;
    std::vector<uint8_t> bytes;
    if (text) {
        std::string digits;
        for (size_t i = 0; i < n; ++i)
            if (std::isxdigit(p[i])) digits.push_back(static_cast<char>(p[i]));
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    } else {
        bytes.assign(p, p + n);
    }
    if (bytes.empty() || bytes.size() > 256) return false;
    mem.fill(0xFF);
    std::copy(bytes.begin(), bytes.end(), mem.begin());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Build& build = fuzz::program_from(data[0]);
    const int width = (data[0] >> 2) * 2;
    size_t nl = 1;
    while (nl < size && data[nl] != '\n') ++nl;
    const std::string text(reinterpret_cast<const char*>(data + 1), nl - 1);
    const uint8_t* file_bytes = data + (nl < size ? nl + 1 : size);
    const size_t file_size = static_cast<size_t>(data + size - file_bytes);

    fuzz::InScratchDir here;
    static fuzz::MemFile file;
    file.set(file_bytes, file_size);
    std::string settings = fuzz::safe_settings(text, file);
    const std::vector<std::string> items = bench::setting_items(settings);

    bench::Preload preload;
    std::string error;
    if (!take_sim_preload(settings, preload, error, static_cast<size_t>(build.data_file_name_max))) return 0;
    for (const std::string& it : items)
        if (it.rfind("date=", 0) == 0 && !Valid_Production_Date(preload.year, preload.month, preload.day))
            std::abort();  // a date taken that the station's date entry would refuse

    fuzz::BudgetClock clock(200000);
    bench::BenchSetup setup;
    setup.edid2_monitor = build.program == Program::Stamper2;
    std::unique_ptr<bench::Bench> bench = bench::Bench::create(settings, clock, error, setup);
    if (!bench) return 0;
    bench->jig().set_status_output(fuzz::null_file());

    // The last eeprom= item is what the first EEPROM holds.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->rfind("eeprom=", 0) != 0) continue;
        std::array<uint8_t, 256> expected;
        if (*it == "eeprom=" + file.path() && eeprom_image(file_bytes, file_size, expected) &&
            bench->eeprom(0).memory() != expected)
            std::abort();
        break;
    }
    if (static_cast<int>(bench->status_line(width).size()) > width) std::abort();

    try {
        if (preload.wanted()) {
            // As the program takes it: the load command with the preload's answers.
            Station s(fuzz::loading_machine(), build);
            fuzz::AllStationGroups::copy(s, *fuzz::started(build, "W", nullptr).s);
            preset_load(s, preload);
            const int r = Load_File(s);
            if (r == 1 && std::strcmp(s.szDataFileName, bench::Preload::name_of(preload.analog).c_str()) != 0)
                std::abort();
        }
    } catch (const fuzz::OutOfTime&) {
    } catch (const fuzz::OutOfKeys&) {
    }
    return 0;
}
