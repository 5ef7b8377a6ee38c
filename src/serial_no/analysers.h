#pragma once
// The buyer label analysers. Each takes the label in barcode (upper case) and its length n,
// checks the buyer's forms and the date against the loaded EDID, runs the buyer's sequence
// rule, sets the buyer variant the label belongs to, and patches the serial number into bytes
// 12 to 15 and the serial-number descriptor of data and data2. 1: accepted; 0: refused (the
// refusal has been shown). Read_Barcode picks one by the buyer (Analyse_Label).
#include "station/station.h"

namespace station {

int Analysis_Barcode_ARVELO(Station& s, int n);
int Analysis_Barcode_New_ARVELO(Station& s, int n);  // the packed ID serial number; no message
int Analysis_Barcode_BRON(Station& s, int n);
int Analysis_Barcode_New_BRON(Station& s, int n);
int Analysis_Barcode_JX(Station& s, int n);
int Analysis_Barcode_New_JX(Station& s, int n);
int Analysis_Barcode_ZEL(Station& s, int n);
int Analysis_Barcode_MUV(Station& s, int n);
int Analysis_Barcode_WINTAR(Station& s, int n);
int Analysis_Barcode_FOSKEL(Station& s, int n);
int Analysis_Barcode_GALVORINEX(Station& s, int n);
int Analysis_Barcode_RUDEN(Station& s, int n);
int Analysis_Barcode_QUANDERIX(Station& s, int n);
int Analysis_Barcode_ORBANEX(Station& s, int n);
int Analysis_Barcode_POLDARE(Station& s, int n);
int Analysis_Barcode_KASTEMO(Station& s, int n);
int Analysis_Barcode_VEK(Station& s, int n);
int Analysis_Barcode_MERAX(Station& s, int n);
int Analysis_Barcode_PELTRA(Station& s, int n);
int Analysis_Barcode_YAB(Station& s, int n);

// After a data file is loaded: which ZEL serial form the file uses (ZEL_label 1 with the hyphen
// in descriptor byte 7, 2 without), where the release knows both forms.
void Zel_Label_Of_File(Station& s);

}  // namespace station
