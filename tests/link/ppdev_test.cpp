// The real port's failure paths: reported on the plain console, naming the device, the reason
// and the bench alternative, before the terminal is taken over.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/linux/ppdev.h"

namespace {

struct ProgramRun {
    int status;
    std::string out, err;
};

ProgramRun run(const std::string& args) {
    // ctest runs tests in parallel processes: the files carry the process id.
    std::string base = testing::TempDir() + "ppdev_test." + std::to_string(getpid());
    std::string out = base + ".out", err = base + ".err";
    std::string cmd = std::string(STATION_BINARY_DIR) + "/stamper " + args + " >" + out + " 2>" + err + " </dev/null";
    ProgramRun r;
    r.status = std::system(cmd.c_str());
    auto slurp = [](const std::string& p) {
        std::string t;
        if (std::FILE* f = std::fopen(p.c_str(), "r")) {
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) t.append(buf, n);
            std::fclose(f);
        }
        return t;
    };
    r.out = slurp(out);
    r.err = slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

TEST(Ppdev, OpenFailuresNameTheDeviceAndTheReason) {
    struct Case {
        const char* device;
        const char* reason;
    } cases[] = {{"/dev/parport-none", "no such device"}, {"/dev/null", "cannot claim the port"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(platform::PpdevPort::open(c.device, error), nullptr) << c.device;
        EXPECT_NE(error.find(c.device), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(Ppdev, ProgramStopsBeforeTheTerminalWithTheSimAlternative) {
    struct Case {
        const char* args;
        const char* device;
        const char* reason;
    } cases[] = {
        {"--lpt /dev/parport-none W", "/dev/parport-none", "no such device"},
        {"--lpt=/dev/null W", "/dev/null", "not a ppdev parallel port"},
    };
    for (const auto& c : cases) {
        ProgramRun r = run(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.device), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--sim"), std::string::npos) << r.err;
        // Nothing reached the terminal: no screen switch, no drawing.
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << c.args;
    }
}

TEST(Ppdev, TraceNeedsTheBench) {
    ProgramRun r = run("--trace x.vcd W");
    EXPECT_NE(r.err.find("--sim"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
