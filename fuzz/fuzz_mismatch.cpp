// Fuzz target: the second label of the set/box label check after a good write (or read),
// against any state the label step can leave (the serial descriptor it chose, the ZEL label
// kind, what the read-back holds there) and against any first label: the production
// station's ZEL check and its check of every other buyer, the QC build's ZEL and ARVELO
// checks, the EDID 2.0 build's ZEL check, with their retries and the final refusal.
//
// Input: three bytes of set-up, then the first label up to a line feed, then 18 bytes of the
// read-back descriptor, then the keys (a line feed is Enter).
//   byte 0  bit 0 release 4.40; bit 1 the ZEL check; bits 2-4 the serial descriptor's number
//           (0 to 7: 1 to 4 are descriptors); bit 5 the first label was a set label; bits 6-7
//           the data file's ZEL form (0 to 3)
//   byte 1  the mismatch check switch (1 on; other values too)
//   byte 2  bit 0 the written EDID's descriptor is not the read-back one (a timing stays);
//           bits 1-2 the program: 0 and 3 the production station (release 4.40 by byte 0), 1 the
//           QC build (byte 0's bit 1: the ZEL check, else ARVELO's), 2 the EDID 2.0 build (its ZEL
//           check; the 18 bytes are its serial string at 0x28); bit 3 colour data
// Checked: the production station's check of every other buyer passes only for a reading
// equal to the first label.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "builds/builds.h"
#include "fuzz_support.h"
#include "platform/machine.h"
#include "serial_no/barcode2.h"
#include "serial_no/label_fields.h"
#include "serial_no/mismatch.h"
#include "station/station.h"

namespace {

using namespace station;

const Station& fresh(const Build& build) {
    static platform::IdleMachine idle;
    static std::unique_ptr<Station> made[4];
    std::unique_ptr<Station>& s = made[static_cast<int>(build.program)];
    if (!s) {
        s = std::make_unique<Station>(idle.m, build);
        s->work_method = 1;
        for (int k = 0; k < 128; ++k) s->data[k] = s->data1[k] = s->data2[k] = fuzz::kLabelEdid[k];
    }
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const int program = (data[2] >> 1) & 3;
    const Build& build = program == 1   ? kQcStampBuild
                         : program == 2 ? kStamper2Build
                         : (flags & 1)  ? kStamp440Build
                                        : kStamperBuild;

    static platform::VirtualClock clock;
    fuzz::FuzzKeyboard* keyboard = nullptr;
    platform::Machine& m = fuzz::KeyMachine::with(clock, &keyboard);

    Station s(m, build);
    fuzz::AllStationGroups::copy(s, fresh(build));
    s.nSerialIndex = (flags >> 2) & 7;
    s.What_label = (flags & 0x20) ? 2 : 1;
    s.ZEL_label = flags >> 6;
    s.MISMATCH_CHECK = data[1];
    s.flag_CMS = (data[2] >> 3) & 1;
    const bool timing_written = data[2] & 1;

    size_t i = 3;
    for (int n = 0; i < size && data[i] != '\n'; ++i)
        if (n < kLabelMax) s.barbuff[n++] = static_cast<char>(data[i]);
    ++i;
    char first[kLabelMax + 1];
    std::memcpy(first, s.barbuff, sizeof first);
    first[kLabelMax] = '\0';
    if (build.program == Program::Stamper2 || (s.nSerialIndex >= 1 && s.nSerialIndex <= 4)) {
        const int base = build.program == Program::Stamper2 ? 0x28 : labels::descriptor_base(s.nSerialIndex);
        for (int k = 0; k < 18 && i < size; ++k, ++i) {
            s.data1[base + k] = data[i];
            if (!timing_written) s.data[base + k] = data[i];
        }
    }
    if (i < size) keyboard->type(data + i, size - i);

    const bool zel = flags & 2;
    int r = 0;
    try {
        switch (build.program) {
        case Program::QcStamp: r = zel ? ZEL_mismatch_check_qc(s) : ARVELO_mismatch_check(s); break;
        case Program::Stamper2: r = ZEL_mismatch_check_edid2(s); break;
        default: r = zel ? ZEL_mismatch_check(s) : ElseBuyer_mismatch_check(s); break;
        }
    } catch (const fuzz::OutOfKeys&) {
        return 0;
    }
    if (r != 1 && r != -1) std::abort();
    const bool general = !zel && (build.program == Program::Stamper || build.program == Program::Stamp440);
    if (general && r == 1 && s.MISMATCH_CHECK == 1 && std::strcmp(s.barbuff, first) != 0) std::abort();
    return 0;
}
