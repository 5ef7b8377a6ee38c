#pragma once
// The identity every program and tool prints for --version: its release and the build (the
// source tree's commit the binary was built from).
#include <string>

namespace platform {

// The build's commit ("unknown" outside a git tree; "-dirty" when the tree had changes).
const char* build_id();

// "NAME RELEASE (build ID)\n".
std::string version_text(const std::string& name, const std::string& release);

}  // namespace platform
