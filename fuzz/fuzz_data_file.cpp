// Fuzz target: any bytes as a station data file through the reader, the model lookup and
// the week stamping that loading does; the buffers must stay within their 256 entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "builds/builds.h"
#include "data/loaddata.h"
#include "data/modelinf.h"
#include "platform/machine.h"
#include "station/station.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_data_file." + std::to_string(getpid()) + ".hex";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    platform::IdleMachine idle;
    station::Station s(idle.m, station::kStamperBuild);
    try {
        if (station::R_file(s, path.c_str(), 0) == 1) station::R_Model_Info(s);
    } catch (const platform::ScriptFinished&) {
    }
    return 0;
}
