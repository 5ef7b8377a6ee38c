#pragma once
// The EDID 2.0 build's label entry and buyer label rules: the label goes as text into the
// block's 16-byte serial-number string (bytes 0x28 to 0x37); no rule writes an ID serial
// number or checks a sequence.
#include "station/station.h"

namespace station {

// The label prompt: a scanned label (read twice for most buyers) or the right button leaves
// the next command in key; Old_Key takes the pending one.
void Read_Barcode_edid2(Station& s, int whatmodel);
// A label's keys up to Enter into barcode (low bytes, lower case made upper case, the Enter key
// word behind the last one); returns the characters. Only 30 are kept: too_long tells that more
// were typed (read and dropped up to the Enter).
int Read_Label_edid2(Station& s, bool& too_long);
// The first count characters of barbuff into bytes 40 onwards, then 0x0A and blanks up to the
// sixteenth byte (16 characters at the most: there is no room for more).
void InsertSerialNo(Station& s, int count);
// The rule of buyer row whatmodel (1 to 11) for a label of n characters in barbuff: 1 the
// label is taken and written into data, -1 refused (shown).
int Analyse_Label_edid2(Station& s, int whatmodel, int n);

int Analysis_Barcode_ARVELO_edid2(Station& s, int n);
int Analysis_Barcode_ARVELO_KOREA_edid2(Station& s, int n);
int Analysis_Barcode_BRON_edid2(Station& s, int n);
int Analysis_Barcode_JX_edid2(Station& s, int n);
int Analysis_Barcode_ZEL_edid2(Station& s, int n);
int Analysis_Barcode_MUV_edid2(Station& s, int n);
int Analysis_Barcode_ORBANEX_edid2(Station& s, int n);
int Analysis_Barcode_KASTEMO_edid2(Station& s, int n);
int Analysis_Barcode_VEK_edid2(Station& s, int n);
int Analysis_Barcode_PELTRA_edid2(Station& s, int n);

// The set/box label check for buyer ZEL after a good read: 1 the second label matches the
// serial string read back, -1 after the fourth wrong reading (shown, a key awaited).
int ZEL_mismatch_check_edid2(Station& s);

}  // namespace station
