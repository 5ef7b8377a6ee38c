// The bench's PQS host on COM2: a whole station on the bench reports to it, its frames go to
// the bench log byte for byte, its settings and script verbs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bench/pqs_line.h"
#include "support/bench_station.h"

namespace {

using testing_support::BenchStation;
using testing_support::load_lines;

// Takes the left list by value, so the caller's lines stay as they were and the right list's lines
// run after them.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A file that can't be opened gives an empty string, so a missing log shows up as a failed search
// in the test.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(BenchPqsHost, PoQueryInTheStandbyIsLoggedByteForByte) {
    const std::string log = std::string(STATION_BINARY_DIR) + "/bench_pqs_host.log";
    BenchStation b(load_lines("bron.hex") + std::vector<std::string>{"key F3", "wait 200", "type 12345678", "enter",
                                                                     "wait 2000", "host expect frames 1"},
                   "clock=19980303100509,log=" + log);
    // The log is read while the station still exists, so its lines have to be in the file by the
    // time run returns.
    b.run("R P");
    const std::string text = read_file(log);
    // 31 to 38 are the typed digits 12345678. After the 3A colon come 39 38 30 33 30 33, the date
    // 980303, and one more digit; after the next colon, 31 30 30 35 30 39 is the time 100509. The
    // fixed clock setting makes these bytes repeatable.
    EXPECT_NE(text.find("pqs-host: frame 7E 7E 01 18 01 33 19 00 31 32 33 34 35 36 37 38 3A 39 38 30 33 30 33 33 3A 31 "
                        "30 30 35 30 39 23 27 7E"),
              std::string::npos)
        << text.substr(0, 4000);
    EXPECT_NE(text.find("check 27 ok"), std::string::npos);
    EXPECT_NE(text.find("pqs-line: DTR on, RTS on"), std::string::npos);
}

TEST(BenchPqsHost, SettingsAndVerbs) {
    platform::VirtualClock clock;
    std::string error;
    EXPECT_FALSE(bench::Bench::create("clock=19980230100509", clock, error)) << "no 30 February";
    EXPECT_NE(error.find("clock must be YYYYMMDDhhmmss"), std::string::npos) << error;
    EXPECT_FALSE(bench::Bench::create("host=loud", clock, error));
    EXPECT_NE(error.find("host must be on or silent"), std::string::npos) << error;

    error.clear();
    auto b = bench::Bench::create("host=silent,clock=20030303235959", clock, error);
    ASSERT_TRUE(b) << error;
    EXPECT_TRUE(b->pqs().host().settings().silent);
    const std::tm t = clock.local_time();
    // tm_year counts from 1900, so 2003 reads 103.
    EXPECT_EQ(t.tm_year, 103);
    EXPECT_EQ(t.tm_wday, 1);  // a Monday
    EXPECT_EQ(t.tm_hour, 23);
    // 23:59:59 plus 5 s is 00:00:04 on Tuesday.
    clock.delay_ms(5000);
    const std::tm later = clock.local_time();
    EXPECT_EQ(later.tm_sec, 4) << "the wall clock runs on from the set time, across midnight";
    EXPECT_EQ(later.tm_hour, 0);
    EXPECT_EQ(later.tm_wday, 2);

    EXPECT_TRUE(b->script_verb("host", "silent off", error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(b->pqs().host().settings().silent);
    EXPECT_TRUE(b->script_verb("host", "replies 3", error));
    EXPECT_EQ(b->pqs().host().settings().replies, 3);
    // The verb returns true even when it is rejected; only the error text tells failure from
    // success.
    EXPECT_TRUE(b->script_verb("host", "loud on", error));
    EXPECT_NE(error.find("unknown host verb"), std::string::npos) << error;
    error.clear();
    // The tilde is byte 7E, which also opens and closes the logged frame.
    EXPECT_TRUE(b->script_verb("host", "reply A~B", error));
    EXPECT_NE(error.find("'~'"), std::string::npos) << error;
    // Emptied because the next check needs no text left from the rejected reply.
    error.clear();
    // No station runs here, so the count stays at 0.
    EXPECT_TRUE(b->script_verb("host", "expect frames 0", error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(b->script_verb("host", "expect frames 2", error));
    EXPECT_NE(error.find("expected 2 frames, received 0"), std::string::npos) << error;
}

}  // namespace
