#pragma once
// What the bus benchmarks share: a keyboard that answers every question with Enter, and the
// 128-byte EDID they write and read (the header, a pattern, a checksum that sums the block to 0).
#include "platform/keyboard.h"
#include "station/station.h"

namespace bench_rig {

class NoKeys final : public platform::Keyboard {
public:
    bool key_waiting() override { return false; }
    uint16_t read_key() override { return platform::keys::Enter; }
};

// An EEPROM-only model in write mode, with the pattern EDID in data.
inline void pattern_model(station::Station& s) {
    s.work_method = 1;
    s.EepromSave_FG = 0xA0;
    s.McuSave_FG = 0xAF;
    static const int header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 128; ++i) s.data[i] = int16_t(i < 8 ? header[i] : (i * 29 + 3) & 0xFF);
    int sum = 0;
    for (int i = 0; i < 127; ++i) sum += s.data[i];
    s.data[127] = int16_t((256 - (sum & 0xFF)) & 0xFF);
}

}  // namespace bench_rig
