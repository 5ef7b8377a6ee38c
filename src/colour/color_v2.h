#pragma once
// Colour data stored in the monitor: the coefficients of its primaries' luminance curves, their
// check against fixed limits, the daily CMS record file, and the patch that adapts the expected
// EDID to the monitor under test before a verification.
#include <ctime>
#include <string>

#include "station/station.h"

namespace station {

// Reads the monitor's colour data, carries it into data, checks it (showing a failure) and, in
// write mode, records it: 1 within limits; -2, -3, -4 the red, green, blue curve out of limits.
int GetColorData(Station& s);
int Chk_CMS_Data(Station& s);                    // the check alone, same results
void Dco_ColorCoef(Station& s);                  // red, green, blue from data (colour-data models)
int Get_RGBxy(Station& s);                       // bytes 25 to 32 of data1 into data; 1
int Save_File_Colordata(Station& s, int OK_NG);  // 1 the CMS line appended; 0 not
std::string cms_file_name(const std::tm& date);  // "CMS_MMDD.dat"

// Copies the parts of the monitor's EDID (data1) that are meant to differ from the file into
// the expected EDID of channel nJigPortNo (data2 for 3, else data), saved into data3 first,
// and recomputes its checksum.
void Change_EDID_Data_For_QC(Station& s, int nJigPortNo, int max_byte);

}  // namespace station
