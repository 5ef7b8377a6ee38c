#pragma once
// What distinguishes one program of the family from another: the data it carries and the
// points where its flow differs. One descriptor per program lives in builds/.
#include <cstdint>

namespace station {

struct Station;
void Main_Loop(Station& s);  // the production station's loop (station/ddc.h)

enum class Program { Stamper, Stamp440, QcStamp, Stamper2 };

struct Build {
    Program program;
    const char* name;          // program name, lower case
    const char* release;       // release text as the title shows it, e.g. "<Ver 4.45.11%c>"
    const char* usage;         // text printed when no argument is given
    // The station's options as --help lists them (the modes first).
    const char* options_help;
    // Reads the station's own arguments (after the platform options) into the options.
    void (*parse_options)(Station& s, int argc, const char* const* argv);
    // The whole run: usage text, options, start-up, main loop, shut-down (ends by exit_program).
    void (*run)(Station& s, int argc, const char* const* argv);
    // The shut-down alone, for the ways out that bypass the loop's end (signals, script end).
    void (*shutdown)(Station& s);
    // The program's main loop after the start-up; returns when the program is to end.
    void (*main_loop)(Station& s) = Main_Loop;
    // The longest data file name the loader takes (a DOS 8.3 name in the production builds).
    int data_file_name_max;
    // Function keys this program knows (GetFunctionKey), as scan code -> command pairs.
    const uint8_t (*function_keys)[2];
    int function_key_count;
    bool has_mode_op;          // the video BIOS set-mode call exists (not in the EDID 2.0 build)
    bool mouse_required;       // the program ends when no mouse answers
    // Click layout of the menu row: which table Sel_key uses.
    enum class Menu { Stamper, Stamper2 } menu;
    uint8_t serial_params;     // BIOS parameter byte for both serial ports
    bool raise_com2_dtr;       // DTR of the PQS line on after the set-up
    // Write cycle: the pause after a good EEPROM-only write before the read-back (the
    // production station waits inside the write step; release 4.40 waits in the loop instead,
    // by the model's read-back wait choice).
    unsigned eeprom_settle_ms;
    bool loop_waits_by_model;
    // Read-only mode without PQS: a start signal reads the label first (else reads at once).
    bool start_reads_label;
    // The loop follows a good write step with the read-back, whose good result gives the jig
    // its OK; the write step's own good screen then gives none, so the jig never sees OK for
    // a monitor that has not been verified yet (or twice for one monitor). Every program that
    // writes through the production loop needs it.
    bool readback_follows_write;
    // The PQS host link (frames, PQS labels, the report of a good monitor) exists.
    bool has_pqs_link = false;
    // PQS labels are only in use for models with serial numbers (release 4.45).
    bool pqs_labels_need_serial = false;
};

}  // namespace station
