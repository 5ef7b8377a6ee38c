// Stand-ins for operations whose modules are still being written. Each is weak: the module's
// own definition replaces it at link time. Remove an entry once its module defines it.
#include <cstring>

#include "data/loaddata.h"
#include "data/modelinf.h"
#include "data/param.h"
#include "link/iic_com.h"
#include "link/mcu.h"
#include "link/pciic.h"
#include "pqs/serial.h"
#include "serial_no/barcode.h"
#include "station/video.h"
#include "viewer/decoding.h"

#define WEAK __attribute__((weak))

namespace station {

WEAK void Display_title(Station& s) { WriteString(s, 0, 0, " DDC PROGRAM", 0x1E); }
WEAK void Display_main(Station& s) { WriteString(s, 0, 24, " File[F5]  Week[F6]  BAR[F3]  Exit[F10]", 0x70); }
WEAK void Display_data(Station& s, int) { clrscr(s); Display_title(s); Display_main(s); }
WEAK void Erase(Station&) {}
WEAK void OK_MSG(Station& s, const char* t) { clrscr(s); WriteString(s, 20, 10, t, 0x2E); }
WEAK void ERROR(Station& s, const char* t) { clrscr(s); WriteString(s, 20, 10, t, 0x47); }
WEAK void WARNING(Station& s, const char* t) { clrscr(s); WriteString(s, 20, 10, t, 0x74); }
WEAK void OK(Station& s) { OK_MSG(s, " GOOD "); }

WEAK int Load_File(Station&) { return 0; }
WEAK int Week_Input(Station&) { return -1; }
WEAK int R_file(Station&, const char*, int) { return -1; }
WEAK int R_Model_Info(Station&) { return 1; }
WEAK int Count_ModelInfo(Station& s) { s.ModelCount = 0; return 0; }
WEAK void InfoView(Station&) {}
WEAK int ComapreProductCode(Station&) { return 1; }

WEAK void GetSpeed(Station& s) { s.TEN_micro_sec = 1; }
WEAK void Port_init(Station& s) { s.m.lpt->bios_init(); }
WEAK void Iic_Stop(Station&, int) {}
WEAK int Find_InterfaceBoard_Type(Station&) { return -1; }
WEAK int Write_Eeprom(Station&) { return -1; }
WEAK int Read_eeprom(Station&) { return -1; }
WEAK int Read_ddc1_2b(Station&) { return -1; }
WEAK int Display_Serial_No_For_QC(Station&) { return 0; }
// A model kept in the MCU fails its MCU step as a missing reply would.
WEAK int SaveEDIDtoMCU(Station&) { return -1; }
WEAK int ReadMcuDataN_Check(Station&) { return -1; }

WEAK void D_stn_timing(Station&) {}
// Until the buyer analysers land every buyer index is one without an analyser.
WEAK bool Analyse_Label(Station&, int, int, int& result) { result = 0; return false; }

}  // namespace station
