#pragma once
// The video card's EDID source on Linux, chosen by --ddc PATH: a DRM connector folder in sysfs
// (or its edid file), or an i2c-dev node. A source that cannot serve is kept as a video card
// without DDC (the station's read then finds no monitor), with a note for the start-up.
#include <memory>
#include <string>

#include "platform/ddc_source.h"

namespace platform {

struct DdcChoice {
    std::unique_ptr<DdcSource> source;  // never null
    std::string note;                   // why the source cannot serve; empty when it can
};

// The source PATH names.
DdcChoice open_ddc_source(const std::string& path);
// Without --ddc: the first connected connector under root.
DdcChoice default_ddc_source(const std::string& root = "/sys/class/drm");

}  // namespace platform
