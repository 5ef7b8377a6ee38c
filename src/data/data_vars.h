#pragma once
// Program-wide variables owned by the data modules (part of the Station context).
#include <cstdint>
#include <memory>
#include <string>

namespace station {

struct ModelTable;  // data/model_lookup.h

// A load whose answers are given ahead (the bench's start-up preload): the next load command
// takes them instead of asking the operator, and then forgets them.
struct PresetLoad {
    std::string analog_path, analog_name;    // the file to open and the name the screens show
    std::string digital_path, digital_name;  // empty path: one EDID
    int year = 0, month = 0, day = 0;        // the production date as typed (year e.g. 2004)
    int readback_wait = 1;                   // the answer to the read-back wait question (1 or 2)
    bool armed = false;
    bool running = false;  // the load command has taken the answers and not yet finished
    int result = 0;        // what the load command returned (1 loaded, -1 refused)
    std::string refusal;   // why it refused, as the screen told it
    // The load was given and has run to its end, whatever its result.
    bool done() const { return !armed && !running; }
};

struct DataVars {
    // Analog data file; empty: none loaded. The production builds take 8.3 names; the field
    // holds the longer ones of the EDID 2.0 build.
    char szDataFileName[41] = {};
    char szDataFileName2[13] = {};  // digital data file
    int iVeltrinus_Option = 0;      // option byte after a 128-byte file's data
    int nWhiteLowBit = 0;           // low four bits of the analog EDID's byte 0x1A
    int ZEL_label = 0;              // ZEL serial form of the data file: 1 with the hyphen, 2 without
    PresetLoad preset_load;         // answers for the next load command, when armed
    // The EDIDs as the completed load and its accepted date left them, before any label's
    // serial number: a cycle started without a label begins from them.
    int16_t lot_data[256] = {};
    int16_t lot_data2[256] = {};
    // The model table the lookups walk; none: the build's built-in one (data/model_lookup.h).
    std::shared_ptr<const ModelTable> model_table_in_force;
};

}  // namespace station
