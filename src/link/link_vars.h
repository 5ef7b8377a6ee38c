#pragma once
// Program-wide variables owned by the link modules (part of the Station context).
#include <cstdint>
#include <string>

namespace station {

// What the video card's DDC read delivers: block 0 in DDC1.
struct EdidRecord {
    uint8_t DDC1[128];
    uint8_t DDC2[256];
};

struct LinkVars {
    // Length of one bus delay unit as the calibration found it (0 until GetSpeed has run: the
    // build's nominal unit is used). Never shorter than the nominal unit.
    double delay_unit_ns = 0;
    // Loop passes per nanosecond the calibration measured (for the record and the log).
    double calib_pass_ns = 0;
    // Sum of the bus waits the link code asked for, in nanoseconds (for the timing benchmark).
    uint64_t bus_wait_ns = 0;
    // The end of the last bus wait and the edge of the last port write, on the machine's clock:
    // the next bus wait runs to a deadline counted from the later of them. The edge is found
    // with the shortest port write seen.
    uint64_t bus_deadline_ns = 0, bus_edge_ns = 0;
    uint64_t bus_write_min_ns = UINT64_MAX;
    EdidRecord edid = {};        // filled by the video-card read (R_DDC1)
    std::string ddc_read_error;  // why the last video-card read failed, when the card says
    // Why the last transfer of the I2C adapter failed ("/dev/i2c-5: no acknowledge ..."),
    // empty after a good one: for the error picture and the record.
    std::string adapter_error;

    // The MCU protocol.
    unsigned char cBuff[25] = {};    // the MCU's last reply frame, as received
    int cBuff_count = 0;             // bytes of it received (the check byte must be one of them)
    unsigned char Buff[25] = {};     // the last capabilities reply
    unsigned char VcpStore[500] = {};  // the capabilities string collected
    int VcpStore_count = 0;          // bytes of it collected
};

}  // namespace station
