#include "link/pciic.h"

namespace station {

// Placeholders until the bus master lands: no calibration, printer BIOS re-initialise only.
void GetSpeed(Station& s) { s.TEN_micro_sec = 1; }

void Port_init(Station& s) { s.m.lpt->bios_init(); }

}  // namespace station
