// The quality-control build of release 4.40.11.
#include "builds/builds.h"
#include "station/ddc.h"
#include "station/ddc_qc.h"
#include "station/station.h"
#include "station/video.h"

namespace station {

// Defined in options.cpp and declared here by hand, so a changed parameter list there fails only
// at link time.
void parse_qcstamp_options(Station& s, int argc, const char* const* argv);

namespace {
// take_command_line prints this when no station argument is given, then ends the program.
const char kQcUsage[] =
    "This program is DDC for input or verify EDID\n"
    "Usage : DDC [option1] [option2] [option3]\n\n"
    "           <option1>  R[r]  : Read only  by using I/F B'D.\n"
    "                      W[w]  : Write only by using I/F B'D.\n"
    "                      Q[q]  : Verify for QC by using I/F B'D.\n"
    "                      V[v]  : Verify EEPROM by using Video Card.\n\n"
    "           <option2>  1     : The Scanner read a one time\n"
    "           <option3>  P[p]  : Use when connect the DDC-Program by PQS.\n"
    "                            : Only use <option1> R[r]";

// Keep in step with parse_qcstamp_options: P takes effect only when option1 is literally R, so X,
// which merely falls back to read mode, leaves Use_PQS_Count alone.
const char kQcOptions[] =
    "Station options: option1 [option2 [option3]]; only the first character counts, in either case\n"
    "  option1  R  read only through the interface board (the default for any other letter)\n"
    "           W  write the EDID, read it back and verify it\n"
    "           Q  verify for QC: the expected EDID adapted to the monitor's serial number and colour data\n"
    "           V  verify through the video card (--ddc)\n"
    "  option2  1  each label is read once\n"
    "  option3  P  report to the PQS host on COM2 (with R)\n";

// Each pair holds a key's scan code and the number it stands for: 0x3B (F1) gives 29. A row added
// here needs function_key_count below raised too.
constexpr uint8_t kQcKeys[][2] = {{0x3B, 29}, {0x3D, 33}, {0x3F, 24}, {0x40, 4},  {0x41, 80}, {0x42, 88},
                                  {0x43, 99}, {0x44, 34}, {0x47, 32}, {0x49, 22}, {0x51, 23}};

}  // namespace

// run_production_station calls parse_options, Station_Startup and main_loop in that order, then
// shutdown through shut_down_once. Designated initialisers must follow the order of Build's
// members; those not named, such as has_pqs_link, keep their defaults.
const Build kQcStampBuild = {
    .program = Program::QcStamp,
    .name = "qcstamp",
    .release = "<Ver 4.40.11%c>",
    .usage = kQcUsage,
    .options_help = kQcOptions,
    .parse_options = parse_qcstamp_options,
    .run = run_production_station,
    .shutdown = Station_Shutdown,
    .main_loop = Main_Loop_qc,
    .data_file_name_max = 12,
    .function_keys = kQcKeys,
    .function_key_count = 11,
    .has_mode_op = true,
    .mouse_required = false,
    .menu = Build::Menu::Stamper,
    .serial_params = 0xFA,
    .raise_com2_dtr = false,
    .eeprom_settle_ms = 0,
    .loop_waits_by_model = false,
    .start_reads_label = false,
    // The write step reads back and verifies inside: its good result is the verified one.
    .readback_follows_write = false,
};

}  // namespace station
