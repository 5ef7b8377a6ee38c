// Labels and set serial numbers the PQS host could not be given (a frame holds 21 characters of
// text), on the bench with its host: refused where they are scanned, with "Too long for PQS" in
// the data box, and never a monitor with its OK whose report would drop them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/pqs_host.h"
#include "bench/pqs_line.h"
#include "support/bench_station.h"
#include "support/recording_port.h"

using testing_support::BenchStation;
using testing_support::operator+;

namespace {

using Lines = std::vector<std::string>;

const char kRating[] = "CN0F3A000Z34";  // a BRON rating label
// The monitor written from bron.hex with the rating label.
std::string bron_monitor() {
    const std::string path = testing_support::scratch_file("pqs_length_bron.bin");
    BenchStation w(testing_support::load_lines("bron.hex") +
                   Lines{"key F3", "wait 50", std::string("type ") + kRating, "enter", "wait 4000"});
    w.run("W");
    EXPECT_EQ(w.pulses().size(), 1u) << w.screen();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(w.eeprom().data(), 1, 256, f);
    std::fclose(f);
    return path;
}

size_t oks(BenchStation& b) { return b.bench->jig().count(bench::BenchJig::Pulse::OK); }
size_t cues(BenchStation& b) { return b.bench->jig().count(bench::BenchJig::Pulse::Cue); }

std::vector<std::string> texts(BenchStation& b) {
    std::vector<std::string> t;
    for (const auto& f : b.bench->pqs().host().frames()) t.push_back(f.text);
    return t;
}

// Read-only with PQS: after the start, a PQS label of 22 to 30 characters is refused at the
// scan and asked for again; the cycle runs on the next label that fits, and the host gets that
// one with the monitor's report. (Thirty characters end the reading without Enter.)
TEST(PqsLabelLength, APqsLabelTooLongForAFrameIsRefusedAtTheScan) {
    const std::string monitor = bron_monitor();
    for (const std::string& long_label : {std::string("ABCDEFGX") + std::string(14, '1'),  // 22
                                         std::string("ABCDEFGX") + std::string(22, '1')}) {  // 30
        SCOPED_TRACE(long_label.size());
        const Lines lines =
            testing_support::load_lines("bron.hex") +
            Lines{"key F3", "wait 200", "expect Standby...", "jig start", "wait 300", "expect Wait to PQS label...",
                  "type " + long_label, long_label.size() < 30 ? "enter" : "wait 10", "wait 1000",
                  "expect Too long for PQS", "expect Wait to PQS label...", "jig expect ok 0", "type AB12C5CDEF6789", "enter", "wait 500", "expect Wait Rating label...",
                  std::string("type ") + kRating, "enter", "wait 4000", "expect Standby..."};
        BenchStation b(lines, "eeprom=" + monitor);
        b.run("R P");
        // The cue at the rating label's prompt, then the verified monitor's OK.
        EXPECT_EQ(cues(b), 1u) << b.screen();
        EXPECT_EQ(oks(b), 1u) << b.screen();
        EXPECT_EQ(texts(b), (std::vector<std::string>{"AB12C5CDEF6789", kRating}));
    }
}

// Read-only with PQS: the rating label is the set serial number reported; one that no frame
// holds is refused at its scan and asked for again.
TEST(PqsLabelLength, ARatingLabelTooLongForAFrameIsRefusedAtTheScanInReadOnlyMode) {
    const std::string monitor = bron_monitor();
    const std::string long_label = std::string(kRating) + "ABCDEFGHIJ";  // 22
    const Lines lines = testing_support::load_lines("bron.hex") +
                        Lines{"key F3", "wait 200", "jig start", "wait 300", "type AB12C5CDEF6789", "enter",
                              "wait 500", "expect Wait Rating label...", "type " + long_label, "enter", "wait 1000",
                              "expect Too long for PQS", "expect Wait Rating label...", "jig expect cue 1", "jig expect ok 0",
                              std::string("type ") + kRating, "enter", "wait 4000", "expect Standby..."};
    BenchStation b(lines, "eeprom=" + monitor);
    b.run("R P");
    EXPECT_EQ(cues(b), 1u) << b.screen();
    EXPECT_EQ(oks(b), 1u) << b.screen();
    EXPECT_EQ(texts(b), (std::vector<std::string>{"AB12C5CDEF6789", kRating}));
}

}  // namespace

namespace {

// A RUDEN monitor whose serial-number text (read back in QC mode) has 13 characters.
std::string ruden_monitor_with_text(const std::string& text) {
    BenchStation w(testing_support::load_lines("ruden.hex") +
                   Lines{"key F3", "wait 50", "type ABCDEFG-X410123456", "enter", "wait 4000"});
    w.run("W");
    EXPECT_EQ(w.pulses().size(), 1u) << w.screen();
    std::array<uint8_t, 256> e = w.eeprom();
    bool found = false;
    for (int d = 54; d < 126 && !found; d += 18) {
        if (e[d] || e[d + 1] || e[d + 2] || e[d + 3] != 0xFF) continue;
        for (int k = 0; k < 13; ++k) e[d + 5 + k] = k < int(text.size()) ? text[k] : k == int(text.size()) ? 0x0A : 0x20;
        found = true;
    }
    EXPECT_TRUE(found) << "no serial-number descriptor";
    int sum = 0;
    for (int k = 0; k < 127; ++k) sum += e[k];
    e[127] = static_cast<uint8_t>((256 - sum % 256) % 256);
    const std::string path = testing_support::scratch_file("pqs_length_ruden_" + text + ".bin");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(e.data(), 1, 256, f);
    std::fclose(f);
    return path;
}

}  // namespace

// QC mode with PQS: RUDEN's set serial number is the PO number's first nine characters (the
// eighth is not "-") and the monitor's serial-number text; with a text of 13 characters that
// is 22, which no frame holds. The monitor is refused before its OK, with the text on the error
// screen, and the station waits for the jig's reset; with 12 characters it is reported.
TEST(PqsLabelLength, ACompositionTooLongForAFrameRefusesTheMonitorBeforeItsOk) {
    struct Case {
        const char* text;
        bool reported;
    } const cases[] = {{"X41012345678", true}, {"X410123456789", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string monitor = ruden_monitor_with_text(c.text);
        Lines lines = testing_support::load_lines("ruden.hex") +
                      Lines{"key F3", "wait 200", "expect Standby...", "type 12345678", "enter", "wait 1500",
                            "jig start", "wait 300", "expect Wait to PQS label...", "type AB12C5CDEF6789", "enter",
                            "wait 4000"};
        if (!c.reported)
            lines = lines + Lines{"expect Too long for PQS", "expect 980200000" + std::string(c.text), "wait 3000",
                                  "expect Too long for PQS", "jig reset", "wait 2000", "expect Standby..."};
        BenchStation b(lines, "eeprom=" + monitor);
        b.run("Q P");
        const std::vector<std::string> sent = texts(b);
        if (c.reported) {
            EXPECT_EQ(sent, (std::vector<std::string>{"12345678", "AB12C5CDEF6789", "980200000" + std::string(c.text)}));
            EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::NG), 0u);
        } else {
            EXPECT_EQ(sent, (std::vector<std::string>{"12345678"})) << "nothing of the monitor was reported";
            EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::NG), 1u);
        }
        EXPECT_EQ(oks(b), c.reported ? 1u : 0u) << b.screen();
    }
}

namespace {

// Read-only with PQS: the DTR pulse at "Wait Rating label..." and the one after a refused
// rating label are the station's cue, before anything is read: the bench's log and status row
// name them so and count no OK, and the cycle has no OK verdict until the read-back passed.
TEST(PqsCue, TheCuePulsesAreNamedAsTheCueAndNeverCountedAsOk) {
    const std::string monitor = bron_monitor();
    const std::string log = testing_support::scratch_file("pqs_cue.log");
    const Lines lines = testing_support::load_lines("bron.hex") +
                        Lines{"key F3", "wait 200", "jig start", "wait 300", "type AB12C5CDEF6789", "enter",
                              "wait 500", "expect Wait Rating label...", "jig expect cue 1", "jig expect ok 0",
                              // A rating label the buyer's rule refuses: NG, the pause until the
                              // reset, and the cue again.
                              "type 123", "enter", "wait 1000", "jig reset", "wait 2000", "jig expect cue 2",
                              "jig expect ok 0", "jig expect ng 1",
                              std::string("type ") + kRating, "enter", "wait 4000", "expect Standby...",
                              "jig expect ok 1", "jig expect cue 2"};
    BenchStation b(lines, "eeprom=" + monitor + ",log=" + log);
    // The cycle's verdict at each cue: none yet.
    std::vector<bool> ok_at_cue;
    b.bench->jig().on_pulse = [&](const bench::BenchJig::Pulse& p) {
        if (p.line == bench::BenchJig::Pulse::Cue) ok_at_cue.push_back(b.s->verdict_given && b.s->cycle_verdict == platform::Verdict::Ok);
    };
    b.run("R P");
    ASSERT_EQ(b.pulses().size(), 4u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::Cue);
    EXPECT_EQ(b.pulses()[1].line, bench::BenchJig::Pulse::NG);
    EXPECT_EQ(b.pulses()[2].line, bench::BenchJig::Pulse::Cue);
    EXPECT_EQ(b.pulses()[3].line, bench::BenchJig::Pulse::OK);
    EXPECT_EQ(ok_at_cue, (std::vector<bool>{false, false}));
    const std::string row = b.bench->status_line(200);
    EXPECT_NE(row.find("OK 1"), std::string::npos) << row;
    EXPECT_NE(row.find("cue 2"), std::string::npos) << row;
    b.bench->finish();
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t cue_lines = 0, ok_lines = 0;
    for (size_t at = text.find("cue pulse (DTR)"); at != std::string::npos; at = text.find("cue pulse (DTR)", at + 1)) ++cue_lines;
    for (size_t at = text.find("OK pulse (DTR)"); at != std::string::npos; at = text.find("OK pulse (DTR)", at + 1)) ++ok_lines;
    EXPECT_EQ(cue_lines, 2u) << text;
    EXPECT_EQ(ok_lines, 1u) << text;
}

}  // namespace
