#pragma once
// Serial ports and the jig lines: COM1 (port 0) is the test jig, COM2 (port 1) the PQS line.
// Port numbers above 1 are refused by every operation here: nothing is touched.
#include <cstdint>

#include "station/station.h"

namespace station {

// Sets a port up (0 COM1, 1 COM2) and waits for its transmitter: 1, or 0 for a refused port.
int Initial_Serial_Port(Station& s, int port);
// Modem-control register of a port (0 COM1, 1 COM2), as the station writes it directly.
void Write_MCR(Station& s, int port, int value);
// Pulses the MCR bits of the port for 500 ms (1 DTR: OK, 2 RTS: NG); 1 done, 0 refused.
int OutSignal_Ok_Error(Station& s, int port, int signal);
// The cue on the jig's DTR line (the read mode with PQS waits for the rating label): the same
// pulse as the OK, given before anything is read; the jig tells it by its moment in the cycle.
int OutSignal_Cue(Station& s);
// The EDID 2.0 build's OK pulse: bits into the modem-control register of the UART at the I/O
// base address (0x3F8 COM1, 0x2F8 COM2; any other base touches nothing) for 500 ms.
void UART_MCR_CONTROL(Station& s, unsigned base, int bits);
// Waits for the jig's reset (the probe byte comes back) or a typed line: 1, or 3 for the
// lines "3" and "31"; 0 for a refused port.
int InSignal_Reset(Station& s, int port);
// The standby wait: 1 start a cycle, 3 a command is in key, 0 a refused port.
int InSignal_Reset_OR_SendDataToPQS(Station& s, int port);

// F5 or F6 at a prompt of the standby: key 24 (load a data file) or 4 (production week);
// true when key_word was one of them.
bool File_Or_Week_Key(Station& s, uint16_t key_word);

// The loop-back probe: sends one byte and reports whether a byte came back within 8 ms.
bool Probe_Loopback(Station& s, int port);

// Byte value the probe sends; the jig does not look at it.
constexpr uint8_t kProbeByte = 0x55;

}  // namespace station
