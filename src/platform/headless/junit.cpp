// The JUnit XML report of a script's checks, in the form CI systems read (testsuites,
// testsuite, testcase, failure, skipped).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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
    // Well-formed whatever the bytes: each valid UTF-8 character that XML 1.0 allows is kept
    // (the special ones escaped), and every other byte is written as the text \xNN, so nothing
    // of a script line or a screen is lost and no reader refuses the report.
    std::string q;
    auto hex = [&](unsigned char c) {
        char b[8];
        std::snprintf(b, sizeof b, "\\x%02X", c);
        q += b;
    };
    const size_t n = t.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c < 0x80) {
            switch (c) {
            case '&': q += "&amp;"; break;
            case '<': q += "&lt;"; break;
            case '>': q += "&gt;"; break;
            case '"': q += "&quot;"; break;
            case '\'': q += "&apos;"; break;
            default:
                if (c < 0x20 && c != '\n' && c != '\t') hex(c);
                else q += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // The length and the smallest code point of a sequence with this lead byte.
        size_t len = 0;
        uint32_t cp = 0, least = 0;
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, least = 0x10000;
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(t[i + k]);
            if ((d & 0xC0) != 0x80) ok = false;
            else cp = cp << 6 | (d & 0x3F);
        }
        // Overlong forms, surrogates, beyond Unicode, and the two non-characters XML leaves out.
        if (ok && (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || cp == 0xFFFE || cp == 0xFFFF))
            ok = false;
        if (!ok) {
            hex(c);
            ++i;
            continue;
        }
        q.append(t, i, len);
        i += len;
    }
    return q;
}

std::string junit_report(const ScriptRunner& r, const std::string& suite, const std::string& script,
                         const std::string& timestamp, double seconds, double bench_seconds) {
    const ScriptRunner::RunError& error = r.run_error();
    // The line that ended the run is an error test case: the check of that line, or a case of
    // its own for a line that checks nothing (a key that ended the program, a wrong line).
    const bool error_is_check = error.set && std::any_of(r.checks().begin(), r.checks().end(), [&](const auto& k) {
        return k.line == error.line && k.state == ScriptRunner::Check::NotRun;
    });
    int failures = 0, skipped = 0;
    for (const ScriptRunner::Check& k : r.checks()) {
        if (k.state == ScriptRunner::Check::Failed) ++failures;
        if (k.state == ScriptRunner::Check::NotRun && !(error.set && k.line == error.line)) ++skipped;
    }
    const size_t tests = r.checks().size() + (error.set && !error_is_check ? 1 : 0);
    const std::string counts = "tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
                               "\" errors=\"" + std::to_string(error.set ? 1 : 0) + "\" skipped=\"" +
                               std::to_string(skipped) + "\" time=\"" + seconds_text(seconds) + "\"";
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    t += "<testsuites name=\"" + xml(suite) + "\" " + counts + ">\n";
    t += "  <testsuite name=\"" + xml(suite + " " + script) + "\" " + counts + " timestamp=\"" + xml(timestamp) +
         "\" hostname=\"" + xml(host()) + "\" id=\"0\" package=\"" + xml(suite) + "\">\n";
    t += "    <properties>\n      <property name=\"script\" value=\"" + xml(script) + "\"/>\n";
    // The time the run lasted for the program (the virtual clock of a bench run), apart from
    // the wall time the report's times are.
    if (bench_seconds >= 0)
        t += "      <property name=\"program_time\" value=\"" + seconds_text(bench_seconds) + "\"/>\n";
    t += "    </properties>\n";
    // CI systems read the dots of a class name as packages: the script's own stay out of it.
    std::string script_class = script;
    for (char& c : script_class)
        if (c == '.') c = '_';
    const std::string classname = suite + "." + script_class;
    std::string skip_reason = "not reached: the run ended before this line";
    for (const ScriptRunner::Check& k : r.checks())
        if (k.state == ScriptRunner::Check::Failed && k.at_ns != 0) {
            skip_reason = "not reached: the run ended at the failed check of script line " + std::to_string(k.line);
            break;
        }
    if (!r.stopped_by().empty()) skip_reason = "not reached: " + r.stopped_by();
    uint64_t before = 0;
    auto took = [&](uint64_t wall) {
        const double d = wall > before ? static_cast<double>(wall - before) / 1e9 : 0.0;
        before = std::max(before, wall);
        return d;
    };
    auto open_case = [&](size_t line, const std::string& text, double time) {
        const std::string name = line ? "line " + std::to_string(line) + ": " + text : "script";
        return "    <testcase name=\"" + xml(name) + "\" classname=\"" + xml(classname) + "\" time=\"" +
               seconds_text(time) + "\"";
    };
    auto error_case = [&] {
        return open_case(error.line, error.text, took(error.wall_ns)) + ">\n      <error message=\"" +
               xml(error.message) + "\" type=\"run\"/>\n    </testcase>\n";
    };
    bool error_written = !error.set;
    for (const ScriptRunner::Check& k : r.checks()) {
        if (!error_written && !error_is_check && error.line < k.line) {
            t += error_case();
            error_written = true;
        }
        if (error.set && error_is_check && k.line == error.line) {
            t += error_case();
            error_written = true;
            continue;
        }
        switch (k.state) {
        case ScriptRunner::Check::Passed: t += open_case(k.line, k.text, took(k.wall_ns)) + "/>\n"; break;
        case ScriptRunner::Check::Failed:
            t += open_case(k.line, k.text, took(k.wall_ns)) + ">\n      <failure message=\"" + xml(k.message) +
                 "\" type=\"check\">" + xml(k.screen) + "</failure>\n    </testcase>\n";
            break;
        case ScriptRunner::Check::NotRun:
            t += open_case(k.line, k.text, 0.0) + ">\n      <skipped message=\"" + xml(skip_reason) +
                 "\"/>\n    </testcase>\n";
            break;
        }
    }
    if (!error_written) t += error_case();
    t += "    <system-out/>\n    <system-err>" + xml(r.stopped_by()) + "</system-err>\n";
    t += "  </testsuite>\n</testsuites>\n";
    return t;
}

}  // namespace platform
