#include "data/modelinf.h"

#include <cstring>

namespace station {

namespace {
// Placeholder table until the model table lands: one record.
const char kModelInfo[] = "XXX0000AFAF000";
}  // namespace

int Count_ModelInfo(Station& s) {
    const size_t n = std::strlen(kModelInfo) / 14;
    s.ModelCount = static_cast<int>(n) - 1;
    return s.ModelCount;
}

}  // namespace station
