// Fuzz target: any bytes as the station's configuration file or model file, read as the
// launcher reads them at start-up.
//
// Input: one byte of set-up, then the file's text.
//   byte 0  bit 0: a model file (else a configuration file); bit 1: for the EDID 2.0 build
// Checked: a refused file names "FILE:LINE: "; a model table taken keeps its built-in
// positions first, every entry a record the lookup reads, no two entries for one model, and
// lists every entry; a configuration taken leaves every setting with an origin.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include <unistd.h>

#include "builds/config_file.h"
#include "builds/model_file.h"
#include "data/model_lookup.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

void fuzz_models(const std::string& text, bool edid2) {
    station::ModelTable t = station::builtin_model_table(edid2);
    const size_t builtin = t.entries.size();
    std::string error;
    if (!station::read_model_text(text, "m.toml", edid2, t, error)) {
        require(error.rfind("m.toml:", 0) == 0);
        return;
    }
    require(t.builtin_count == builtin && t.entries.size() >= builtin);
    std::set<std::string> models;
    for (size_t i = 0; i < t.entries.size(); ++i) {
        station::ModelFields f;
        require(station::read_model_record(t.entries[i].record, edid2, f));
        require(f.eeprom_flag == 0xA0 || f.mcu_flag == 0xA0);
        require(models.insert(t.entries[i].record.substr(0, 8)).second);
        require((i < builtin && !t.entries[i].replaced) == (t.entries[i].origin == "built-in"));
    }
    const std::string listed = station::list_models(t);
    size_t lines = 0;
    for (char c : listed) lines += c == '\n';
    require(lines == t.entries.size());
}

void fuzz_config(const std::string& text) {
    char path[] = "/tmp/fuzz_station_conf.XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (written) {
        station::PlatformOptions o;
        o.config = path;
        station::Configuration c;
        std::string error;
        if (station::apply_configuration(o, {}, c, error)) {
            for (const station::ConfigSetting& s : c.settings) require(!s.origin.empty());
        } else {
            require(error.rfind(std::string(path) + ":", 0) == 0);
        }
    }
    unlink(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) fuzz_models(text, (data[0] & 2) != 0);
    else fuzz_config(text);
    return 0;
}
