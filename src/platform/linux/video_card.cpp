/*
 * Turns a path, or the first connected DRM connector, into an EDID source. The file type decides:
 * a character device is taken as an i2c-dev node, a folder as a connector holding an EDID file,
 * and a regular file as that EDID file itself. Failed lookups end in NoDdc with the reason in the
 * note, so callers need no null check.
 */
#include "platform/linux/video_card.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/linux/drm_edid.h"
#include "platform/linux/i2c_dev.h"

namespace platform {

namespace {
DdcChoice without_ddc(std::string note) { return {std::make_unique<NoDdc>(), std::move(note)}; }
}  // namespace

DdcChoice open_ddc_source(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return without_ddc(path + ": " + std::strerror(errno));
    if (S_ISCHR(st.st_mode)) {
        auto i2c = std::make_unique<I2cDevDdc>(path, linux_i2c_dev_calls());
        // Probed before the move below, which empties i2c; the source is kept whatever the note
        // says.
        std::string note = i2c->probe();
        return {std::move(i2c), note};
    }
    std::string file = path;
    if (S_ISDIR(st.st_mode)) {
        file = connector_edid_file(path);
        struct stat f{};
        if (::stat(file.c_str(), &f) != 0 || !S_ISREG(f.st_mode))
            return without_ddc(path + ": not a display connector (it has no edid file)");
    } else if (!S_ISREG(st.st_mode)) {
        return without_ddc(path + ": neither a display connector nor an i2c-dev node");
    }
    return {std::make_unique<DrmConnectorDdc>(file), ""};
}

DdcChoice default_ddc_source(const std::string& root) {
    std::string folder = first_connected_connector(root);
    if (folder.empty()) return without_ddc("no connected display connector in " + root);
    return {std::make_unique<DrmConnectorDdc>(connector_edid_file(folder)), ""};
}

}  // namespace platform
