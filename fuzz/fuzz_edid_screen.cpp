// Fuzz target: any file contents through edidview's reader and, when they read as an EDID,
// the station's model lookup and every screen the decoder draws (descriptors 1 to 4 and the
// standard timings; an EDID 2.0 block's identification block and pages as edidview shows
// them). Nothing may be written outside a buffer or the screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "builds/builds.h"
#include "data/param.h"
#include "data/param2.h"
#include "edidview/edidview.h"
#include "station/station.h"
#include "station/video.h"
#include "viewer/decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace station;
    edidview::Input in;
    std::string why;
    if (!edidview::parse_input(std::string_view(reinterpret_cast<const char*>(data), size), in, why)) return 0;
    // One viewer of each kind for every input, as the tool has them (each load clears what
    // the one before left); an EDID 2.0 block is the EDID 2.0 build's, with its pages.
    static edidview::Viewer viewer1(kStamperBuild), viewer2(kStamper2Build);
    edidview::Viewer& v = in.edid2 ? viewer2 : viewer1;
    if (!v.load("fuzz.bin", in, why)) return 0;
    // The screens as main_screen and standard_screen draw them, without the text dump.
    Station& s = v.station();
    if (in.edid2) {
        for (int tno = 0; tno <= 5; ++tno) {
            clrscr(s);
            Display_data_edid2(s, tno);
        }
        return 0;
    }
    for (int tno = 0; tno <= 5; ++tno) {
        s.tno = tno;
        s.old_tno = s.tno;
        Display_data(s, 0);
    }
    s.tno = s.old_tno = 1;
    Display_data(s, 0);
    D_stn_timing(s);
    return 0;
}
