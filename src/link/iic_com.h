#pragma once
// EEPROM and video-card access.
#include "station/station.h"

namespace station {

int Write_Eeprom(Station& s);  // 1 written; -1 first EEPROM failed, -2 second
int Read_eeprom(Station& s);   // 1 good; negative when the read-back failed (shown)
int Read_ddc1_2b(Station& s);  // video-card read and verify; negative when it failed (shown)
int Display_Serial_No_For_QC(Station& s);

}  // namespace station
