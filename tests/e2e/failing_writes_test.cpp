// Writes that fail: a full disk, a file on /dev/full, the file size limit. Every file the
// programs write is checked; what could not be written is named on standard error with the
// reason once the run is over, and a diagnostic file that is not whole fails the run.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_machine.h"

namespace fs = std::filesystem;
using testing_support::program_path;
using testing_support::run_command;

namespace {

class FailingWrites : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/failing_writes.XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string p(const char* name) const { return (dir / name).string(); }
    void script(const std::vector<std::string>& lines) const {
        std::ofstream out(dir / "run.scr");
        for (const std::string& l : lines) out << l << "\n";
    }
    fs::path dir;
};

TEST_F(FailingWrites, ALogOrTraceThatCannotBeWrittenIsNamedAndFailsTheRun) {
    script({"key F3", "wait 200"});
    struct Case {
        std::string options, message;
    } const cases[] = {
        {"--sim=log=/dev/full", "stamper: /dev/full: the bench log is incomplete: No space left on device"},
        {"--sim --trace /dev/full", "stamper: /dev/full: the trace is incomplete: No space left on device"},
    };
    for (const Case& c : cases) {
        std::string out;
        const int rc = run_command("cd '" + dir.string() + "' && " + program_path("stamper") + " " + c.options +
                                       " --script run.scr R 2>&1 >/dev/null",
                                   out);
        EXPECT_NE(rc, 0) << c.options << "\n" << out;
        EXPECT_NE(out.find(c.message + "\n"), std::string::npos) << c.options << "\n" << out;
    }
    // Standard output (the script's dumps) likewise.
    script({"dump"});
    std::string dumped;
    EXPECT_NE(run_command("cd '" + dir.string() + "' && " + program_path("stamper") +
                              " --sim --script run.scr R 2>&1 >/dev/full",
                          dumped),
              0)
        << dumped;
    EXPECT_NE(dumped.find("stamper: standard output: No space left on device\n"), std::string::npos) << dumped;
    // Files that were written whole are not named.
    script({"key F3", "wait 200"});
    std::string out;
    run_command("cd '" + dir.string() + "' && " + program_path("stamper") + " --sim=log=" + p("bench.log") +
                    " --trace " + p("bus.vcd") + " --script run.scr R 2>&1 >/dev/null",
                out);
    EXPECT_EQ(out, "");
}

// The size limit (ulimit -f) reached by the bench log and by the CMS file of a colour-data
// write cycle: the program is not killed; it leaves through its shut-down (exit code 1) and
// names both files with the reason.
TEST_F(FailingWrites, AFileReachingTheSizeLimitEndsThroughTheShutDownAndIsNamed) {
    const fs::path examples = fs::path(STATION_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "cms.hex", dir / "cms.hex");
    constexpr rlim_t kLimit = 4096;
    std::ofstream(dir / "CMS_0301.dat") << std::string(kLimit, '#');
    script({"key F5", "wait 10", "type cms.hex", "enter", "type y", "wait 10", "type 20040301", "type y", "wait 100",
            "key F3", "wait 50", "type 410A12345678", "enter", "wait 4000", "type 410A12345678", "enter",
            "wait 3000"});
    const std::string sim = "--sim=eeprom=" + (examples / "cms_mon.hex").string() +
                            ",clock=20040301120000,log=" + p("bench.log");

    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit r{kLimit, kLimit};
        setrlimit(RLIMIT_FSIZE, &r);
        if (chdir(dir.c_str()) != 0) _exit(127);
        dup2(err[1], 2);
        close(err[0]);
        const std::string prog = program_path("stamper");
        execl(prog.c_str(), prog.c_str(), sim.c_str(), "--script", "run.scr", "W", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_NE(text.find("stamper: " + p("bench.log") + ": the bench log is incomplete: File too large\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("stamper: CMS_0301.dat: the CMS record of 410A12345678 was not written: File too large\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(fs::file_size(dir / "CMS_0301.dat"), kLimit) << "no part of the record";
}

TEST(FailingWritesEdidview, OutputThatCannotBeWrittenFailsTheRun) {
    const std::string file = (fs::path(STATION_SOURCE_DIR) / "examples" / "basic.hex").string();
    for (const char* option : {"", "--to-hex ", "--all "}) {
        std::string out;
        const int rc = run_command(program_path("edidview") + " " + option + file + " 2>&1 >/dev/full", out);
        EXPECT_EQ(rc, 1) << option << "\n" << out;
        EXPECT_EQ(out, "edidview: cannot write the output: No space left on device\n") << option;
    }
}

}  // namespace
