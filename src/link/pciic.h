#pragma once
// The bus master on the interface board.
#include "station/station.h"

namespace station {

// --- delay unit ---
void Delay(Station& s, int count);        // busy-waits count delay units
void GetSpeed(Station& s);                // calibrates the delay unit
// A bus wait of ns, to a deadline counted from the previous wait's deadline or from the last
// port write's edge (never less from one write to the next than the waits asked for between
// them).
void Bus_Wait(Station& s, uint64_t ns);
// A port write that began at start_ns has returned: the next phase counts from its edge.
void Bus_Edge(Station& s, uint64_t start_ns);
double nominal_delay_unit_ns(const Build& b);  // 3.75 us (5 us stamp440/qcstamp, 4 us stamper2)
// The calibration itself on a clock; pass_cost_ns is the time one loop pass costs on a virtual
// clock (ignored on a real one). Returns the loop passes per unit for the build's constant.
struct Calibration {
    long passes_per_unit = 0;  // TEN_micro_sec, or _1_micro_sec of the EDID 2.0 build
    double pass_ns = 0;        // one loop pass as measured
    uint32_t ticks = 0;        // BIOS ticks the measurement lasted
    uint64_t passes = 0;       // loop passes it ran
};
Calibration calibrate_delay(platform::Clock& clock, const Build& b, double pass_cost_ns);

void Port_init(Station& s);               // re-initialises the printer port of the interface board

// --- the bus primitives (channel 0, any other value channel 1; 3 also selects data2) ---
void Iic_Start(Station& s, int ch);       // start condition (also a repeated start)
void Iic_Stop(Station& s, int ch);        // stop condition on a channel
int Send_One(Station& s, int byte, int ch);            // 1 acknowledged, 0 not
void send_iic(Station& s, int addr, int ch);           // one 8-byte page to the EEPROM at 0xA0
void receive_iic(Station& s, int addr, int count, int ch);  // sequential read into data1, tmp_data
// stamp440 and qcstamp: the page read of 8 bytes and the whole-block read from address 0.
void receive_iic(Station& s, int addr, int ch);
void receive_iic_128(Station& s, int ch, int count);

int Line_Chk(Station& s);                 // 1 2Bi board, 0 board without 2Bi, -1 none
int Find_InterfaceBoard_Type(Station& s); // board check; 1 when the board can serve the model

// --- the EDID 2.0 build (one EEPROM at 0xA2 on channel 0) ---
void Idle_State(Station& s);
int Send_One(Station& s, int byte);       // the MCU form: reads the acknowledge
void send_iic(Station& s, int addr);      // page write, then a fixed 10 ms
void receive_iic8(Station& s, int addr);  // 8 bytes into data1
void receive_iic(Station& s, int addr);   // one byte into data1[addr]
// The board without 2Bi replies: SDA on the data register, SCL on the control register.
void tempo(Station& s, int n);
void send_iic_2Bplus(Station& s, int addr, int value);
void receive_iic_2Bplus(Station& s, int addr);

}  // namespace station
