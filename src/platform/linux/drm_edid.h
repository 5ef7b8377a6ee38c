#pragma once
// The monitor's EDID as the kernel's DRM layer shows it: the read-only binary file "edid" of a
// connector folder /sys/class/drm/cardN-CONNECTOR. The kernel fills it at each probe of the
// connector and empties it while nothing is connected; it is read again for every request.
#include <string>

#include "platform/ddc_source.h"

namespace platform {

class DrmConnectorDdc final : public DdcSource {
public:
    // edid_file: the connector's edid file (connector_edid_file gives it for a folder).
    explicit DrmConnectorDdc(std::string edid_file) : file_(std::move(edid_file)) {}
    bool capabilities(uint8_t& level, uint8_t& seconds) override;
    bool read_block0(std::array<uint8_t, 128>& block) override;
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

// The edid file of a connector folder.
std::string connector_edid_file(const std::string& folder);

// The first connector folder under root (cardN-NAME, in name order) whose status file says
// "connected"; empty when there is none.
std::string first_connected_connector(const std::string& root = "/sys/class/drm");

}  // namespace platform
