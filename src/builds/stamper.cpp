// The production station, release 4.45.11, and its earlier release 4.40.11: one start-up.
#include "builds/builds.h"
#include "station/ddc.h"
#include "station/station.h"
#include "station/record.h"
#include "station/video.h"

namespace station {

// Defined in options.cpp, so the parameter list here must match that definition: a different one
// would declare another overload and fail at link time.
void parse_stamper_options(Station& s, int argc, const char* const* argv);

namespace {
const char kStamperUsage[] =
    "This program is DDC for input or verify EDID\n"
    "Usage : DDC [option1] [option2]\n\n"
    "           <option1>  R[r]  : Read only  by using I/F B'D.\n"
    "                      W[w]  : Write only by using I/F B'D.\n"
    "                      Q[q]  : Verify for AUTO by using I/F B'D.\n"
    "                      V[v]  : Verify EEPROM by using Video Card.\n\n"
    "           <option2>  S[s]  : No check serial no.(ex.: STAMPER W S <enter>)\n"
    "                      A[a]  : Use all s/no. Mismatch. function for VANT.\n"
    "                      M[M]  : No use s/no. Mismatch. function for UK.\n"
    "                      P[p]  : Use when connect the DDC-Program by PQS.\n"
    "                            : (ex. : STAMPER Q P <enter>)\n\n"
    "           <option3>  N[n]  : No check PO serial no.\n"
    "                            : Use when connect the DDC-Program by PQS.\n"
    "                            : (ex. : STAMPER Q P N<enter>)";

// With the arguments Q P N, parse_stamper_options sets work_method 3, Use_PQS_Count 1 and
// PO_SerialNoCheck 0, and leaves nUseMismatch and SerialNoCheck at 1.
const char kStamperOptions[] =
    "Station options: option1 [option2 [option3]]; only the first character counts, in either case\n"
    "  option1  R  read only through the interface board (the default for any other letter)\n"
    "           W  write the EDID, read it back and verify it\n"
    "           V  verify through the video card (--ddc)\n"
    "           Q  verify for automatic operation\n"
    "  option2  S  no serial-number check of the label\n"
    "           A  the label mismatch check for all serial numbers\n"
    "           M  no label mismatch check\n"
    "           P  report to the PQS host on COM2 (with R, V or Q)\n"
    "  option3  N  no check of the serial number against the PO range (with P)\n";

// F1 29, F3 33, F5 24, F6 4, F7 80, F8 88, F9 99, F10 34, Home 32, PgUp 22, PgDn 23.
constexpr uint8_t kStamperKeys[][2] = {{0x3B, 29}, {0x3D, 33}, {0x3F, 24}, {0x40, 4},  {0x41, 80}, {0x42, 88},
                                       {0x43, 99}, {0x44, 34}, {0x47, 32}, {0x49, 22}, {0x51, 23}};

}  // namespace

// argv holds the options alone: argv[0] is option1, not the program name, so argc below 1 means
// that no option was given.
void take_command_line(Station& s, int argc, const char* const* argv) {
    clrscr(s);
    if (argc < 1) {
        console_print(s, s.build.usage);
        exit_program(s, 1);
    }
    s.build.parse_options(s, argc, argv);
}

// Does its work once per arming. The flag is cleared before anything else, so a second call, even
// one made from within the steps below, returns at once.
void shut_down_once(Station& s) {
    if (!s.shutdown_armed) return;
    s.shutdown_armed = false;
    platform::hold_exit_signals();
    // A monitor in the middle of its cycle is kept as cancelled; rows held back are written.
    Record_Finish(s);
    // Comes after Record_Finish, so the records are completed before the build's own hook closes
    // the station down.
    s.build.shutdown(s);
}

void run_production_station(Station& s, int argc, const char* const* argv) {
    take_command_line(s, argc, argv);
    // Armed after the options are taken, so the usage exit has nothing to shut down, and before
    // Station_Startup, so that a shutdown during start-up does its full work.
    s.shutdown_armed = true;
    Station_Startup(s);
    s.build.main_loop(s);
    shut_down_once(s);
    exit_program(s, 1);
}

// function_key_count must equal the number of pairs in kStamperKeys, as the pointer carries no
// length. release_number cuts the release text at the percent sign, so this one yields 4.45.11.
const Build kStamperBuild = {
    .program = Program::Stamper,
    .name = "stamper",
    .release = "<Ver 4.45.11%c>",
    .usage = kStamperUsage,
    .options_help = kStamperOptions,
    .parse_options = parse_stamper_options,
    .run = run_production_station,
    .shutdown = Station_Shutdown,
    .main_loop = Main_Loop,
    .data_file_name_max = 12,
    .function_keys = kStamperKeys,
    .function_key_count = 11,
    .has_mode_op = true,
    .mouse_required = false,
    .menu = Build::Menu::Stamper,
    .serial_params = 0xE3,
    .raise_com2_dtr = true,
    .eeprom_settle_ms = 800,
    .loop_waits_by_model = false,
    .start_reads_label = true,
    .readback_follows_write = true,
    .has_pqs_link = true,
    .pqs_labels_need_serial = true,
};

// Release 4.40: the same start-up and screens; it waits before the read-back by the model's
// choice in the loop, and a start signal in read-only mode reads at once.
const Build kStamp440Build = [] {
    // Copies the entry above, which must stay defined first in this file to be initialised by
    // then. A field changed there changes here too unless it is set again below.
    Build b = kStamperBuild;
    b.program = Program::Stamp440;
    b.name = "stamp440";
    b.release = "<Ver 4.40.11%c>";
    // Goes with loop_waits_by_model: the copied 800 ms is cleared because this release takes its
    // wait from the model.
    b.eeprom_settle_ms = 0;
    b.loop_waits_by_model = true;
    b.start_reads_label = false;
    b.pqs_labels_need_serial = false;
    return b;
}();

}  // namespace station
