// Fuzz target: any file contents through edidview's reader and, when they read as an EDID,
// the station's model lookup and every screen the decoder draws (descriptors 1 to 4 and the
// standard timings). Nothing may be written outside a buffer or the screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "builds/builds.h"
#include "data/param.h"
#include "edidview/edidview.h"
#include "station/station.h"
#include "viewer/decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace station;
    edidview::Input in;
    std::string why;
    if (!edidview::parse_input(std::string_view(reinterpret_cast<const char*>(data), size), in, why)) return 0;
    // One viewer for every input: each load clears what the one before left.
    static edidview::Viewer v(kStamperBuild);
    if (!v.load("fuzz.bin", in, why)) return 0;
    // The screens as main_screen and standard_screen draw them, without the text dump.
    Station& s = v.station();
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
