// Stand-ins for operations whose modules are still being written. Each is weak: the module's
// own definition replaces it at link time. Remove an entry once its module defines it.
#include <cstring>

#include "data/loaddata.h"
#include "data/modelinf.h"
#include "link/iic_com.h"
#include "link/mcu.h"
#include "link/pciic.h"
#include "colour/color_v2.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "serial_no/barcode.h"
#include "station/video.h"
#include "viewer/decoding.h"

#define WEAK __attribute__((weak))

namespace station {


WEAK void GetSpeed(Station& s) { s.TEN_micro_sec = 1; }
WEAK void Port_init(Station& s) { s.m.lpt->bios_init(); }
WEAK void Iic_Stop(Station&, int) {}
WEAK int Find_InterfaceBoard_Type(Station&) { return -1; }
// A read with no EEPROM on the bus: the data line stays high.
WEAK void receive_iic(Station& s, int addr, int count, int) {
    for (int i = addr < 0 ? 0 : addr; i < addr + count && i < 256; ++i) s.data1[i] = s.tmp_data[i] = 0xFF;
}
WEAK void receive_iic_128(Station& s, int, int count) {
    for (int i = 0; i < count && i < 256; ++i) s.data1[i] = s.tmp_data[i] = 0xFF;
}
WEAK int Write_Eeprom(Station&) { return -1; }
WEAK int Read_eeprom(Station&) { return -1; }
WEAK int Read_ddc1_2b(Station&) { return -1; }
WEAK int Display_Serial_No_For_QC(Station&) { return 0; }
// A model kept in the MCU fails its MCU step as a missing reply would.
WEAK int SaveEDIDtoMCU(Station&) { return -1; }
WEAK int ReadMcuDataN_Check(Station&) { return -1; }
WEAK int ReadMcuEdid(Station&) { return -2; }

WEAK void Dco_ColorCoef(Station&) {}
WEAK void Read_Barcode(Station& s, int) { s.Old_Key = s.key; s.key = 0; }
WEAK void Empty_OldBarcode(Station&) {}

WEAK int OutSignal_Ok_Error(Station&, int, int) { return 0; }
WEAK int InSignal_Reset(Station&, int) { return 1; }
WEAK int InSignal_Reset_OR_SendDataToPQS(Station& s, int) { kbhit(s); return 0; }

WEAK int Enable_PQS_MODEL(Station&) { return 0; }
WEAK void PQS_Data_Display(Station&) {}
WEAK void PQS_Good_Report(Station&, char* line, size_t size) { if (size) line[0] = 0; }

}  // namespace station
