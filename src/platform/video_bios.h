#pragma once
// The video BIOS: the current text mode, setting a mode, and the VESA DDC service
// (capabilities and a read of EDID block 0).
#include <array>
#include <cstdint>
#include <string>

namespace platform {

class VideoBios {
public:
    virtual ~VideoBios() = default;
    virtual int get_mode() = 0;
    virtual void set_mode(int mode) = 0;
    // VESA DDC function 00h: true when DDC is supported (AX 0x004F); level and seconds per block.
    virtual bool ddc_capabilities(uint8_t& level, uint8_t& seconds) = 0;
    // VESA DDC function 01h: reads EDID block 0; false when no EDID could be read.
    virtual bool ddc_read_edid(std::array<uint8_t, 128>& block) = 0;
    // The same service for a monitor with a 256-byte EDID 2.0 block (at the EDID 2.0 device
    // address 0xA2); false when none could be read (the default: no such service).
    virtual bool ddc_read_edid2(std::array<uint8_t, 256>&) { return false; }
    // Why the last DDC read failed, when the service can say (empty otherwise).
    virtual std::string ddc_error() { return {}; }
};

// A video BIOS with a fixed text mode (3 unless told otherwise) and no DDC.
class FixedVideoBios final : public VideoBios {
public:
    explicit FixedVideoBios(int mode = 3) : mode_(mode) {}
    int get_mode() override { return mode_; }
    void set_mode(int mode) override { mode_ = mode; }
    bool ddc_capabilities(uint8_t&, uint8_t&) override { return false; }
    bool ddc_read_edid(std::array<uint8_t, 128>&) override { return false; }

private:
    int mode_;
};

}  // namespace platform
