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
// before any OK).
WEAK int Read_ddc1_2b_qc(Station& s) { return Read_ddc1_2b_stamper(s); }
// Later steps of the read-back: the mismatch checks of the QC build pass.
WEAK int ARVELO_mismatch_check(Station&) { return 1; }
WEAK int ZEL_mismatch_check_qc(Station&) { return 1; }
WEAK int Display_Serial_No_For_QC_qc(Station& s) { return Display_Serial_No_For_QC(s); }

}  // namespace station
