#pragma once
// The station's configuration file: what a line PC would otherwise be given on every start
// (the devices, the record, the station's name, the model file). One reader, here in the
// launcher, turns the file into the same platform options the command line sets; an option
// given on the command line wins over the file.
#include <cstdio>
#include <string>
#include <vector>

#include "builds/launcher_options.h"

namespace station {

// The files read when --config does not name one, in order (a later one wins): the PC's
// /etc/edid-station/station.conf, then the user's $XDG_CONFIG_HOME/edid-station/station.conf
// (~/.config/... without it). A file that does not exist is passed over.
std::vector<std::string> default_config_files();

struct ConfigSetting {
    std::string key;     // the file's key (lpt, com1, ...)
    std::string value;   // the value in force
    std::string origin;  // "default", "FILE:LINE", "command line", or why the file's is not used
};

struct Configuration {
    std::vector<ConfigSetting> settings;  // every key, in the file's documented order
    std::vector<std::string> files;       // the files looked at, each with "read" or "absent"
    std::string station;                  // the station's name ("" none: the record takes the host name)
    std::string models;                   // the model file ("" none)
};

// Reads the configuration (o.config when given, else the default files) and sets every option
// the command line did not give. False, with "FILE:LINE: key: reason" in error, for a file that
// cannot be read or parsed, an unknown key, a value of the wrong type or an impossible value:
// the start stops there.
bool apply_configuration(PlatformOptions& o, const std::vector<std::string>& default_files, Configuration& c,
                         std::string& error);

// The settings in force, one line each with where each came from (--show-config).
std::string show_configuration(const Configuration& c);

}  // namespace station
