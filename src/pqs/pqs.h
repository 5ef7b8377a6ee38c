#pragma once
// The PQS host link on COM2: frames, the ring of frames waiting for the host, the exchange with
// the polling host, and what the station reports to it and shows of it.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "station/station.h"

namespace station {

// --- protocol ---

// Receive window and transmitter wait: a window ends after this long without a byte. Ten
// character times at 9600 baud, about what a tight loop of 11,000 status polls of a PC's UART
// takes, so a frame is never cut between two characters.
constexpr unsigned kPqsWindowMs = 11;

// Time bound of one frame's exchange, from the first receive to its last reply: the counts of
// windows alone let a line dripping noise (a window ends only after a quiet time) hold the
// station for minutes. Longer than all a quiet line's counts take (the 112 receives waiting for
// the poll, the acknowledge's four windows and the 500 reply windows: about 6.8 s), so a host
// that answers within them is never cut off. The frame stays in the ring when the host has not
// taken it.
constexpr unsigned kPqsExchangeMs = 8000;

// The frame for src in dest (48 bytes): header, src and the date-time text, "#", check byte,
// end mark, then zeros. Returns its length (src + 26 bytes); 0, with dest zeroed, for a text
// longer than 21 characters, which would not fit the slot.
int DataFormatForPQS(Station& s, int id, uint8_t* dest, const char* src);
// The same with the date and time given (local standard time).
int DataFormatForPQS(int id, uint8_t* dest, const char* src, const std::tm& when);
// Sends SendNum bytes with RTS raised for the whole frame: 1, or -1 on a transmitter time-out.
int SendToPQS(Station& s, int SendNum, const uint8_t* SendStr);
// One host frame into Data (128 bytes): 6 acknowledge, 9 poll, 98 reply for id; -7 for
// another station, another code or nothing; -2 for more than 124 bytes in one window.
int RecvFromPQS(Station& s, int id, uint8_t* Data);
// Sends one frame and collects the host's answer: -1 not sent, 0 no acknowledge, 98 a kind 1
// or 2 frame answered twice, 6 otherwise after an acknowledge.
int DataTransmit(Station& s, int id, const uint8_t* data, int len, int opt);
// Delivers the pending frames from Token on: the last DataTransmit result, the failing
// receive result when the host did not take them, 0 when nothing was pending.
int PQS_Send_Receive_Process(Station& s, int id);
// Queues szData as a frame of kind opt and delivers the ring. A text too long for a frame is
// not queued: the data box says so and nothing is sent.
int PQS_Token_Process(Station& s, int id, const char* szData, int opt);
// The data box's word for a text too long for a frame: its first 20 characters and
// "Too long for PQS".
void Show_Too_Long_For_PQS(Station& s, const char* text);
// The buyer variant that a PO range selects for the current buyer (second reply to a PO query).
void Select_Buyer_By_PO(Station& s);

// --- labels and reports ---

int Enable_PQS_MODEL(Station& s);   // 1 when PQS labels are in use for the model
// Reads one label into scan_data (31 bytes) and acts on it; send_command 1 in the standby,
// 0 after the jig's start. 1 monitor label taken, 2 sent to the host, 3 a command (in key),
// 4 refused in this state, -1 not a label.
int GetBarcode_PQSLabel(Station& s, int id, char* scan_data, int send_command);
void PQS_Data_Display(Station& s);  // the PQS data box, when PQS labels are in use
// 1 in the PO range, -2 under it, -1 over it (as many characters compared as temp has).
int Check_PO_SerialNo(Station& s, const char* temp);
// The good-result report inside OK: composes the set serial number, reports it, and puts the
// serial-number line's text (after " SERIAL NO : ") into line.
void PQS_Good_Report(Station& s, char* line, size_t size);
// Whether the good-result report that OK will run can send all it sends (the PQS label, the
// set serial number as composed for the buyer) in frames of 21 characters; true when no
// report runs. Else false with the text that does not fit in too_long (the report would drop
// it, so the monitor must not have its OK).
bool PQS_Report_Fits(Station& s, std::string& too_long);

}  // namespace station
