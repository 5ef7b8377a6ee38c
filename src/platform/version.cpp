#include "platform/version.h"

#include <build_id.h>  // generated at every build (cmake/build_id.cmake)

namespace platform {

const char* build_id() { return STATION_BUILD_ID; }

std::string version_text(const std::string& name, const std::string& release) {
    return name + " " + release + " (build " + build_id() + ")\n";
}

}  // namespace platform
