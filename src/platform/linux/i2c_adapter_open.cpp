#include "platform/linux/i2c_adapter_open.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace platform {

namespace {

std::string first_line(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// Trailing slashes go first, so "/sys/class/drm/card0-DP-1/" gives "card0-DP-1" and not an empty
// name.
std::string base_name(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// "i2c-N" with digits only after the dash.
bool adapter_name(const std::string& n) {
    // Five characters are the prefix and at least one digit.
    if (n.size() < 5 || n.compare(0, 4, "i2c-") != 0) return false;
    for (size_t i = 4; i < n.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
    return true;
}

bool is_smbus(const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("smbus") != std::string::npos;
}

// The adapter ("i2c-N") a link in sysfs names by its last part; empty when it names none.
std::string linked_adapter(const std::string& link) {
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return {};
    target[n] = '\0';
    const std::string a = base_name(target);
    return adapter_name(a) ? a : std::string();
}

struct DisplayAdapter {
    std::string connector, adapter;  // "card0-HDMI-A-1", "i2c-5"
};

// The display connectors whose DDC lines are an I2C adapter, in name order.
std::vector<DisplayAdapter> display_adapters(const std::string& sysfs) {
    std::vector<DisplayAdapter> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(sysfs + "/class/drm", ec)) {
        const std::string a = linked_adapter(e.path().string() + "/ddc");
        if (!a.empty()) found.push_back({e.path().filename().string(), a});
    }
    std::sort(found.begin(), found.end(),
              [](const DisplayAdapter& x, const DisplayAdapter& y) { return x.connector < y.connector; });
    return found;
}

}  // namespace

AdapterPath resolve_adapter_path(const std::string& given, const std::string& sysfs, const std::string& dev,
                                 bool any_adapter) {
    AdapterPath a;
    struct stat st {};
    if (::stat(given.c_str(), &st) != 0) {
        a.error = given + ": " + std::strerror(errno);
        return a;
    }
    std::string adapter;  // i2c-N
    if (S_ISDIR(st.st_mode)) {
        // A connector folder: its ddc link points at the adapter's folder.
        const std::string link = given + "/ddc";
        char target[4096];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            a.error = given + ": not a display connector with DDC lines (it has no ddc link)";
            return a;
        }
        target[n] = '\0';
        adapter = base_name(target);
        if (!adapter_name(adapter)) {
            a.error = given + ": its ddc link names " + adapter + ", not an I2C adapter";
            return a;
        }
        a.name = first_line(link + "/name");
        a.shown = base_name(given) + " (" + adapter + ")";
        a.node = dev + "/" + adapter;
    } else if (S_ISCHR(st.st_mode)) {
        // The adapter is the one the node's device number belongs to, whatever the node (or a
        // link to it) is called.
        const std::string number = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
        const std::string entry = sysfs + "/dev/char/" + number;
        adapter = linked_adapter(entry);
        if (adapter.empty()) {
            a.error = given + ": not an I2C adapter (the kernel's character device " + number +
                      " is no i2c-dev node)";
            return a;
        }
        a.name = first_line(entry + "/name");
        if (a.name.empty()) a.name = first_line(sysfs + "/bus/i2c/devices/" + adapter + "/name");
        a.shown = base_name(given) == adapter ? given : given + " (" + adapter + ")";
        a.node = given;
    } else {
        a.error = given + ": neither an I2C adapter node (/dev/i2c-N) nor a display connector folder";
        return a;
    }
    if (is_smbus(a.name)) {
        a.error = a.shown + " is \"" + a.name +
                  "\", the board's SMBus (memory modules and sensors), not a monitor's DDC bus: refused";
        a.node.clear();
        return a;
    }
    if (S_ISCHR(st.st_mode) && !any_adapter) {
        // A node is taken only as the DDC lines of a display connector: any other adapter (a
        // graphics card's power controller, a sensor bus) may hold an EEPROM at 0x50 that is
        // not a monitor's.
        const std::vector<DisplayAdapter> displays = display_adapters(sysfs);
        const bool display = std::any_of(displays.begin(), displays.end(),
                                         [&](const DisplayAdapter& d) { return d.adapter == adapter; });
        if (!display) {
            std::string list;
            for (const DisplayAdapter& d : displays)
                list += (list.empty() ? "" : ", ") + d.connector + " " + dev + "/" + d.adapter;
            a.error = a.shown + (a.name.empty() ? std::string() : " (\"" + a.name + "\")") +
                      " is not the DDC adapter of a display connector: refused; " +
                      (list.empty() ? std::string("no display connector with DDC lines was found")
                                    : "the display adapters: " + list) +
                      " (--any-adapter takes an adapter known to be a monitor's bus)";
            a.node.clear();
            return a;
        }
    }
    return a;
}

}  // namespace platform
