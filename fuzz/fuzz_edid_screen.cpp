// Fuzz target: any file contents through edidview's reader and, when they read as an EDID,
// the station's model lookup and every screen the decoder draws (descriptors 1 to 4 and the
// standard timings). Nothing may be written outside a buffer or the screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "builds/builds.h"
#include "edidview/edidview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace station;
    edidview::Input in;
    std::string why;
    if (!edidview::parse_input(std::string_view(reinterpret_cast<const char*>(data), size), in, why)) return 0;
    edidview::Viewer v(kStamperBuild);
    if (!v.load("fuzz.bin", in, why)) return 0;
    for (int tno = 0; tno <= 5; ++tno) v.main_screen(tno);
    v.standard_screen(1);
    return 0;
}
