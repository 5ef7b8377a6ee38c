// Fuzz target: any file contents through each of edidview's input readers: the binary EDID,
// the station's data-file form, the hex dump inside other text, and the --dump reading (a
// data file read as a plain hex dump, as --to-hex reads every file), from a file on disk as
// the tool reads it; an input that reads as an EDID is then loaded as the station loads it.
//
// Checked: a reading gives 128 or 256 bytes that begin with the EDID header (a data file's
// station reading may differ, and is told), or a 256-byte EDID 2.0 block (version byte 2x);
// the station's data-file form of a hex-dump reading (--to-hex) reads back, as a data file,
// as the very bytes meant, of the same kind, with nothing to tell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "builds/builds.h"
#include "edidview/edidview.h"
#include "fuzz_support.h"

namespace {

using namespace station;

constexpr uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

bool sound(const edidview::Input& in) {
    if (in.bytes.size() != 128 && in.bytes.size() != 256) return false;
    if (in.edid2) return in.bytes.size() == 256 && (in.bytes[0] >> 4) == 2;
    return in.form == edidview::Input::Form::StationHex || std::memcmp(in.bytes.data(), kHeader, 8) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemFile file;
    file.set(data, size);
    // One viewer of each kind, as the tool has them: an EDID 2.0 block is the EDID 2.0 build's.
    static edidview::Viewer viewer1(kStamperBuild), viewer2(kStamper2Build);
    for (bool as_dump : {false, true}) {
        edidview::Input in;
        std::string why;
        if (!edidview::read_input(file.path(), in, why, as_dump)) {
            if (why.empty()) std::abort();  // a refusal always says why
            continue;
        }
        if (!sound(in)) std::abort();
        if (as_dump) {
            // --to-hex: a clean data file of the bytes meant.
            const std::string hex = edidview::to_station_hex(in.bytes);
            edidview::Input back;
            if (!edidview::parse_input(hex, back, why) || back.form != edidview::Input::Form::StationHex ||
                back.bytes != in.bytes || back.edid2 != in.edid2 || !back.note.empty())
                std::abort();
        }
        (in.edid2 ? viewer2 : viewer1).load("fuzz.hex", in, why);
    }
    return 0;
}
