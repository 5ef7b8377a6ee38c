#pragma once
// Program-wide variables of the production record (part of the Station context).
#include <cstdint>
#include <string>

#include "platform/record.h"

namespace station {

struct RecordVars {
    std::string record_options;       // the station's command-line arguments, as the row keeps them
    std::string data_sha256[2];       // digests of the loaded data files (analog, digital)
    bool cycle_open = false;          // a cycle has started and its row is not yet kept
    bool verdict_given = false;
    platform::Verdict cycle_verdict = platform::Verdict::Cancelled;
    std::string cycle_step, cycle_message;
    uint64_t cycle_start_ns = 0, cycle_verdict_ns = 0;
    std::string cycle_local_start;
    std::string last_label;           // the cycle's last label told (a label read twice is told once)
    std::string read_hex[2];          // what was read back from each EEPROM
    bool pqs_delivered = false, cms_written = false;
    // The station's name in the rows ("" the host name) and the digest of the model file in
    // force ("" the built-in table only).
    std::string station_name;
    std::string models_sha256;
    bool ok_kept = false;        // the OK row was committed before the jig's pulse
    double cycle_shown_s = -1;   // the time the OK picture showed ("The time was"); < 0 none
    bool serial_written = false; // a label's serial number went into the EDID 2.0 block
    int cycle_retries = 0;       // bus tries beyond the first in this cycle
    int cycle_bus_speed = 0;     // the slowest bus speed level (delay multiplier) the cycle used
    std::string box_label;       // the second label of the mismatch check
    std::string record_note;     // what the record has to tell the operator at the cycle's end
};

}  // namespace station
