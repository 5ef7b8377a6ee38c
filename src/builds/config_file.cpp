// The configuration file, read with toml++ (the packaged TOML parser): each key of the file
// becomes the platform option of the same name unless the command line gave that option.
#include "builds/config_file.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <toml++/toml.h>

#include "builds/toml_keys.h"

namespace station {

namespace {

enum class Kind {
    Device,      // an absolute path
    Line,        // an absolute path, or none
    Record,      // an absolute path, or off
    Name,        // printable text
    File,        // an absolute path
};

struct Key {
    const char* key;
    const char* option;  // the command-line option it stands for
    Kind kind;
    bool line_pc;        // the line PC's hardware or its production record: not used against the bench (--sim)
};

// The keys in the order --show-config lists them.
constexpr Key kKeys[] = {
    {"lpt", "--lpt", Kind::Device, true},     {"com1", "--com1", Kind::Line, true},
    {"com2", "--com2", Kind::Line, true},     {"bus", "--bus", Kind::Device, true},
    {"ddc", "--ddc", Kind::Device, true},     {"record", "--record", Kind::Record, true},
    {"station", "--station", Kind::Name, false}, {"models", "--models", Kind::File, false},
};

std::string* option_field(PlatformOptions& o, const std::string& key) {
    if (key == "lpt") return &o.lpt;
    if (key == "com1") return &o.com1;
    if (key == "com2") return &o.com2;
    if (key == "bus") return &o.bus;
    if (key == "ddc") return &o.ddc;
    if (key == "record") return &o.record;
    if (key == "models") return &o.models;
    if (key == "station") return &o.station;
    return nullptr;
}

// Why a value cannot be the key's, or "".
std::string impossible(const Key& k, const std::string& v) {
    const bool absolute = !v.empty() && v[0] == '/';
    const char* relative =
        "a relative path would depend on the folder the station is started in; give the whole path";
    switch (k.kind) {
    case Kind::Line:
        if (v == "none") return "";
        [[fallthrough]];
    case Kind::Device:
        if (v.empty()) return "empty; give the device's path or leave the key out";
        if (!absolute) return relative;
        return v.rfind("/dev/", 0) == 0 || v.rfind("/sys/", 0) == 0 || k.kind == Kind::Line
                   ? ""
                   : "not a device (a path under /dev or /sys)";
    case Kind::Record:
        if (v == "off") return "";
        if (v.empty()) return "empty; give the database's path, or off for no record";
        return absolute ? "" : relative;
    case Kind::File:
        if (v.empty()) return "empty; give the file's path or leave the key out";
        return absolute ? "" : relative;
    case Kind::Name:
        if (v.empty()) return "empty; give the station's name or leave the key out";
        if (v.size() > 64) return "longer than 64 characters";
        for (unsigned char ch : v)
            if (ch < 0x20 || ch == 0x7F) return "holds a control character";
        return "";
    }
    return "";
}

bool read_file(const std::string& path, std::string& text, bool& absent, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        absent = true;
        return false;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    text = buf.str();
    return true;
}

std::string where(const std::string& path, const toml::source_region& r) {
    return path + ":" + std::to_string(r.begin.line);
}

// One file's keys into the settings (a later file wins over an earlier one).
bool read_config(const std::string& path, const std::string& text, std::vector<ConfigSetting>& from_files,
                 std::string& error) {
    toml::table t;
    if (!parse_toml_file(text, path, t, error)) return false;
    for (const TomlKey& tk : keys_in_file_order(t)) {
        const toml::key& name = *tk.key;
        const toml::node& node = *tk.node;
        const std::string key(name.str());
        const Key* k = nullptr;
        for (const Key& c : kKeys)
            if (key == c.key) k = &c;
        const std::string at = where(path, name.source());
        if (!k) {
            std::string known;
            for (const Key& c : kKeys) known += std::string(known.empty() ? "" : ", ") + c.key;
            error = at + ": " + key + ": unknown key (the file takes " + known + ")";
            return false;
        }
        if (!node.is_string()) {
            error = at + ": " + key + ": a text value is needed, in quotes (" + key + " = \"...\")";
            return false;
        }
        const std::string value = *node.value<std::string>();
        if (std::string why = impossible(*k, value); !why.empty()) {
            error = at + ": " + key + ": \"" + value + "\": " + why;
            return false;
        }
        auto same = [&](const ConfigSetting& s) { return s.key == key; };
        from_files.erase(std::remove_if(from_files.begin(), from_files.end(), same), from_files.end());
        from_files.push_back({key, value, at});
    }
    return true;
}

}  // namespace

std::vector<std::string> default_config_files() {
    std::vector<std::string> files = {"/etc/edid-station/station.conf"};
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/') files.push_back(std::string(xdg) + "/edid-station/station.conf");
    else if (home && home[0] == '/') files.push_back(std::string(home) + "/.config/edid-station/station.conf");
    return files;
}

bool apply_configuration(PlatformOptions& o, const std::vector<std::string>& default_files, Configuration& c,
                         std::string& error) {
    std::vector<std::string> files = o.config.empty() ? default_files : std::vector<std::string>{o.config};
    std::vector<ConfigSetting> from_files;
    for (const std::string& f : files) {
        std::string text;
        bool absent = false;
        if (!read_file(f, text, absent, error)) {
            if (!absent) return false;
            // A file named on the command line must be there; the default ones may not be.
            if (!o.config.empty()) {
                error = f + ": cannot be opened (--config names the configuration file to read)";
                return false;
            }
            c.files.push_back(f + " (absent)");
            continue;
        }
        if (!read_config(f, text, from_files, error)) return false;
        c.files.push_back(f + " (read)");
    }
    auto given = [&](const char* opt) { return std::find(o.given.begin(), o.given.end(), opt) != o.given.end(); };
    for (const Key& k : kKeys) {
        std::string* field = option_field(o, k.key);
        ConfigSetting s{k.key, *field, "default"};
        auto f = std::find_if(from_files.begin(), from_files.end(), [&](const ConfigSetting& x) { return x.key == k.key; });
        if (given(k.option)) {
            s.origin = "command line";
            if (f != from_files.end()) s.origin += " (over " + f->origin + ")";
        } else if (f != from_files.end()) {
            if (k.line_pc && o.sim) {
                // The bench stands in for the devices: a line PC's file does not pull a real
                // device into a bench run, nor bench cycles into the production record (the
                // command line still can).
                s.origin = "default (" + f->origin + " not used with --sim)";
            } else {
                *field = f->value;
                s.value = f->value;
                s.origin = f->origin;
            }
        }
        c.settings.push_back(s);
    }
    c.models = o.models;
    c.station = o.station;
    return true;
}

std::string show_configuration(const Configuration& c) {
    std::string out;
    for (const std::string& f : c.files) out += "configuration file " + f + "\n";
    for (const ConfigSetting& s : c.settings) {
        std::string v = s.value.empty() ? "(none)" : s.value;
        char line[600];
        std::snprintf(line, sizeof line, "%-8s %-34s %s\n", s.key.c_str(), v.c_str(), s.origin.c_str());
        out += line;
    }
    return out;
}

}  // namespace station
