#pragma once
// The built-in model table and the product-code check.
#include "station/station.h"

namespace station {

// Counts the table's 14-character records; sets and returns ModelCount (records less one).
int Count_ModelInfo(Station& s);
int R_Model_Info(Station& s);       // looks data up: buyer, storage flags, options
void InfoView(Station& s);
int ComapreProductCode(Station& s);  // -1: the monitor's list lacks the file's product code

// Parts of the lookup.
void Chk_CMS_Enable(Station& s);  // flag_CMS from the colour-data descriptors
void Chk_SN_Enable(Station& s);   // flag_SN from the serial descriptor and the buyer
void Chk_Morvat(Station& s);      // release 4.40: the read-back wait of EEPROM-only models
// The MCU's product-code list in data1 against the data file: 1 listed, -1 not, 0 no list.
int Product_Code_In_List(const Station& s);

}  // namespace station
