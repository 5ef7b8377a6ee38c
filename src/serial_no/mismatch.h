#pragma once
// The set-label / box-label check after a good write: a second label is read and compared
// with this monitor's serial number; three wrong readings are given a retry, the fourth ends
// the check. 1: passed (or switched off); -1: failed (the error has been shown).
#include "station/station.h"

namespace station {

int ZEL_mismatch_check(Station& s);        // against the serial text read back, other label kind
int ElseBuyer_mismatch_check(Station& s);  // against the label scanned before writing
int Mismatch_Error_Message(Station& s);    // the final refusal: error box, reset wait, -1
// The QC build's checks, in read-only mode: the ZEL check as above (the final refusal waits for
// any key), and ARVELO's against the serial text read back (or the label scanned before, for
// colour-data models).
int ZEL_mismatch_check_qc(Station& s);
int ARVELO_mismatch_check(Station& s);

}  // namespace station
