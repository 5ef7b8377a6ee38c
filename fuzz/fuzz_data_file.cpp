// Fuzz target: any bytes as station data files (a 128-byte EDID with its option byte, a
// 256-byte one, or a file cut short) loaded as a load command loads them: the reader, the
// model lookup, the production date stamped in (the week, the year, the date block a digital
// EDID asks for), the checksums and the screen, for each program, with a digital file too.
//
// Input: four bytes of set-up, then the analog file; with a digital file, two more bytes
// before the analog file give its length, and the digital file follows it.
//   byte 0  bits 0-1 the program (stamper, stamp440, qcstamp, stamper2); bit 2 a digital file
//   byte 1  the year from 1980 (so also years the station refuses); byte 2 the month (0-15);
//   byte 3  the day (0-31)
// Checked: a file that lacks more than its checksum pair is refused and leaves the buffers as
// they were; a load that is taken holds bytes of 8 bits only, the week and year of its date,
// and checksums that make each block of the EDID sum to 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "builds/builds.h"
#include "data/loaddata.h"
#include "data/modelinf.h"
#include "data/param.h"
#include "fuzz_support.h"
#include "platform/machine.h"
#include "station/ddc.h"
#include "station/station.h"

namespace {

using namespace station;

const Build* const kBuilds[] = {&kStamperBuild, &kStamp440Build, &kQcStampBuild, &kStamper2Build};

// How the station counts a data file, worked out here on its own: carriage returns dropped,
// Ctrl-Z ends it, at most 514 characters; line ends after the last other character are not
// digits; only the checksum pair may be missing.
bool cut_short(const uint8_t* p, size_t n) {
    int count = 0, trailing = 0;
    for (size_t i = 0; i < n && count < 514; ++i) {
        if (p[i] == 0x1A) break;
        if (p[i] == '\r') continue;
        trailing = p[i] == '\n' ? trailing + 1 : 0;
        ++count;
    }
    const int bytes = count > 258 ? 256 : 128;
    return count - trailing < 2 * bytes - 2;
}

// A station as a program leaves it at the start of its main loop (model table counted,
// buffers set up and shown), once per program.
const Station& fresh(const Build& build) {
    static platform::IdleMachine idle;
    static std::unique_ptr<Station> made[4];
    std::unique_ptr<Station>& s = made[static_cast<int>(build.program)];
    if (!s) {
        s = std::make_unique<Station>(idle.m, build);
        s->work_method = 1;
        Count_ModelInfo(*s);
        Init_Buffers(*s, 253);
        Display_data(*s, s->analog_digital);
    }
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const Build& build = *kBuilds[data[0] & 3];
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

    static platform::IdleMachine idle;
    Station s(idle.m, build);
    fuzz::AllStationGroups::copy(s, fresh(build));
    int16_t before[256];
    std::memcpy(before, s.data, sizeof before);

    int r = 0;
    try {
        r = Load_Files_Direct(s, analog.path().c_str(), "analog.hex", dual ? digital.path().c_str() : nullptr,
                              "digital.hex", year, month, day);
    } catch (const platform::ScriptFinished&) {
        return 0;  // it waited for a key
    }
    const bool valid_date = Valid_Production_Date(year, month, day);
    if (!valid_date || cut_short(data, analog_size)) {
        if (r != -1 || std::memcmp(before, s.data, sizeof before) != 0) std::abort();
        return 0;
    }
    if (dual && cut_short(data + analog_size, size - analog_size) && r != -1) std::abort();
    if (r != 1) return 0;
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
    return 0;
}
