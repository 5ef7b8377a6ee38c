// Fuzz target: any bytes as the 256-byte EDID 2.0 block of the EDID 2.0 build, drawn as its
// refresh draws it: the identification block and every page (0 to 5, so also the pages that
// show only the frame). Input in the station's data-file form (hex digit pairs, as the
// example files are) is read as the bytes it spells; anything else is taken as raw bytes.
// No structure may be read outside the block, nothing drawn outside rows 3 to 24, and the
// checksum must leave the block summing to 0.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "builds/builds.h"
#include "platform/machine.h"
#include "station/station.h"
#include "station/video.h"
#include "viewer/decoding2.h"

namespace {

int hex_value(uint8_t c) { return std::isdigit(c) ? c - '0' : c - 'A' + 10; }

bool is_data_file(const uint8_t* data, size_t size) {
    if (size < 512) return false;
    for (size_t i = 0; i < 512; ++i)
        if (!std::isdigit(data[i]) && !(data[i] >= 'A' && data[i] <= 'F')) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One station for every input: the block is set whole, and every page is drawn afresh.
    static platform::IdleMachine idle;
    static station::Station s(idle.m, station::kStamper2Build);

    const bool hex = is_data_file(data, size);
    for (int k = 0; k < 256; ++k) {
        const size_t i = static_cast<size_t>(k);
        int v = 0;
        if (hex)
            v = hex_value(data[2 * i]) * 16 + hex_value(data[2 * i + 1]);
        else if (i < size)
            v = data[i];
        s.data[k] = static_cast<int16_t>(v);
    }

    // The title rows and the key bar belong to the refresh around the decoder.
    const std::string mark(80, '#');
    for (int row : {0, 1, 24}) station::WriteString(s, 0, row, mark.c_str(), 0x74);
    for (int tno = 0; tno <= 5; ++tno) {
        s.tno = tno;
        station::Display_EDID2(s, tno);
        for (int row : {0, 1, 24})
            if (s.m.screen.row_bytes(row) != mark) std::abort();
    }
    int sum = 0;
    for (int k = 0; k < 256; ++k) sum += s.data[k];
    if (sum % 256 != 0) std::abort();
    return 0;
}
