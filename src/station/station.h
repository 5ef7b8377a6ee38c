#pragma once
// The station's program-wide state, one context passed to every operation. Variables keep the
// system's own names; each module's own variables live in its <module>_vars.h and come in here
// as a base, the shared ones (buffers, mode, flags, commands) are below.
// Plain "int" in the system is 16 bits: int16_t is used where that width shows in a result.
#include <cstdint>

#include "colour/colour_vars.h"
#include "data/data_vars.h"
#include "link/link_vars.h"
#include "platform/machine.h"
#include "pqs/pqs_vars.h"
#include "serial_no/serial_no_vars.h"
#include "station/build.h"
#include "station/record_vars.h"
#include "viewer/viewer_vars.h"

namespace station {

using EdidBuffer = int16_t[256];

// Options from the command line.
struct OptionVars {
    int work_method = 0;         // 0 read only, 1 write, 2 video card, 3 QC
    int Use_PQS_Count = 0;       // report to the PQS host
    int nUseMismatch = 1;        // 0: mismatch function switched off (option M)
    int nAllMismatchCheck = 0;   // 1: mismatch function for all serial numbers (option A)
    int SerialNoCheck = 1;       // 0: label serial number not checked (option S)
    int PO_SerialNoCheck = 1;    // 0: not checked against the PO range (option N)
    int Read_Count = 0;          // QC build: each label read once (option 1)
};

// Main loop and screen state.
struct ControlVars {
    int key = 0;                 // pending command
    int Old_Key = 0;             // command to return to after a cycle step
    int tno = 1;                 // descriptor (page) the screen shows
    int old_tno = 0;             // the one the previous refresh showed
    int analog_digital = 0;      // shown EDID: 0 data, 1 data2
    int push_cnt = 0;            // F9 presses
    long start_t = 0;            // clock() at the start of a cycle
    int nUseMouse = 0;           // a mouse driver answered
    int video_mode = 0;          // mode accepted by SetSegment (video_seg: 0xB000 for 7, else 0xB800)
    unsigned video_seg = 0;
    bool shutdown_armed = false; // start-up has touched the lines: a way out runs the shut-down
    int pending_scan_ = 0;       // getch(): scan code still to deliver after an extended key
    int qc_key = 0;              // QC build: the command chosen at the operator prompt, 0 none
};

// Per-lot state set by the data-file load and the model lookup.
struct LotVars {
    int ModelCount = 0;          // index of the last model record
    int WhatModel = -1;          // buyer index
    int EepromSave_FG = 0;       // 0xA0 kept in the EEPROM, 0xAF not
    int McuSave_FG = 0;          // 0xA0 kept in the MCU, 0xAF not
    int nUseJigPortNo = 0;       // 0 first EEPROM, 1 second EEPROM, 3 both
    int Chk_Pcode = 1;           // product-code check before a write
    int MISMATCH_CHECK = 0;      // label mismatch check
    int flag_SN = 0;             // the model carries a serial number
    int flag_CMS = 0;            // the model carries colour data
    int flag_Morvat = 0;         // read-back wait choice (1: 1.5 s, 2: 3.0 s)
    int Startaddr[16] = {};      // MCU addresses of the sixteen 8-byte blocks
    int max_byte1 = 128;         // bytes in use in data
    int max_byte2 = 128;         // bytes in use in data2
    int di_year = 0, di_month = 0, di_day = 0, Dmonth = 0;
    int MY_ID = 24;              // station identity in PQS messages
};

// EDID buffers, one byte value per 16-bit entry.
struct BufferVars {
    EdidBuffer data = {};        // expected EDID (first file), also for the MCU
    EdidBuffer data1 = {};       // what was read back
    EdidBuffer data2 = {};       // second EEPROM's EDID (second file)
    EdidBuffer data3 = {};       // saved expected bytes while QC adapts data
    EdidBuffer tmp_data = {};    // the copy the screens decode
};

// Bus state shared by the write, read and board checks.
struct BusVars {
    int T = 1;                   // multiplier of every bus delay
    long TEN_micro_sec = 0;      // calibrated loop passes in one delay unit
    long _1_micro_sec = 0;       // the EDID 2.0 build's unit
    int nFirstCheck = 0;         // 0: test the interface board at the next cycle
    int n2bi_Line = 0;           // board answers 2Bi (SDA and SCL read back)
};

struct Station : OptionVars, ControlVars, LotVars, BufferVars, BusVars,
                 LinkVars, DataVars, ViewerVars, SerialNoVars, PqsVars, ColourVars, RecordVars {
    Station(platform::Machine& machine, const Build& b) : m(machine), build(b) {}
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    platform::Machine& m;
    const Build& build;
};

}  // namespace station
