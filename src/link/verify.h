#pragma once
// Verification of an EDID read back against the loaded one.
#include "station/station.h"

namespace station {

int DataCompare(Station& s, int index, int ch);      // 1 when the expected entry equals data1[index]
int Check_DDC_Data(Station& s, int ch, int count);   // 1 all checks pass; -1 the first failure shown
int Check_DDC_Data(Station& s);                      // the EDID 2.0 build: 256 bytes of data
// The report of a read that did not compare equal: the field checks, and where none of them
// names the difference (the header is checked against fixed values, not the data file), the
// DATA ERROR picture with every differing byte, so the monitor gets the error picture and NG.
void Report_Read_Difference(Station& s, int ch, int count);
void Unchange_EDID_Data_For_QC(Station& s, int ch, int count);
void Unchange_EDID_Data_For_QC(Station& s);          // the EDID 2.0 build: all 256 entries

}  // namespace station
