// Fuzz target: labels typed at the label prompt, through the character check, the buyer's
// analyser, its sequence rule, the out-of-sequence and duplicate prompts, and, for a label
// taken, the set/box label check with the keys that follow. No rule may read or write
// outside the label buffers or the EDID buffers.
//
// Input: five bytes of set-up, then the previous good label up to a line feed, then the keys
// (a line feed is Enter, 0xF3, 0xF5, 0xF6 the function keys F3, F5, F6; every other byte is the
// key of that character).
//   byte 0  bit 0 release 4.40; bits 1-2 ZEL_label; bit 3 colour data (read-only mode); bit 4 option A;
//           bit 5 option S; bit 6 no serial-number descriptor; bit 7 no serial number
//   byte 1  buyer index (one below 0 and one past the table included)
//   byte 2  Dmonth (0 to 13); byte 3 EDID byte 17 (year - 1990); byte 4 EDID byte 16 (week)
// fuzz/labels/ holds a seed of each buyer's good labels (python3 fuzz/make_label_seeds.py).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "builds/builds.h"
#include "fuzz_support.h"
#include "link/iic_com.h"
#include "platform/keyboard.h"
#include "serial_no/barcode.h"
#include "serial_no/buyer_table.h"
#include "serial_no/mismatch.h"
#include "station/station.h"

namespace {

using namespace station;

// A station holding the label model's EDID, once per program.
const Station& fresh(const Build& build) {
    static platform::IdleMachine idle;
    static std::unique_ptr<Station> made[2];
    std::unique_ptr<Station>& s = made[build.program == Program::Stamp440];
    if (!s) {
        s = std::make_unique<Station>(idle.m, build);
        for (int k = 0; k < 128; ++k) s->data[k] = s->data2[k] = fuzz::kLabelEdid[k];
    }
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint8_t flags = data[0];
    const Build& build = (flags & 1) ? kStamp440Build : kStamperBuild;

    static platform::VirtualClock clock;
    static fuzz::FuzzKeyboard keyboard;
    static platform::NoMouse mouse;
    static platform::FixedVideoBios video;
    static platform::IdleParallelPort lpt;
    static platform::IdleUart com1, com2;
    static platform::Machine m;
    m.plug(clock, keyboard, mouse, video, lpt, com1, com2);
    m.screen = platform::TextScreen{};
    keyboard.clear();

    Station s(m, build);
    fuzz::AllStationGroups::copy(s, fresh(build));
    // Colour-data labels in read-only mode: write mode appends every checked monitor to the
    // day's CMS file, which a fuzz run must not grow.
    s.work_method = (flags & 0x08) ? 0 : 1;
    if (flags & 0x40) s.data[108 + 3] = s.data2[108 + 3] = 0xFE;  // no serial-number descriptor
    s.ZEL_label = (flags >> 1) & 3;
    s.flag_CMS = (flags >> 3) & 1;
    s.nAllMismatchCheck = (flags >> 4) & 1;
    s.SerialNoCheck = (flags & 0x20) ? 0 : 1;
    s.flag_SN = (flags & 0x80) ? 0 : 1;
    const int rows = buyer_table(build.program).count;
    s.WhatModel = data[1] % (rows + 2) - 1;
    s.Dmonth = data[2] % 14;
    s.data[17] = s.data2[17] = data[3];
    s.data[16] = s.data2[16] = data[4];

    size_t i = 5;
    for (int n = 0; i < size && data[i] != '\n'; ++i)
        if (n < kLabelMax) s.OldBarcode[n++] = static_cast<char>(data[i]);
    if (++i < size) keyboard.type(data + i, size - i);

    try {
        s.key = 33;
        Read_Barcode(s, s.WhatModel);
        if (s.key != 27 && s.key != 26) return 0;
        // The monitor read back what was written; the second label follows.
        std::memcpy(s.data1, s.data, sizeof s.data1);
        s.MISMATCH_CHECK = 1;
        if (buyer_of(build.program, s.WhatModel) == Buyer::ZEL) ZEL_mismatch_check(s);
        else ElseBuyer_mismatch_check(s);
    } catch (const fuzz::OutOfKeys&) {
    }
    return 0;
}
