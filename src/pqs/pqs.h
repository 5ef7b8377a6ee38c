#pragma once
// What the station reports to the PQS host and shows of it.
#include <cstddef>

#include "station/station.h"

namespace station {

int Enable_PQS_MODEL(Station& s);   // 1 when PQS labels are in use for the model
void PQS_Data_Display(Station& s);  // the PQS data box, when PQS labels are in use
// The good-result report inside OK: composes the set serial number, reports it, and puts the
// serial-number line's text (after " SERIAL NO : ") into line.
void PQS_Good_Report(Station& s, char* line, size_t size);

}  // namespace station
