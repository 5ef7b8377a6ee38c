#pragma once
// The display data channel of the video card: where its read of the monitor's EDID comes from
// (a DRM connector, an i2c-dev node, the bench's video card). Kept apart from the text modes,
// so that any front end's modes pair with any source.
#include <array>
#include <cstdint>
#include <string>

#include "platform/video_bios.h"

namespace platform {

class DdcSource {
public:
    virtual ~DdcSource() = default;
    // true when the source can serve DDC at all; level: bit 0 DDC1, bit 1 DDC2.
    virtual bool capabilities(uint8_t& level, uint8_t& seconds) = 0;
    // EDID block 0 of the monitor; false, with block untouched, when none could be read.
    virtual bool read_block0(std::array<uint8_t, 128>& block) = 0;
    // The 256-byte EDID 2.0 block of the monitor; false, block untouched, when none could be
    // read (a source that serves EDID 1.x blocks only).
    virtual bool read_edid2_block(std::array<uint8_t, 256>&) { return false; }
    // Why the last read failed, in words for the operator; empty when the source cannot say.
    virtual std::string read_error() const { return {}; }
};

// A video card without the DDC service (or with nothing behind it).
class NoDdc final : public DdcSource {
public:
    bool capabilities(uint8_t&, uint8_t&) override { return false; }
    bool read_block0(std::array<uint8_t, 128>&) override { return false; }
};

// The video BIOS the station sees: the text modes of the front end, the DDC of a source.
class DdcVideoBios final : public VideoBios {
public:
    DdcVideoBios(VideoBios& modes, DdcSource& ddc) : modes_(modes), ddc_(ddc) {}
    int get_mode() override { return modes_.get_mode(); }
    void set_mode(int mode) override { modes_.set_mode(mode); }
    bool ddc_capabilities(uint8_t& level, uint8_t& seconds) override { return ddc_.capabilities(level, seconds); }
    bool ddc_read_edid(std::array<uint8_t, 128>& block) override { return ddc_.read_block0(block); }
    bool ddc_read_edid2(std::array<uint8_t, 256>& block) override { return ddc_.read_edid2_block(block); }
    std::string ddc_error() override { return ddc_.read_error(); }

private:
    VideoBios& modes_;
    DdcSource& ddc_;
};

}  // namespace platform
