// Fuzz target: any bytes as station data files (a 128-byte EDID with its option byte, a
// 256-byte one, the EDID 2.0 build's 256-byte block, or a file cut short) loaded as a load
// command loads them: the reader, the model lookup, the production date stamped in (the week,
// the year, the date block a digital EDID asks for), the checksums and the screen, for each
// program, with a digital file too.
//
// Input: four bytes of set-up, then the analog file; with a digital file, two more bytes
// before the analog file give its length, and the digital file follows it.
//   byte 0  bits 0-1 the program (stamper, stamp440, qcstamp, stamper2); bit 2 a digital file
//   byte 1  the year from 1980 (so also years the station refuses); byte 2 the month (0-15);
//   byte 3  the day (0-31)
// Checked: a file that lacks more than its checksum pair, that holds a character other than a
// hex digit (either case) before its last digit, or a date the date entry refuses, is refused
// and leaves the EDID as it was; a load that is taken holds bytes of 8 bits only,
// the week and year of its date, and checksums that make each block of the EDID sum to 0;
// the EDID 2.0 build changes nothing else of the block it read.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "builds/builds.h"
#include "data/loaddata.h"
#include "data/loaddata2.h"
#include "data/modelinf.h"
#include "data/param.h"
#include "fuzz_support.h"
#include "platform/machine.h"
#include "station/ddc.h"
#include "station/station.h"

namespace {

using namespace station;

// How the station counts a data file, worked out here on its own: carriage returns dropped,
// Ctrl-Z ends it, at most 514 characters; line ends after the last other character are not
// digits; only the checksum pair may be missing. The EDID 2.0 build always reads 256 bytes.
bool cut_short(const uint8_t* p, size_t n, bool edid2) {
    int count = 0, trailing = 0;
    for (size_t i = 0; i < n && count < 514; ++i) {
        if (p[i] == 0x1A) break;
        if (p[i] == '\r') continue;
        trailing = p[i] == '\n' ? trailing + 1 : 0;
        ++count;
    }
    const int bytes = edid2 || count > 258 ? 256 : 128;
    return count - trailing < 2 * bytes - 2;
}

// A character other than a hex digit, in either case, before the last digit of what the
// station reads (carriage returns dropped, Ctrl-Z ends it, at most 514 characters).
bool stray_character(const uint8_t* p, size_t n) {
    int count = 0;
    bool other = false;
    for (size_t i = 0; i < n && count < 514; ++i) {
        if (p[i] == 0x1A) break;
        if (p[i] == '\r') continue;
        ++count;
        const bool hex = std::isxdigit(p[i]);
        if (hex && other) return true;
        if (!hex) other = true;
    }
    return false;
}

// The production programs: bytes of 8 bits, each block of the EDID summing to 0, the week
// and the year of the date in bytes 16 and 17 of both EDIDs.
void check_load(const Station& s, int year, int month, int day) {
    for (const EdidBuffer* b : {&s.data, &s.data2}) {
        for (int k = 0; k < 256; ++k)
            if ((*b)[k] < 0 || (*b)[k] > 255) std::abort();
        // The second block of a 128-byte EDID is not the monitor's: its checksum is not kept.
        const int bytes = b == &s.data ? s.max_byte1 : s.max_byte2;
        for (int block = 0; block < bytes; block += 128) {
            int sum = 0;
            for (int k = block; k < block + 128; ++k) sum += (*b)[k];
            if (sum % 256 != 0) std::abort();
        }
        if ((*b)[17] != year - 1990 || (*b)[16] != (Week_Of(year - 1990, month, day) & 0xFF)) std::abort();
    }
}

// The EDID 2.0 build: the block as read, but for the week in byte 5, the year in bytes 6 and
// 7 (low byte first) and the checksum in byte 255 that makes the block sum to 0.
void check_load_edid2(const Station& s, const uint8_t* file, size_t size, int year, int month, int day) {
    DataFileReading r;
    for (size_t i = 0; i < size; ++i)
        if (!r.take(file[i])) break;
    int sum = 0;
    for (int k = 0; k < 256; ++k) {
        if (s.data[k] < 0 || s.data[k] > 255) std::abort();
        if (k != 5 && k != 6 && k != 7 && k != 255 && s.data[k] != r.assembled[k]) std::abort();
        sum += s.data[k];
    }
    if (sum % 256 != 0) std::abort();
    if (s.data[5] != Week_Of(year - 1990, month, day) || s.data[6] != (year & 0xFF) || s.data[7] != year >> 8)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const Build& build = fuzz::program_from(data[0]);
    const bool edid2 = build.program == Program::Stamper2;
    const bool dual = data[0] & 4;
    const int year = 1980 + data[1], month = data[2] % 16, day = data[3] % 32;
    data += 4;
    size -= 4;
    size_t analog_size = size;
    if (dual) {
        if (size < 2) return 0;
        analog_size = (data[0] | data[1] << 8) % (size - 1);
        data += 2;
        size -= 2;
    }
    static fuzz::MemFile analog, digital;
    analog.set(data, analog_size);
    if (dual) digital.set(data + analog_size, size - analog_size);

    Station s(fuzz::loading_machine(), build);
    fuzz::AllStationGroups::copy(s, *fuzz::started(build, "W", nullptr).s);
    int16_t before[256];
    std::memcpy(before, s.data, sizeof before);

    const char* digital_path = dual ? digital.path().c_str() : nullptr;
    const int r = edid2 ? Load_Files_Direct_edid2(s, analog.path().c_str(), "analog.hex", digital_path, "digital.hex",
                                                  year, month, day)
                        : Load_Files_Direct(s, analog.path().c_str(), "analog.hex", digital_path, "digital.hex", year,
                                            month, day);
    // A load refused leaves the EDID as it was (the screen's refresh remakes its checksums).
    if (!Valid_Production_Date(year, month, day) || cut_short(data, analog_size, edid2) ||
        stray_character(data, analog_size)) {
        if (r != -1) std::abort();
        for (int k = 0; k < 256; ++k)
            if (k != 127 && k != 255 && s.data[k] != before[k]) std::abort();
        return 0;
    }
    if (dual &&
        (edid2 || cut_short(data + analog_size, size - analog_size, false) ||
         stray_character(data + analog_size, size - analog_size)) &&
        r != -1)
        std::abort();
    if (r != 1) return 0;
    if (edid2) check_load_edid2(s, data, analog_size, year, month, day);
    else check_load(s, year, month, day);
    return 0;
}
