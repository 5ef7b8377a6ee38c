// --junit with --script: the script's checking lines as a JUnit report that validates against
// the common schema's required elements (libxml2's xmllint), one test case per check, named by
// its line and text, a failed one with its reason and the screen, the rest skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>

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
                "print(s.get(\"tests\"), s.get(\"failures\"), s.get(\"skipped\"), s.get(\"errors\"))\n"
                "for c in s.findall(\"testcase\"):\n"
                "    f, k, e = c.find(\"failure\"), c.find(\"skipped\"), c.find(\"error\")\n"
                "    state = \"failed: \" + f.get(\"message\") if f is not None else \"error: \" + e.get(\"message\") if e is not None else \"skipped: \" + k.get(\"message\") if k is not None else \"passed\"\n"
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
    EXPECT_EQ(r.status, 0) << r.out;  // every line ran and every check held
    EXPECT_EQ(validate(r.report()), r.report() + " validates\n");
    EXPECT_EQ(cases_of(r.report()),
              "4 0 0 0\n"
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
              "6 1 1 0\n"
              "line 3: expect Wait Rating label | passed\n"
              "line 7: seen The time was | passed\n"
              "line 8: jig expect ok 1 | passed\n"
              "line 9: expect-row 2 Buyer: JX | passed\n")
        << cases;
    EXPECT_NE(r.out.find(failed.substr(failed.find("script line"))), std::string::npos) << r.out;
    EXPECT_NE(cases.find("\nline 11: expect Standby... | skipped: not reached: the run ended at the failed check of "
                         "script line 10\n"),
              std::string::npos)
        << cases;
    std::ifstream f(r.report());
    const std::string xml((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(xml.find("classname=\"stamper.accept_txt\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("type=\"check\">[AUTO] WRITE EEPROM FOR DDC PROGRAM"), std::string::npos)
        << "the screen is the failure's text\n" << xml;
}

std::string read_text(const std::string& file) {
    std::ifstream f(file);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// What a run can end by, and the report it leaves: every check a test case (the bench's own
// expectations too), the line that ended the run an error, the rest skipped with the reason,
// and a report that validates whatever the run was.
TEST(JUnit, EveryWayARunEndsLeavesAValidReportThatSaysWhy) {
    struct Case {
        const char* what;
        std::string script;
        int status;
        std::string cases;  // cases_of the report
    } const cases[] = {
        {"a bench expectation that fails",
         "key F3\nwait 50\nhost expect frames 5\nexpect Standby...\n", 2,
         "2 1 1 0\nline 3: host expect frames 5 | failed: script line 3: host: expected 5"},
        {"a key that ends the program before the script's end",
         "expect Exit[F10]\nkey F10\nwait 100\nexpect Standby...\n", 2,
         "3 0 1 1\nline 1: expect Exit[F10] | passed\n"
         "line 2: key F10 | error: script line 2: the program ended after this line, before line 3 ran\n"
         "line 4: expect Standby... | skipped: not reached: the program ended at script line 2, before line 3 ran\n"},
        {"a wrong line: nothing runs",
         "expect Exit[F10]\nwait 10ms\n", 2,
         "2 0 1 1\nline 1: expect Exit[F10] | skipped: not reached: script line 2: wait takes milliseconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptRun r;
        r.stamper(c.script, "--junit report.xml");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(validate(r.report()), r.report() + " validates\n");
        const std::string got = cases_of(r.report());
        EXPECT_EQ(got.substr(0, c.cases.size()), c.cases) << got;
    }
    {
        // A wrong line that is a check itself is that check's error.
        ScriptRun r;
        r.stamper("jig expect ok l\n", "--junit report.xml");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(validate(r.report()), r.report() + " validates\n");
        const std::string want = "1 0 0 1\nline 1: jig expect ok l | error: script line 1: jig expect takes";
        EXPECT_EQ(cases_of(r.report()).substr(0, want.size()), want);
    }
    {
        // A script that cannot be read: the report says so.
        ScriptRun r;
        const int status = run_command("cd " + r.dir.string() + " && " + program_path("stamper") +
                                           " --sim --record off --script missing.txt --junit report.xml W 2>&1",
                                       r.out);
        EXPECT_EQ(status, 2) << r.out;
        EXPECT_EQ(validate(r.report()), r.report() + " validates\n");
        const std::string want = "1 0 0 1\nscript | error: cannot read the script missing.txt";
        EXPECT_EQ(cases_of(r.report()).substr(0, want.size()), want);
    }
}

// Bytes that are not UTF-8 (a label typed in another code page, a screen of CP437 graphics) and
// control characters in a script line: the report stays well formed and keeps them as \xNN.
TEST(JUnit, AnyBytesInAScriptLineGiveWellFormedXml) {
    ScriptRun r;
    r.stamper(std::string("expect caf\xc3\xa9 \xff\xfe\x01 \xe2\x82 \xed\xa0\x80 \xc0\xaf end\n"), "--junit report.xml");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(validate(r.report()), r.report() + " validates\n");
    const std::string xml = read_text(r.report());
    EXPECT_NE(xml.find("caf\xc3\xa9 \\xFF\\xFE\\x01 \\xE2\\x82 \\xED\\xA0\\x80 \\xC0\\xAF end"), std::string::npos) << xml;
}

// The report's times are the wall clock's (a bench run's hour of virtual time takes a fraction of
// a second), the program's own time a property; the timestamp carries its zone.
TEST(JUnit, TimesAreWallTimeAndTheTimestampHasItsZone) {
    ScriptRun r;
    r.stamper("wait 3600000\nexpect Exit[F10]\n", "--junit report.xml");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(validate(r.report()), r.report() + " validates\n");
    const std::string xml = read_text(r.report());
    const size_t at = xml.find("<testsuite name=");
    ASSERT_NE(at, std::string::npos);
    const size_t t = xml.find(" time=\"", at);
    const double seconds = std::atof(xml.c_str() + t + std::string(" time=\"").size());
    EXPECT_LT(seconds, 600.0) << "bench time, not wall time:\n" << xml;
    const std::string key = "<property name=\"program_time\" value=\"";
    const size_t p = xml.find(key);
    ASSERT_NE(p, std::string::npos) << xml;
    EXPECT_GE(std::atof(xml.c_str() + p + key.size()), 3600.0) << xml;
    const size_t ts = xml.find(" timestamp=\"", at);
    ASSERT_NE(ts, std::string::npos);
    const std::string stamp = xml.substr(ts + std::string(" timestamp=\"").size(), 25);
    EXPECT_TRUE(stamp.size() == 25 && (stamp[19] == '+' || stamp[19] == '-') && stamp[22] == ':') << stamp;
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
    EXPECT_EQ(r.status, 1) << "a report that was not written fails the run its checks passed";
    EXPECT_EQ(r.out, "stamper: --junit /nonexistent-folder/report.xml: No such file or directory\n");
}

}  // namespace
