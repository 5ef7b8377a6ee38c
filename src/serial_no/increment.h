#pragma once
// The sequence rules: from the last good monitor's label each rule builds the label it expects
// next (szCompare) in the buyer's radix and alphabet, then asks Check_SerialNo. n is the length
// of the label just scanned. 1: the label is taken; 0: the operator refused it.
#include "station/station.h"

namespace station {

int Bron_IncreaseSerial(Station& s, int n);               // base 34, four places, suffix of two
int New_Bron_IncreaseSerial(Station& s, int n);           // base 34, the last three places
int MUV_IncreaseSerial(Station& s, int n);                // four hexadecimal places
int KoreaARVnJXnOrbanex_IncreaseSeri(Station& s, int n);  // the last five places, decimal
int Vek_IncreaseSerial(Station& s, int n);                // the last four places, 16-bit
int RUDENnKastemo_IncreaseSerial(Station& s, int n);      // the last six places, decimal
int Merax_IncreaseSerial(Station& s, int n);              // five places before a fixed "R"
int YAB_IncreaseSerial(Station& s, int n);                // a letter cycle above three places

}  // namespace station
