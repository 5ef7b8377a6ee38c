// Stand-ins for operations whose modules are still being written. Each is weak: the module's
// own definition replaces it at link time. Remove an entry once its module defines it.
#include <cstring>

#include "data/loaddata.h"
#include "data/modelinf.h"
#include "link/iic_com.h"
#include "link/pciic.h"
#include "colour/color_v2.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "serial_no/barcode.h"
#include "station/video.h"
#include "viewer/decoding.h"

#define WEAK __attribute__((weak))

namespace station {


// The EDID 2.0 build has no video-card read yet and refuses.
WEAK int Read_ddc1_2b_edid2(Station&) { return -1; }
// Later steps of the EDID 2.0 build's read-back. Its QC adaptation saves the expected bytes so
// that the restore gives them back unchanged; its mismatch check passes.
WEAK void Change_EDID_Data_For_QC(Station& s) { std::memcpy(s.data3, s.data, sizeof s.data3); }
WEAK int ZEL_mismatch_check_edid2(Station&) { return 1; }
WEAK int Display_Serial_No_For_QC_edid2(Station&) { return 1; }

WEAK int Enable_PQS_MODEL(Station&) { return 0; }
WEAK void PQS_Data_Display(Station&) {}
WEAK void PQS_Good_Report(Station&, char* line, size_t size) { if (size) line[0] = 0; }

}  // namespace station
