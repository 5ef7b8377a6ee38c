// The JUnit XML report of a script's checks, in the form CI systems read (testsuites,
// testsuite, testcase, failure, skipped).
#include <unistd.h>

#include <cstdio>

#include "platform/headless/script.h"

namespace platform {

namespace {

std::string host() {
    // The buffer starts zeroed and its last byte is withheld from gethostname(), so a cut-off name
    // is still terminated.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "localhost";
    return name;
}

std::string seconds_text(double s) {
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", s);
    return t;
}

std::string xml(const std::string& t) { return xml_escaped(t); }

}  // namespace

std::string xml_escaped(const std::string& t) {
    std::string q;
    // Bytes from 0x80 up pass unchanged, so UTF-8 text survives. The loop variable is unsigned
    // because such bytes could otherwise be negative, fall below 0x20 and be dropped.
    for (unsigned char c : t) {
        switch (c) {
        case '&': q += "&amp;"; break;
        case '<': q += "&lt;"; break;
        case '>': q += "&gt;"; break;
        case '"': q += "&quot;"; break;
        case '\'': q += "&apos;"; break;
        default:
            if (c < 0x20 && c != '\n' && c != '\t') continue;
            q += static_cast<char>(c);
        }
    }
    return q;
}

std::string junit_report(const ScriptRunner& r, const std::string& suite, const std::string& script,
                         const std::string& timestamp, double seconds) {
    // Counted in a pass of its own because the totals stand in the opening tags, ahead of the test
    // cases.
    int failures = 0, skipped = 0;
    for (const ScriptRunner::Check& k : r.checks()) {
        if (k.state == ScriptRunner::Check::Failed) ++failures;
        if (k.state == ScriptRunner::Check::NotRun) ++skipped;
    }
    const std::string counts = "tests=\"" + std::to_string(r.checks().size()) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"0\" skipped=\"" + std::to_string(skipped) +
                               "\" time=\"" + seconds_text(seconds) + "\"";
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    t += "<testsuites name=\"" + xml(suite) + "\" " + counts + ">\n";
    t += "  <testsuite name=\"" + xml(suite + " " + script) + "\" " + counts + " timestamp=\"" + xml(timestamp) +
         "\" hostname=\"" + xml(host()) + "\" id=\"0\" package=\"" + xml(suite) + "\">\n";
    t += "    <properties>\n      <property name=\"script\" value=\"" + xml(script) + "\"/>\n    </properties>\n";
    uint64_t before = 0;
    // CI systems read the dots of a class name as packages: the script's own stay out of it.
    std::string script_class = script;
    for (char& c : script_class)
        if (c == '.') c = '_';
    // For suite "S" and script "a.txt" this gives "S.a_txt"; dots in the suite name are kept.
    const std::string classname = suite + "." + script_class;
    for (const ScriptRunner::Check& k : r.checks()) {
        // A check's time is the gap since the check that ran before it, the first one counting
        // from the clock's zero: checks at 1.5 s and 4 s take 1.500 and 2.500. One that was not
        // run has at_ns 0, so subtracting a later time from it would wrap round in unsigned
        // arithmetic.
        const double took = k.state == ScriptRunner::Check::NotRun ? 0.0 : static_cast<double>(k.at_ns - before) / 1e9;
        if (k.state != ScriptRunner::Check::NotRun) before = k.at_ns;
        t += "    <testcase name=\"" + xml("line " + std::to_string(k.line) + ": " + k.text) + "\" classname=\"" +
             xml(classname) + "\" time=\"" + seconds_text(took) + "\"";
        switch (k.state) {
        case ScriptRunner::Check::Passed: t += "/>\n"; break;
        case ScriptRunner::Check::Failed:
            t += ">\n      <failure message=\"" + xml(k.message) + "\" type=\"check\">" + xml(k.screen) +
                 "</failure>\n    </testcase>\n";
            break;
        case ScriptRunner::Check::NotRun: {
            // stopped_by() is empty when the run ended on a failed check or without a failure,
            // since fail() stores a check's reason in the check itself.
            const std::string why = r.stopped_by().empty() ? "not reached: the run ended before this line"
                                                           : "not reached: " + r.stopped_by();
            t += ">\n      <skipped message=\"" + xml(why) + "\"/>\n    </testcase>\n";
            break;
        }
        }
    }
    t += "    <system-out/>\n    <system-err>" + xml(r.stopped_by()) + "</system-err>\n";
    t += "  </testsuite>\n</testsuites>\n";
    return t;
}

}  // namespace platform
