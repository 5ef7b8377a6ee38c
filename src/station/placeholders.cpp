// Stand-ins for operations whose modules are still being written. Each is weak: the module's
// own definition replaces it at link time. Remove an entry once its module defines it.
#include <cstring>

#include "data/loaddata.h"
#include "data/modelinf.h"
#include "link/iic_com.h"
#include "link/pciic.h"
#include "colour/color_v2.h"
#include "pqs/serial.h"
#include "serial_no/barcode.h"
#include "station/video.h"
#include "viewer/decoding.h"

#define WEAK __attribute__((weak))

namespace station {


// The QC build's video-card read takes the production station's (it reads and verifies
// before any OK); the EDID 2.0 build has none yet and refuses.
WEAK int Read_ddc1_2b_qc(Station& s) { return Read_ddc1_2b_stamper(s); }
WEAK int Read_ddc1_2b_edid2(Station&) { return -1; }
// Later steps of the read-back. The QC adaptation saves the expected bytes so that the
// restore gives them back unchanged; the QC and EDID 2.0 builds' mismatch checks pass; no
// MCU copy can be read.
WEAK void Change_EDID_Data_For_QC(Station& s) { std::memcpy(s.data3, s.data, sizeof s.data3); }
WEAK int ARVELO_mismatch_check(Station&) { return 1; }
WEAK int ZEL_mismatch_check_qc(Station&) { return 1; }
WEAK int ZEL_mismatch_check_edid2(Station&) { return 1; }
WEAK int Display_Serial_No_For_QC_qc(Station& s) { return Display_Serial_No_For_QC(s); }
WEAK int Display_Serial_No_For_QC_edid2(Station&) { return 1; }

}  // namespace station
