/*
 * Plays an I2C master in software to read EDID blocks from the EEPROM attached to its own bus. The
 * block reads call read_from(), which builds the transfer from start, byte and stop steps, and
 * each of these goes through lines(), which sets both levels, lets the device react and spends the
 * time on the clock.
 */
#include "bench/video_card.h"

namespace bench {

BenchVideoCard::BenchVideoCard(platform::Clock& clock, BenchLog& log, I2cDevice& monitor_eeprom)
    : clock_(clock), log_(log), bus_("ddc", clock, log) {
    bus_.attach(&monitor_eeprom);
}

bool BenchVideoCard::capabilities(uint8_t& level, uint8_t& seconds) {
    level = 0x02;  // DDC2
    seconds = 1;
    return true;
}

void BenchVideoCard::lines(bool sda, bool scl) {
    sda_ = sda;
    scl_ = scl;
    // A device answers a falling clock by pulling SDA, which the line then shows.
    for (int round = 0; round < 3; ++round) {
        bool before = sda_line();
        bus_.update(before, scl_);
        if (sda_line() == before) break;
    }
    clock_.spend_ns(kHalfBitNs);
}

void BenchVideoCard::start() {
    // For a repeated start the clock is still low here; SDA must rise before it, as a rise under a
    // high clock would be a stop.
    lines(true, scl_);
    lines(true, true);
    lines(false, true);
    lines(false, false);
}

void BenchVideoCard::stop() {
    lines(false, false);
    lines(false, true);
    lines(true, true);
}

bool BenchVideoCard::write_byte(uint8_t v) {
    for (int b = 7; b >= 0; --b) {
        // SDA changes only while the clock is low.
        lines((v >> b) & 1, false);
        lines((v >> b) & 1, true);
        lines((v >> b) & 1, false);
    }
    lines(true, false);
    lines(true, true);
    bool ack = !sda_line();
    lines(true, false);
    return ack;
}

uint8_t BenchVideoCard::read_byte(bool ack) {
    uint8_t v = 0;
    lines(true, false);
    for (int b = 0; b < 8; ++b) {
        lines(true, true);
        v = uint8_t((v << 1) | (sda_line() ? 1 : 0));
        lines(true, false);
    }
    // A low ninth bit asks for another byte; the last byte gets a high one, so the device lets go
    // of SDA before the stop.
    lines(!ack, false);
    lines(!ack, true);
    lines(!ack, false);
    lines(true, false);
    return v;
}

bool BenchVideoCard::read_from(uint8_t addr, uint8_t* buf, size_t n) {
    ++reads_;
    start();
    bool ok = write_byte(addr) && write_byte(0x00);
    if (ok) {
        start();  // repeated start for the read
        // Bit 0 set means read: 0xA0 becomes 0xA1.
        ok = write_byte(static_cast<uint8_t>(addr | 1));
    }
    if (ok)
        for (size_t i = 0; i < n; ++i) buf[i] = read_byte(i + 1 < n);
    stop();
    if (!ok) log_.line("video card", "EDID read: no answer at 0x%02X", addr);
    return ok;
}

bool BenchVideoCard::read_block0(std::array<uint8_t, 128>& block) {
    // Read into a local buffer, so a failed read leaves the caller's block unchanged.
    std::array<uint8_t, 128> buf{};
    if (!read_from(0xA0, buf.data(), buf.size())) return false;
    block = buf;
    log_.line("video card", "EDID block 0 read: %02X %02X ... checksum %02X", buf[0], buf[1], buf[127]);
    return true;
}

bool BenchVideoCard::read_edid2_block(std::array<uint8_t, 256>& block) {
    std::array<uint8_t, 256> buf{};
    if (!read_from(0xA2, buf.data(), buf.size())) return false;
    block = buf;
    log_.line("video card", "EDID 2.0 block read: %02X %02X ... checksum %02X", buf[0], buf[1], buf[255]);
    return true;
}

}  // namespace bench
