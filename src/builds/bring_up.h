#pragma once
// The bring-up check (--check): each configured device opened and asked what a line engineer
// needs to know before the first monitor, one line each, with the reason and the fix for what
// does not hold. Nothing is written to a monitor and nothing is reported to the PQS host.
#include <cstdio>
#include <string>

#include "builds/config_file.h"
#include "builds/model_file.h"
#include "station/build.h"

namespace station {

struct BringUpWaits {
    unsigned jig_ms = 10000;  // for the jig's button (the loop-back)
    unsigned pqs_ms = 3000;   // for a poll of the PQS host
};

// Runs the check on o's devices (the bench's with --sim) and writes its lines on out; 0 when
// every check holds, else 1.
int bring_up_check(const Build& build, const PlatformOptions& o, const Configuration& c, const ModelFile& models,
                   std::FILE* out, const BringUpWaits& waits = {});

}  // namespace station
