#pragma once
// Program-wide variables of the production record (part of the Station context).
#include <cstdint>
#include <string>

#include "platform/record.h"

namespace station {

struct RecordVars {
    std::string record_options;       // the station's command-line arguments, as the row keeps them
    std::string data_sha256[2];       // digests of the loaded data files (analog, digital)
    std::string models_sha256;        // digest of the model file in force (empty: none)
    bool cycle_open = false;          // a cycle has started and its row is not yet kept
    bool verdict_given = false;
    platform::Verdict cycle_verdict = platform::Verdict::Cancelled;
    std::string cycle_step, cycle_message;
    uint64_t cycle_start_ns = 0, cycle_verdict_ns = 0;
    std::string cycle_local_start;
    std::string last_label;           // the cycle's last label told (a label read twice is told once)
    std::string read_hex[2];          // what was read back from each EEPROM
    bool pqs_delivered = false, cms_written = false;
};

}  // namespace station
