// Files from outside that are not regular files (a directory, a named pipe, a device) are
// refused at once by every reader, each with its own message; nothing blocks or aborts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_machine.h"

namespace fs = std::filesystem;
using testing_support::program_path;
using testing_support::run_command;

namespace {

// Runs the built programs from a shell against a scratch directory that holds one of each awkward
// input, and checks exit status and message text. SetUp builds the directory afresh for each test,
// run() makes it the working directory so the bare names in kKinds resolve there, and TearDown
// deletes it. The tests add their own files to it before calling run().
class OutsideFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen suffix over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char tmpl[] = "/tmp/outside_files.XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directory(dir / "adir");
        ASSERT_EQ(mkfifo((dir / "apipe").c_str(), 0600), 0);
        std::ofstream(dir / "empty.scr") << "";
        std::string edid(128, ' ');
        // As a char, -1 is the byte 0xFF: the EDID header 00 FF FF FF FF FF FF 00, with spaces for
        // the other 120 bytes.
        const char header[8] = {0, -1, -1, -1, -1, -1, -1, 0};
        std::copy(header, header + 8, edid.begin());
        std::ofstream(dir / "good.bin", std::ios::binary) << edid;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string p(const char* name) const { return (dir / name).string(); }
    // The command's standard error (and output), its status; a reader that blocks is cut off
    // after 20 s and shows as status 124.
    int run(const std::string& cmd, std::string& out) const {
        // With standard input at /dev/null, a program that reads it gets end of file instead of
        // waiting.
        return run_command("cd '" + dir.string() + "' && timeout 20 " + cmd + " 2>&1 </dev/null", out);
    }
    fs::path dir;
};

struct Kind {
    const char* name;
    const char* reason;
};
const Kind kKinds[] = {
    {"adir", "a directory, not a file"},
    {"apipe", "a named pipe, not a file"},
    {"/dev/zero", "a device, not a file"},
};

TEST_F(OutsideFiles, EdidviewNamesEachAndStillShowsTheGoodOne) {
    std::string out;
    // 3 << 20 is 3145728 bytes, three times the limit named in the message below.
    std::ofstream(dir / "big.txt") << std::string(3u << 20, ' ');
    // The good file comes last, so its heading shows that the earlier refusals did not end the
    // run; the status is still 1.
    int rc = run(program_path("edidview") + " adir apipe /dev/zero big.txt good.bin", out);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("edidview: big.txt: cannot read: too large: more than 1048576 bytes"), std::string::npos) << out;
    for (const Kind& k : kKinds)
        EXPECT_NE(out.find(std::string("edidview: ") + k.name + ": cannot read: " + k.reason), std::string::npos) << out;
    EXPECT_NE(out.find("[DATA FILE: good.bin]"), std::string::npos) << out;
}

TEST_F(OutsideFiles, ProgramSettingsScriptsAndScriptLinesRefuseThem) {
    const std::string stamper = program_path("stamper");
    for (const Kind& k : kKinds) {
        const std::string f = k.name;
        struct Case {
            std::string cmd;
            int status;
            // The empty script keeps the --sim cases from failing on the script instead.
            std::string message;
        } const cases[] = {
            {stamper + " --sim=eeprom=" + f + " --script empty.scr W", 1,
             "stamper: --sim: cannot read " + f + ": " + k.reason},
            {stamper + " --sim=load=" + f + " --script empty.scr W", 1,
             "stamper: --sim: load: cannot open " + f + ": " + k.reason},
            {stamper + " --sim --script " + f + " W", 2, "stamper: cannot read the script " + f + ": " + k.reason},
        };
        for (const Case& c : cases) {
            std::string out;
            EXPECT_EQ(run(c.cmd, out), c.status) << c.cmd << "\n" << out;
            EXPECT_NE(out.find(c.message), std::string::npos) << c.cmd << "\n" << out;
        }
        std::ofstream(dir / "load.scr") << "monitor load " << f << "\n";
        std::string out;
        EXPECT_EQ(run(stamper + " --sim --script load.scr W", out), 2) << out;
        EXPECT_NE(out.find("script line 1: cannot read " + f + ": " + k.reason), std::string::npos) << out;
    }
}

}  // namespace
