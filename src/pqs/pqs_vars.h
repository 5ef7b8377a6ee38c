#pragma once
// Program-wide variables owned by the pqs modules (part of the Station context).
#include <cstdint>

namespace station {

constexpr int kPqsSlots = 256;      // frames waiting for the host
constexpr int kPqsFrameMax = 48;    // bytes of one slot
constexpr int kPqsTextMax = 21;     // message text that fits a slot with its date-time text
constexpr int kPqsReceiveMax = 128; // one host frame

// One queued frame: a slot with len of 2 or more is pending.
struct ss {
    int16_t len = 0;
    int16_t opt = 0;                    // kind: 0 label, 1 query or serial number, 2 PO query
    uint8_t data[kPqsFrameMax] = {};
};

struct PqsVars {
    uint64_t exchange_deadline_ns = 0;  // end of the frame's exchange under way (0: none)
    ss S_Buff[kPqsSlots] = {};
    int Buff_Token = 0;                 // slot for the next frame (reaches 256 until an exchange ends)
    int Token = 0;                      // slot of the next frame to deliver
    uint8_t ReceiveData[kPqsReceiveMax] = {};
    char Dis_Buff1[21] = {};            // the PQS data box's two lines
    char Dis_Buff2[21] = {};
    int PQS_ResultOk = 0;               // kind of the last message the host answered twice, else 0
    char PO_Start_No[21] = {};          // PO range of the order, from the host
    char PO_End_No[21] = {};
    char PQS_Barcode[31] = {};          // PQS label of the monitor under test
};

}  // namespace station
