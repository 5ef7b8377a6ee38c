/*
 * Finds a connected display connector in sysfs and reads the first EDID block from its edid file.
 * first_connected_connector gives a folder, connector_edid_file makes the file path from it, and
 * DrmConnectorDdc opens that path anew for each read, so a changed monitor shows at the next
 * request.
 */
#include "platform/linux/drm_edid.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

bool DrmConnectorDdc::capabilities(uint8_t& level, uint8_t& seconds) {
    std::error_code ec;
    // Only the file's existence counts: with nothing connected it is there but empty, so this
    // still succeeds while read_block0 fails.
    if (!fs::exists(file_, ec)) return false;
    level = 0x02;  // DDC2: the kernel reads the EDID over the connector's I2C lines
    seconds = 1;
    return true;
}

bool DrmConnectorDdc::read_block0(std::array<uint8_t, 128>& block) {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return false;
    // Read into a local buffer first, so the caller's block stays untouched on failure.
    std::array<char, 128> buf{};
    in.read(buf.data(), buf.size());
    // Empty while nothing is connected; a shorter file is no EDID either.
    if (in.gcount() != static_cast<std::streamsize>(buf.size())) return false;
    for (size_t i = 0; i < buf.size(); ++i) block[i] = static_cast<uint8_t>(buf[i]);
    return true;
}

std::string connector_edid_file(const std::string& folder) { return (fs::path(folder) / "edid").string(); }

namespace {
// "card0-VGA-1": a connector of card 0 (the card itself is "card0", render nodes "renderD128").
bool is_connector_name(const std::string& name) {
    if (name.rfind("card", 0) != 0) return false;
    size_t i = 4;
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
    // At least one digit, a dash and something after it: "card0" and "card-1" both fail.
    return i > 4 && i + 1 < name.size() && name[i] == '-';
}

std::string first_line(const fs::path& p) {
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}
}  // namespace

std::string first_connected_connector(const std::string& root) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (is_connector_name(name) && fs::is_directory(it->path(), ec)) names.push_back(name);
    }
    // Directory order is unspecified, so sorting makes the choice repeatable. It is text order:
    // card10 comes before card2.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        fs::path folder = fs::path(root) / name;
        // Compared whole, because "disconnected" contains "connected" too.
        if (first_line(folder / "status") == "connected") return folder.string();
    }
    return "";
}

}  // namespace platform
