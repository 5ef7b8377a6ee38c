// --junit with --script: the script's checking lines as a JUnit report that validates against
// the common schema's required elements (libxml2's xmllint), one test case per check, named by
// its line and text, a failed one with its reason and the screen, the rest skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_machine.h"

namespace fs = std::filesystem;
using testing_support::program_path;
using testing_support::run_command;

namespace {

const fs::path kExamples = fs::path(STATION_SOURCE_DIR) / "examples";
const std::string kSchema = std::string(STATION_SOURCE_DIR) + "/tests/fixtures/junit/junit.xsd";

struct ScriptRun {
    testing_support::ScratchDir scratch{"junit"};
    const fs::path& dir = scratch.dir;
    int status = 0;
    std::string out;
    std::string report() const { return scratch.file("report.xml"); }
    void stamper(const std::string& script, const std::string& more = "") {
        std::ofstream(dir / "accept.txt") << script;
        status = run_command("cd " + dir.string() + " && " + program_path("stamper") + " --sim=load=" +
                                 (kExamples / "jx.hex").string() + ",date=20040301 --record off --script accept.txt " +
                                 more + " W 2>&1",
                             out);
    }
};

std::string validate(const std::string& file) {
    std::string out;
    run_command("xmllint --noout --schema " + kSchema + " " + file + " 2>&1", out);
    return out;
}

// Each test case as "name | state | message" by an XML reader nobody here wrote.
std::string cases_of(const std::string& file) {
    std::string out;
    run_command("python3 -c '\n"
                "import sys, xml.etree.ElementTree as E\n"
                "s = E.parse(sys.argv[1]).getroot().find(\"testsuite\")\n"
                "print(s.get(\"tests\"), s.get(\"failures\"), s.get(\"skipped\"))\n"
                "for c in s.findall(\"testcase\"):\n"
                "    f, k = c.find(\"failure\"), c.find(\"skipped\")\n"
                "    state = \"failed: \" + f.get(\"message\") if f is not None else \"skipped\" if k is not None else \"passed\"\n"
                "    print(c.get(\"name\") + \" | \" + state)\n"
                "' " + file + " 2>&1",
                out);
    return out;
}

const char kAcceptance[] =
    "key F3\nwait 50\nexpect Wait Rating label\ntype KR41012345\nenter\nwait 4000\n"
    "seen The time was\njig expect ok 1\nexpect-row 2 Buyer: JX\n";

TEST(JUnit, EveryCheckPassedIsATestCaseOfItsLine) {
    ScriptRun r;
    r.stamper(kAcceptance, "--junit report.xml");
    EXPECT_EQ(r.status, 1) << r.out;  // the run ended as a script's run does
    EXPECT_EQ(validate(r.report()), r.report() + " validates\n");
    EXPECT_EQ(cases_of(r.report()),
              "4 0 0\n"
              "line 3: expect Wait Rating label | passed\n"
              "line 7: seen The time was | passed\n"
              "line 8: jig expect ok 1 | passed\n"
              "line 9: expect-row 2 Buyer: JX | passed\n");
}

TEST(JUnit, AFailedCheckCarriesItsReasonAndTheScreenAndTheRestAreSkipped) {
    ScriptRun r;
    r.stamper(std::string(kAcceptance) + "jig expect ng 1\nexpect Standby...\n", "--junit report.xml");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(validate(r.report()), r.report() + " validates\n");
    const std::string cases = cases_of(r.report());
    // The failure's message is the one the script run gives on standard error (its wording is
    // the bench's).
    const std::string failed = "line 10: jig expect ng 1 | failed: script line 10: jig: expected 1 NG pulse";
    EXPECT_EQ(cases.substr(0, cases.find(failed)),
              "6 1 1\n"
              "line 3: expect Wait Rating label | passed\n"
              "line 7: seen The time was | passed\n"
              "line 8: jig expect ok 1 | passed\n"
              "line 9: expect-row 2 Buyer: JX | passed\n")
        << cases;
    EXPECT_NE(r.out.find(failed.substr(failed.find("script line"))), std::string::npos) << r.out;
    EXPECT_NE(cases.find("\nline 11: expect Standby... | skipped\n"), std::string::npos) << cases;
    std::ifstream f(r.report());
    const std::string xml((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(xml.find("classname=\"stamper.accept_txt\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("type=\"check\">[AUTO] WRITE EEPROM FOR DDC PROGRAM"), std::string::npos)
        << "the screen is the failure's text\n" << xml;
}

TEST(JUnit, TheSchemaCheckFindsAReportWithoutTheRequiredParts) {
    // The validation is not a formality: a test case without its class name fails it.
    ScriptRun r;
    r.stamper(kAcceptance, "--junit report.xml");
    std::ifstream f(r.report());
    std::string xml((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t at = xml.find(" classname=\"");
    ASSERT_NE(at, std::string::npos);
    xml.erase(at, xml.find('"', at + 12) + 1 - at);
    const std::string bad = (r.dir / "bad.xml").string();
    std::ofstream(bad) << xml;
    EXPECT_NE(validate(bad).find("The attribute 'classname' is required but missing"), std::string::npos);
}

TEST(JUnit, WithoutAScriptOrWhereTheFileCannotBeWritten) {
    std::string out;
    EXPECT_EQ(run_command(program_path("stamper") + " --sim --junit x.xml W 2>&1", out), 1);
    EXPECT_EQ(out, "stamper: --junit reports the checks of a script; use it with --script\n");
    ScriptRun r;
    r.stamper(kAcceptance, "--junit /nonexistent-folder/report.xml");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "stamper: --junit /nonexistent-folder/report.xml: No such file or directory\n");
}

}  // namespace
