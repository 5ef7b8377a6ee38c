// Fuzz target: labels typed at the label prompt of each program, through the character check,
// the buyer's analyser, its sequence rule, the out-of-sequence and duplicate prompts, and, for
// a label taken, the set/box label check that follows the program's write or read, with the
// keys that follow. No rule may read or write outside the label buffers or the EDID buffers.
//
// Input: five bytes of set-up, then the previous good label up to a line feed, then the keys
// (a line feed is Enter, 0xF3, 0xF5, 0xF6 the function keys F3, F5, F6; every other byte is the
// key of that character).
//   byte 0  bit 0 release 4.40; bits 1-2 ZEL_label; bit 3 colour data (read-only mode); bit 4 option A;
//           bit 5 option S; bit 6 no serial-number descriptor; bit 7 no serial number
//   byte 1  buyer index (one below 0 and one past the table included)
//   byte 2  bits 0-3 Dmonth (0 to 13); bits 4-5 the program: 0 and 3 the production station
//           (release 4.40 by byte 0), 1 the QC build, 2 the EDID 2.0 build (its EDID 2.0 block
//           from examples/edid2_basic.hex, where bytes 3 and 4 set bytes 6 and 5 instead)
//   byte 3  EDID byte 17 (year - 1990); byte 4 EDID byte 16 (week)
// fuzz/labels/ holds a seed of each buyer's good labels (python3 fuzz/make_label_seeds.py).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "builds/builds.h"
#include "data/loaddata.h"
#include "fuzz_support.h"
#include "link/iic_com.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "serial_no/barcode.h"
#include "serial_no/barcode2.h"
#include "serial_no/buyer_table.h"
#include "serial_no/mismatch.h"
#include "station/station.h"

namespace {

using namespace station;

// The EDID 2.0 block of the example data file, as the station's reader takes it.
void load_edid2_example(Station& s) {
    std::string text, why;
    if (!platform::read_regular_file(std::string(STATION_SOURCE_DIR) + "/examples/edid2_basic.hex", 4096, text, why))
        std::abort();
    DataFileReading r;
    for (char c : text)
        if (!r.take(static_cast<unsigned char>(c))) break;
    for (int k = 0; k < 256; ++k) s.data[k] = s.data2[k] = r.assembled[k];
}

// A station holding a label model's EDID, once per program.
const Station& fresh(const Build& build) {
    static platform::IdleMachine idle;
    static std::unique_ptr<Station> made[4];
    std::unique_ptr<Station>& s = made[static_cast<int>(build.program)];
    if (!s) {
        s = std::make_unique<Station>(idle.m, build);
        if (build.program == Program::Stamper2) {
            load_edid2_example(*s);
        } else {
            for (int k = 0; k < 128; ++k) s->data[k] = s->data2[k] = fuzz::kLabelEdid[k];
        }
    }
    return *s;
}

const Build& program_of(const uint8_t* data) {
    switch ((data[2] >> 4) & 3) {
    case 1: return kQcStampBuild;
    case 2: return kStamper2Build;
    default: return (data[0] & 1) ? kStamp440Build : kStamperBuild;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint8_t flags = data[0];
    const Build& build = program_of(data);
    const bool edid2 = build.program == Program::Stamper2;

    static platform::VirtualClock clock;
    fuzz::FuzzKeyboard* keyboard = nullptr;
    platform::Machine& m = fuzz::KeyMachine::with(clock, &keyboard);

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
    s.Dmonth = (data[2] & 0x0F) % 14;
    // The production date: bytes 16 and 17 of an EDID 1.x, bytes 5 and 6 of an EDID 2.0 block.
    s.data[edid2 ? 6 : 17] = s.data2[edid2 ? 6 : 17] = data[3];
    s.data[edid2 ? 5 : 16] = s.data2[edid2 ? 5 : 16] = data[4];

    size_t i = 5;
    for (int n = 0; i < size && data[i] != '\n'; ++i)
        if (n < kLabelMax) s.OldBarcode[n++] = static_cast<char>(data[i]);
    if (++i < size) keyboard->type(data + i, size - i);

    try {
        s.key = 33;
        switch (build.program) {
        case Program::QcStamp: Read_Barcode_qc(s, s.WhatModel); break;
        case Program::Stamper2: Read_Barcode_edid2(s, s.WhatModel); break;
        default: Read_Barcode(s, s.WhatModel); break;
        }
        if (s.key != 27 && s.key != 26) return 0;
        // The monitor read back what was written; the second label follows.
        std::memcpy(s.data1, s.data, sizeof s.data1);
        s.MISMATCH_CHECK = 1;
        const Buyer buyer = buyer_of(build.program, s.WhatModel);
        switch (build.program) {
        case Program::QcStamp: Label_Check_After_Read_qc(s); break;
        case Program::Stamper2:
            if (buyer == Buyer::ZEL) ZEL_mismatch_check_edid2(s);
            break;
        default:
            if (buyer == Buyer::ZEL) ZEL_mismatch_check(s);
            else ElseBuyer_mismatch_check(s);
            break;
        }
    } catch (const fuzz::OutOfKeys&) {
    }
    return 0;
}
