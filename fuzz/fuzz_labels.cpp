// Fuzz target: labels typed at the label prompt, through the character check, the buyer's
// analyser, its sequence rule, the out-of-sequence and duplicate prompts, and, for a label
// taken, the set/box label check with the keys that follow. No rule may read or write
// outside the label buffers or the EDID buffers.
//
// Input: five bytes of set-up, then the previous good label up to a line feed, then the keys
// (a line feed is Enter; every other byte is the key of that character).
//   byte 0  bit 0 release 4.40; bits 1-2 ZEL_label; bit 3 colour data (read-only mode); bit 4 option A;
//           bit 5 option S; bit 6 no serial-number descriptor; bit 7 no serial number
//   byte 1  buyer index (one below 0 and one past the table included)
//   byte 2  Dmonth (0 to 13); byte 3 EDID byte 17 (year - 1990); byte 4 EDID byte 16 (week)
// fuzz/labels/ holds a seed of each buyer's good labels (python3 fuzz/make_label_seeds.py).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>

#include "builds/builds.h"
#include "link/iic_com.h"
#include "platform/headless/script.h"
#include "platform/keyboard.h"
#include "serial_no/barcode.h"
#include "serial_no/buyer_table.h"
#include "serial_no/mismatch.h"
#include "station/station.h"

namespace {

struct OutOfKeys {};

// The fuzz input's keys, typed a line at a time as an operator does: a line arrives when the
// program waits for a key, or when it has polled for a while (the reset waits); the waits
// that outlast the input end the run.
class FuzzKeyboard final : public platform::Keyboard {
public:
    bool key_waiting() override {
        if (!q.empty()) return true;
        if (++idle_polls > 50 && next_line()) return true;
        if (idle_polls > 5000) throw OutOfKeys{};
        return false;
    }
    uint16_t read_key() override {
        if (q.empty() && !next_line()) throw OutOfKeys{};
        const uint16_t w = q.front();
        q.pop_front();
        return w;
    }
    bool next_line() {
        if (lines.empty()) return false;
        while (!lines.empty()) {
            const uint16_t w = lines.front();
            lines.pop_front();
            q.push_back(w);
            if (w == platform::keys::Enter) break;
        }
        idle_polls = 0;
        return true;
    }
    std::deque<uint16_t> q, lines;
    unsigned idle_polls = 0;
};

void load_edid(station::Station& s, bool serial_descriptor) {
    static const uint8_t kEdid[128] = {
        0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x44, 0x52, 0x20, 0x17, 0x00, 0x00, 0x00, 0x00,
        0x0A, 0x0E, 0x01, 0x03, 0x0E, 0x22, 0x1B, 0x78, 0xEE, 0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26,
        0x0F, 0x50, 0x54, 0xBF, 0xEF, 0x80, 0x81, 0x80, 0x71, 0x4F, 0x61, 0x4F, 0x45, 0x4F, 0x01, 0x01,
        0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x30, 0x2A, 0x00, 0x98, 0x51, 0x00, 0x2A, 0x40, 0x30, 0x70,
        0x13, 0x00, 0x52, 0x0E, 0x11, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0xFD, 0x00, 0x38, 0x4C, 0x1E,
        0x51, 0x0E, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x42,
        0x52, 0x2D, 0x31, 0x37, 0x32, 0x30, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFF,
        0x00, 0x53, 0x51, 0x2D, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x0A, 0x20, 0x00, 0x00,
    };
    for (int k = 0; k < 128; ++k) s.data[k] = s.data2[k] = kEdid[k];
    if (!serial_descriptor) s.data[108 + 3] = s.data2[108 + 3] = 0xFE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace station;
    if (size < 5) return 0;
    const uint8_t flags = data[0];
    const Build& build = (flags & 1) ? kStamp440Build : kStamperBuild;

    platform::Machine m;
    platform::VirtualClock clock;
    FuzzKeyboard keyboard;
    platform::NoMouse mouse;
    platform::FixedVideoBios video;
    platform::IdleParallelPort lpt;
    platform::IdleUart com1, com2;
    platform::HeadlessFrontEnd front;
    m.plug(clock, keyboard, mouse, video, lpt, com1, com2, &front);

    Station s(m, build);
    // Colour-data labels in read-only mode: write mode appends every checked monitor to the
    // day's CMS file, which a fuzz run must not grow.
    s.work_method = (flags & 0x08) ? 0 : 1;
    load_edid(s, !(flags & 0x40));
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
    for (++i; i < size; ++i) {
        const uint8_t c = data[i];
        const uint16_t w = platform::key_word_for_char(c);
        keyboard.lines.push_back(c == '\n' ? platform::keys::Enter : (w ? w : c));
    }

    try {
        s.key = 33;
        Read_Barcode(s, s.WhatModel);
        if (s.key != 27 && s.key != 26) return 0;
        // The monitor read back what was written; the second label follows.
        std::memcpy(s.data1, s.data, sizeof s.data1);
        s.MISMATCH_CHECK = 1;
        if (buyer_of(build.program, s.WhatModel) == Buyer::ZEL) ZEL_mismatch_check(s);
        else ElseBuyer_mismatch_check(s);
    } catch (const OutOfKeys&) {
    }
    return 0;
}
