#pragma once
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testing_support {

// A sysfs of a PC with one graphics card, its power controller's bus and the board's SMBus,
// and a /dev of their nodes. A node is known by its device number: each is a link to a
// character device of its own that is no adapter (/dev/zero, /dev/full, ...), and the fake
// sysfs's dev/char names the adapter of that number, as the kernel's does for i2c-dev nodes.
struct FakeSysfs {
    std::filesystem::path root = std::filesystem::path(STATION_BINARY_DIR) / ("sysfs_" + std::to_string(getpid()));
    std::filesystem::path sys = root / "sys", dev = root / "dev";
    FakeSysfs() {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(dev);
        adapter("i2c-5", "i915 gmbus dpb", "/dev/zero");
        adapter("i2c-7", "AUX B/DP B", "/dev/full");
        adapter("i2c-0", "SMBus I801 adapter at efa0", "/dev/random");
        adapter("i2c-3", "AMDGPU SMU 0", "/dev/urandom");
        connector("card0-HDMI-A-1", "i2c-5");
        connector("card0-DP-1", "i2c-7");
        connector("card0-eDP-2", "i2c-0");  // a (mis)wired link to the SMBus
        std::filesystem::create_directories(sys / "class/drm/card0-VGA-1");  // no ddc link
        std::filesystem::create_directories(sys / "dev/char");
        // Names that say nothing of the adapter behind them.
        std::filesystem::create_symlink(dev / "i2c-0", root / "spd-bus");
        std::filesystem::create_symlink(dev / "i2c-5", root / "monitor-bus");
        std::filesystem::create_symlink("/dev/null", dev / "i2c-9");  // a node named like one, of no adapter
        std::ofstream(root / "plain_file") << "not a device\n";
    }
    ~FakeSysfs() { std::filesystem::remove_all(root); }
    void adapter(const std::string& n, const std::string& name, const char* device) {
        const std::filesystem::path folder = sys / "devices/pci0000:00" / n;
        std::filesystem::create_directories(folder / "i2c-dev" / n);
        std::ofstream(folder / "name") << name << "\n";
        std::ofstream(folder / "i2c-dev" / n / "name") << name << "\n";
        std::filesystem::create_directories(sys / "bus/i2c/devices");
        std::filesystem::create_symlink(std::filesystem::path("../../../devices/pci0000:00") / n, sys / "bus/i2c/devices" / n);
        struct stat st {};
        if (::stat(device, &st) != 0) throw std::runtime_error(std::string(device) + " is missing");
        std::filesystem::create_directories(sys / "dev/char");
        const std::string number = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
        std::filesystem::create_symlink(std::filesystem::path("../../devices/pci0000:00") / n / "i2c-dev" / n, sys / "dev/char" / number);
        std::filesystem::create_symlink(device, dev / n);
    }
    void connector(const std::string& c, const std::string& n) {
        std::filesystem::create_directories(sys / "class/drm" / c);
        std::filesystem::create_symlink(std::filesystem::path("../../../bus/i2c/devices") / n, sys / "class/drm" / c / "ddc");
    }
};

}  // namespace testing_support
