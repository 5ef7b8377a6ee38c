/*
 * Runs tools and shell commands for the tests, collects what they print, and keeps scratch folders
 * that go away with their owner.
 */
#include "support/test_machine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

namespace testing_support {

ToolResult run_tool_main(ToolMain run, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ToolResult r;
    r.status = run(static_cast<int>(argv.size()), argv.data(), out, err);
    // The tool leaves the position at the end of its output, so without the rewind nothing would
    // be read. Closing also deletes the temporary file.
    auto read_all = [](std::FILE* f) {
        std::string s;
        std::rewind(f);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        return s;
    };
    r.out = read_all(out);
    r.err = read_all(err);
    return r;
}

ScratchDir::ScratchDir(const std::string& prefix) {
    std::string t = std::string(STATION_BINARY_DIR) + "/test-tmp/" + prefix + ".XXXXXX";
    // mkdtemp writes the real name into t over the six X's; test-tmp must already exist.
    if (!mkdtemp(t.data())) throw std::runtime_error("no scratch folder " + t);
    dir = t;
}

ScratchDir::~ScratchDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string ScratchDir::file(const std::string& name, const std::string& text) const {
    const std::string p = file(name);
    std::ofstream(p) << text;
    return p;
}

int run_command(const std::string& cmd, std::string& out) {
    out.clear();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    // A command ended by a signal gives -1, as a failed popen does.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace testing_support
