#pragma once
// Label entry and the serial-number fields of the EDID.
#include "station/station.h"

namespace station {

// Reads the rating label and leaves the next command in key; Old_Key takes the pending one.
// With keep_typed the first prompt does not empty the keyboard: what was typed since the
// caller emptied it (during the jig's cue pulse after the start) is this monitor's label.
void Read_Barcode(Station& s, int what_model, bool keep_typed = false);
// The QC build's label entry: the same outcome in key and Old_Key (27 write, 26 otherwise).
void Read_Barcode_qc(Station& s, int what_model);
// Forgets the last good label (a new data file starts a new lot).
void Empty_OldBarcode(Station& s);
// After the buyer's analyser took the label: both block checksums recomputed, and a label
// equal to the last good monitor's acknowledged with Y.
void Label_Accepted(Station& s);
// Upper-cases the first bar_len characters of barcode into barbuff; 1 when every one is a
// digit, a letter or "-", else 0 after the error pause (at once where refusals do not pause).
int Check_NUM_ALPABET(Station& s, int bar_len);
// The out-of-sequence prompt: 1 the label is taken, 0 refused.
int Check_SerialNo(Station& s);
// The pause after a label error; always 0.
int Error_Return(Station& s);
// Ten decimal digits, units first, into EDID bytes 12 to 15 (a 32-bit number, low byte first)
// of data and data2. The digits are used as work space.
void DtH(Station& s, int digits[10]);
// The conversion of DtH alone: bytes[0] is the lowest byte of the number.
void DtH_fold(int digits[10], uint8_t bytes[4]);

// The buyer's label analyser for what_model (the buyer table). Returns false when that buyer
// index has no analyser; otherwise result is 1 (label accepted and patched in) or 0 (refused).
bool Analyse_Label(Station& s, int what_model, int bar_len, int& result);

}  // namespace station
