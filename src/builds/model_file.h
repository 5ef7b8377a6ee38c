#pragma once
// The model file: models added to the built-in model tables, or built-in entries replaced,
// without a rebuild. Read here in the launcher (toml++, as the configuration file) and handed
// to the model lookup through its own interface (data/model_lookup.h).
#include <memory>
#include <string>

#include "data/model_lookup.h"

namespace station {

struct ModelFile {
    std::shared_ptr<ModelTable> table;  // the table in force: built-in, then the file's entries
    std::string sha256;                 // of the file's bytes as read
};

// Reads the file's entries for the program's table ([[edid1]] for the 1.x programs, [[edid2]]
// for the EDID 2.0 build; the other table's entries are checked too, so one file serves every
// program of a PC). False with "FILE:LINE: reason" in error for anything it cannot take.
bool read_model_text(const std::string& text, const std::string& path, bool edid2, ModelTable& t, std::string& error);
bool load_model_file(const std::string& path, bool edid2, ModelFile& f, std::string& error);

}  // namespace station
