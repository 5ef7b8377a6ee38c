/*
 * Resolves the path an operator gives to the I2C adapter node to open, or to a reason for refusing
 * it. A folder is followed through its ddc link to an adapter name, while a character device is
 * taken as it is; both then pass the same SMBus check on the name read from sysfs. A refused
 * result has error set and node empty.
 */
#include "platform/linux/i2c_adapter_open.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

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

}  // namespace

AdapterPath resolve_adapter_path(const std::string& given, const std::string& sysfs, const std::string& dev) {
    AdapterPath a;
    struct stat st {};
    // stat follows symbolic links, so a connector entry that is a link in sysfs counts as the
    // folder it points to.
    if (::stat(given.c_str(), &st) != 0) {
        a.error = given + ": " + std::strerror(errno);
        return a;
    }
    std::string adapter;  // i2c-N
    if (S_ISDIR(st.st_mode)) {
        // A connector folder: its ddc link points at the adapter's folder.
        const std::string link = given + "/ddc";
        char target[4096];
        // readlink does not terminate its result; the byte held back here leaves room for the
        // terminator written below.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            a.error = given + ": not a display connector with DDC lines (it has no ddc link)";
            return a;
        }
        target[n] = '\0';
        // Only the last part of the target matters: "../../i2c-5" gives "i2c-5".
        adapter = base_name(target);
        if (!adapter_name(adapter)) {
            a.error = given + ": its ddc link names " + adapter + ", not an I2C adapter";
            return a;
        }
        a.name = first_line(link + "/name");
        a.shown = base_name(given) + " (" + adapter + ")";
    } else if (S_ISCHR(st.st_mode)) {
        adapter = base_name(given);
        a.shown = given;
        if (adapter_name(adapter)) {
            // Two places in sysfs can hold the name; the second is tried when the first gives
            // nothing.
            a.name = first_line(sysfs + "/bus/i2c/devices/" + adapter + "/name");
            if (a.name.empty()) a.name = first_line(sysfs + "/class/i2c-dev/" + adapter + "/name");
        }
        a.node = given;
    } else {
        a.error = given + ": neither an I2C adapter node (/dev/i2c-N) nor a display connector folder";
        return a;
    }
    if (is_smbus(a.name)) {
        a.error = a.shown + " is \"" + a.name +
                  "\", the board's SMBus (memory modules and sensors), not a monitor's DDC bus: refused";
        // The device branch has already filled node, so it is cleared to keep a refused path from
        // being opened.
        a.node.clear();
        return a;
    }
    // Still empty only for a connector folder: "i2c-5" becomes /dev/i2c-5.
    if (a.node.empty()) a.node = dev + "/" + adapter;
    return a;
}

}  // namespace platform
