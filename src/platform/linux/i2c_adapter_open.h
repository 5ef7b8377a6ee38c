#pragma once
// Which adapter `--bus` names: an i2c-dev node (/dev/i2c-N) or a display connector folder
// (/sys/class/drm/cardN-CONNECTOR) whose ddc link names the adapter of its DDC lines. The
// connector form is the safe one: it cannot name a memory module's SMBus. SMBus controllers
// are refused in either form, by the adapter name the kernel gives them.
#include <string>

#include "platform/i2c_adapter.h"

namespace platform {

struct AdapterPath {
    std::string node;   // /dev/i2c-N (empty when refused)
    std::string shown;  // how the operator sees it: "card0-DP-1 (i2c-5)" or "/dev/i2c-5"
    std::string name;   // the kernel's name of the adapter, when sysfs gives it
    std::string error;  // why the path is refused
};

// sysfs: the root the kernel's sysfs is mounted at (tests give a folder of their own); dev:
// where the device nodes are. any_adapter: a node that is no display connector's DDC
// adapter is taken (the operator knows it is a monitor's bus).
AdapterPath resolve_adapter_path(const std::string& given, const std::string& sysfs = "/sys",
                                 const std::string& dev = "/dev", bool any_adapter = false);

// The calls on the running kernel.
I2cAdapterCalls& linux_i2c_adapter_calls();

}  // namespace platform
