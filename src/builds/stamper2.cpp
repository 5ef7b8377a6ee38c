// The EDID 2.0 build, release 1.20.
#include "builds/builds.h"
#include "data/modelinf2.h"
#include "data/param2.h"
#include "link/pciic.h"
#include "station/ddc.h"
#include "station/ddc2.h"
#include "station/station.h"
#include "station/video.h"

namespace station {

void parse_stamper2_options(Station& s, int argc, const char* const* argv);

namespace {
const char kStamper2Usage[] =
    "This program is DDC for input or verify EDID\n"
    "Usage : DDC [option1] \n\n"
    "           <option1>  R[r]  : Read only  by using I/F B'D.\n"
    "                      W[w]  : Write only by using I/F B'D.\n"
    "                      Q[q]  : Verify for QC by using I/F B'D.\n"
    "                      V[v]  : Verify EEPROM by using Video Card.\n\n";

const char kStamper2Options[] =
    "Station options: option1; only the first character counts, in either case\n"
    "  option1  R  read only through the interface board (the default for any other letter)\n"
    "           W  write the EDID 2.0 block, read it back and verify it\n"
    "           Q  verify for QC\n"
    "           V  verify through the video card (--ddc)\n";

// F1 29, F3 33, F5 24, F6 4, F10 34, PgUp 22, PgDn 23.
constexpr uint8_t kStamper2Keys[][2] = {{0x3B, 29}, {0x3D, 33}, {0x3F, 24}, {0x40, 4},
                                        {0x44, 34}, {0x49, 22}, {0x51, 23}};

// Ends the program after the loop (and on a signal or the end of a script): the printer port
// of the interface board re-initialised, the screen cleared. No serial line was opened and
// the video mode is left as it is.
void shutdown_stamper2(Station& s) {
    Port_init(s);
    clrscr(s);
}

void run_stamper2(Station& s, int argc, const char* const* argv) {
    take_command_line(s, argc, argv);
    SetSegment(s);
    MouseReset(s);  // ends the program when no mouse answers
    CursorOn(s);
    s.shutdown_armed = true;
    GetSpeed(s);
    Count_ModelInfo_edid2(s);
    s.tno = 1;
    s.T = 1;
    // Start pattern: entries 38 to 255 hold 1, the rest 0.
    Init_Buffers(s, 255);
    for (int i = 0; i < 256; ++i) s.data2[i] = (i >= 38) ? 1 : 0;
    clrscr(s);
    Display_data_edid2(s, s.tno);
    s.key = 0;
    s.build.main_loop(s);
    shutdown_stamper2(s);
    exit_program(s, 1);
}
}  // namespace

const Build kStamper2Build = {
    .program = Program::Stamper2,
    .name = "stamper2",
    .release = "<Ver 1.20.%c>",
    .usage = kStamper2Usage,
    .options_help = kStamper2Options,
    .parse_options = parse_stamper2_options,
    .run = run_stamper2,
    .shutdown = shutdown_stamper2,
    .main_loop = Main_Loop_edid2,
    .data_file_name_max = 40,
    .function_keys = kStamper2Keys,
    .function_key_count = 7,
    .has_mode_op = false,
    .mouse_required = true,
    .menu = Build::Menu::Stamper2,
    .serial_params = 0xE3,
    .raise_com2_dtr = false,
    .eeprom_settle_ms = 0,
    .loop_waits_by_model = false,
    .start_reads_label = false,
    // Its own loop has no read-back after a write: the write checks every page itself, and
    // its good screen gives the OK.
    .readback_follows_write = false,
};

}  // namespace station
