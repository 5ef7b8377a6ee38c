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
#include "station/station.h"

#include "idle_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_data_file." + std::to_string(getpid()) + ".hex";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    fuzzing::IdleMachine machine;
    station::Station s(machine.m, station::kStamperBuild);
    if (station::R_file(s, path.c_str(), 0) == 1) station::R_Model_Info(s);
    return 0;
}
