// Bench verbs armed for a moment of the cycle ("at EVENT N VERB ..."): a file the verb names is
// read when its line is taken (what the moment puts in is the file as it was then), and a verb
// whose moment never comes fails the script run, named, as a failed test case of the report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench/jig.h"
#include "support/bench_station.h"
#include "support/test_machine.h"

namespace fs = std::filesystem;
using testing_support::BenchStation;
using testing_support::load_lines;
using testing_support::operator+;

namespace {

// Runs the script's own front end and, once the script is past a line, removes a file.
class RemoveAfterLine final : public platform::FrontEnd {
public:
    RemoveAfterLine(platform::FrontEnd& inner, platform::ScriptRunner& r, size_t line, std::string file)
        : inner_(inner), runner_(r), line_(line), file_(std::move(file)) {}
    void idle(const platform::TextScreen& s) override {
        if (!removed && runner_.current_line() > line_) removed = std::remove(file_.c_str()) == 0;
        inner_.idle(s);
    }
    void console_write(std::string_view t) override { inner_.console_write(t); }
    bool removed = false;

private:
    platform::FrontEnd& inner_;
    platform::ScriptRunner& runner_;
    size_t line_;
    std::string file_;
};

TEST(ArmedVerbs, AnArmedLoadPutsInTheFileAsItWasWhenItsLineRan) {
    // The monitor as a good write leaves it.
    const std::string monitor = testing_support::scratch_file("armed_monitor.bin");
    std::array<uint8_t, 256> written{};
    {
        BenchStation w(load_lines("eeprom.hex") + std::vector<std::string>{"key F3", "wait 50", "enter", "wait 3000"});
        w.run("W");
        ASSERT_EQ(w.bench->jig().count(bench::BenchJig::Pulse::OK), 1u) << w.screen();
        written = w.eeprom();
        std::ofstream(monitor, std::ios::binary).write(reinterpret_cast<const char*>(written.data()), 256);
    }
    // Read-only: a blank monitor on the jig, which the armed load turns into the written one
    // at the first read, after the file is gone.
    std::vector<std::string> lines = load_lines("eeprom.hex") +
                                     std::vector<std::string>{"key F3", "wait 200", "expect Standby...",
                                                              "at read 1 monitor load " + monitor, "wait 10",
                                                              "jig start", "wait 200", "wait 100", "enter",
                                                              "wait 3000", "expect Standby..."};
    const size_t at_line = std::find(lines.begin(), lines.end(), "at read 1 monitor load " + monitor) - lines.begin() + 1;
    BenchStation b(lines);
    RemoveAfterLine remover(b.front, *b.script, at_line, monitor);
    b.m.front = &remover;
    b.run("R");
    EXPECT_TRUE(remover.removed);
    EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), 1u) << b.screen();
    EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::NG), 0u) << b.screen();
    EXPECT_TRUE(b.eeprom() == written);
}

// A verb armed for a page the write never reaches (page 17 of a 16-page block) fails the run,
// named on standard error and as the failed test case of its line; one that struck passes.
TEST(ArmedVerbs, AVerbWhoseMomentNeverCameFailsTheRun) {
    struct Case {
        const char* at;
        int status;
        const char* state;  // of the at line's test case
    } const cases[] = {
        {"at page 3 monitor fault none", 0, "passed"},
        {"at page 17 monitor fault stuck:5:1", 2,
         "failed: script line 1: at page 17 monitor fault stuck:5:1: its moment never came, the verb never struck"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        testing_support::ScratchDir scratch("armed");
        std::ofstream(scratch.dir / "s.txt") << c.at << "\nkey F3\nwait 50\nenter\nwait 3000\njig expect ok 1\n";
        std::string out;
        const int status = testing_support::run_command(
            "cd " + scratch.dir.string() + " && " + testing_support::program_path("stamper") + " --sim=load=" +
                std::string(STATION_SOURCE_DIR) + "/examples/eeprom.hex,date=20040301 --record off --script s.txt " +
                "--junit report.xml W 2>&1",
            out);
        EXPECT_EQ(status, c.status) << out;
        if (c.status != 0) {
            EXPECT_NE(out.find("stamper: script line 1: at page 17 monitor fault stuck:5:1: its moment never came"),
                      std::string::npos)
                << out;
        }
        std::string cases;
        testing_support::run_command(
            "python3 -c '\n"
            "import sys, xml.etree.ElementTree as E\n"
            "for c in E.parse(sys.argv[1]).getroot().iter(\"testcase\"):\n"
            "    f = c.find(\"failure\")\n"
            "    print(c.get(\"name\") + \" | \" + (\"failed: \" + f.get(\"message\") if f is not None else \"passed\"))\n"
            "' " + scratch.file("report.xml") + " 2>&1",
            cases);
        EXPECT_NE(cases.find(std::string("line 1: ") + c.at + " | " + c.state + "\n"), std::string::npos) << cases;
        EXPECT_NE(cases.find("line 6: jig expect ok 1 | passed\n"), std::string::npos) << cases;
    }
}

}  // namespace
