// The production record's file as the programs keep it: the default database in the working
// folder, --record off, a run killed in the middle of a cycle, a folder that cannot be written
// and a full disk (each told at start-up and at the cycle, and the station goes on).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/sqlite/record_store.h"
#include "support/test_machine.h"

namespace fs = std::filesystem;
using testing_support::program_path;
using testing_support::run_command;

namespace {

const fs::path kExamples = fs::path(STATION_SOURCE_DIR) / "examples";


// Two good monitors of buyer JX, then a third whose label repeats the second's: the station asks
// about the duplicate and holds the cycle there for as long as the last line waits.
const char kTwoCyclesThenHeld[] =
    "key F3\nwait 50\ntype KR41012345\nenter\nwait 4000\ntype KR41012346\nenter\nwait 4000\n"
    "type KR41012346\nenter\nwait 1000\nexpect Duplication Serial No.\n";
// One good monitor: OK for the jig whatever became of its row.
const char kOneCycle[] = "key F3\nwait 50\ntype KR41012345\nenter\nwait 4000\njig expect ok 1\n";

std::string stamper(const std::string& more) {
    return program_path("stamper") + " --sim=load=" + (kExamples / "jx.hex").string() + ",date=20040301 " + more;
}

std::vector<platform::StoredCycle> rows_of(const std::string& db) {
    std::vector<platform::StoredCycle> rows;
    std::string error;
    EXPECT_TRUE(platform::read_record(db, rows, error)) << error;
    return rows;
}

TEST(RecordFile, ProgramsKeepStationDbInTheWorkingFolderWithTheirOptions) {
    testing_support::ScratchDir s("record");
    const std::string script = s.file("s.txt", kOneCycle);
    std::string out;
    EXPECT_EQ(run_command("cd " + s.dir.string() + " && " + stamper("--script " + script + " W S") + " 2>&1", out), 0)
        << out;
    EXPECT_EQ(out, "") << "nothing to tell";
    const auto rows = rows_of((s.dir / "station.db").string());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].verdict, "OK");
    EXPECT_EQ(rows[0].options, "W S");
    EXPECT_EQ(rows[0].data_file, "jx.hex");
    std::ifstream f(kExamples / "jx.hex", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rows[0].data_sha256, platform::sha256_hex(bytes));
}

TEST(RecordFile, RecordOffKeepsNothingAndAnotherFileIsTaken) {
    testing_support::ScratchDir s("record");
    const std::string script = s.file("s.txt", kOneCycle);
    std::string out;
    EXPECT_EQ(run_command("cd " + s.dir.string() + " && " + stamper("--record off --script " + script + " W"), out), 0);
    EXPECT_FALSE(fs::exists(s.dir / "station.db"));
    const std::string other = (s.dir / "line3.db").string();
    EXPECT_EQ(run_command("cd " + s.dir.string() + " && " + stamper("--record " + other + " --script " + script + " W"), out),
              0);
    EXPECT_FALSE(fs::exists(s.dir / "station.db"));
    EXPECT_EQ(rows_of(other).size(), 1u);
}

// What a program run on a script in the background left when it was killed with SIGKILL, once
// the database held want rows (or after 20 s).
struct Killed {
    size_t kept = 0;           // rows the database held then
    bool started = false;      // the program could be started
    bool ended_early = false;  // it had ended by itself before the kill
    bool by_the_signal = false;
};

// program: stamper in write mode by default. at_want: run once the database holds want rows,
// before the kill.
Killed kill_when_kept(const std::string& script, const std::string& db, size_t want, const std::string& program = "",
                      const std::function<void()>& at_want = {}) {
    Killed k;
    const pid_t pid = fork();
    if (pid < 0) return k;
    k.started = true;
    if (pid == 0) {
        const std::string run = program.empty() ? stamper("--record " + db + " --script " + script + " W")
                                                : program + " --record " + db + " --script " + script;
        const std::string cmd = "exec " + run + " >/dev/null 2>&1";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 400 && k.kept < want; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<platform::StoredCycle> rows;
        std::string error;
        if (fs::exists(db) && platform::read_record(db, rows, error)) k.kept = rows.size();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (at_want && k.kept >= want) at_want();
    int status = 0;
    k.ended_early = waitpid(pid, &status, WNOHANG) != 0;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    k.by_the_signal = WIFSIGNALED(status);
    return k;
}

TEST(RecordFile, ARefusedLabelsRowIsKeptWhileItsPauseWaitsForTheReset) {
    // A good monitor, then a label of a wrong form: the refusal waits for the jig's reset for as
    // long as the last line waits, and the program is killed there.
    testing_support::ScratchDir s("record");
    const std::string script = s.file("s.txt", std::string(kOneCycle) + "type KRX1012345\nenter\nwait 100000000\n");
    const std::string db = (s.dir / "held.db").string();
    const Killed k = kill_when_kept(script, db, 2);
    ASSERT_TRUE(k.started);
    EXPECT_FALSE(k.ended_early) << "the program ended before it was killed";
    EXPECT_TRUE(k.by_the_signal);
    EXPECT_EQ(k.kept, 2u);
    std::string error;
    EXPECT_TRUE(platform::record_intact(db, error)) << error;
    const auto rows = rows_of(db);
    ASSERT_EQ(rows.size(), 2u) << "the refused label has its row before the operator resets the jig";
    EXPECT_EQ(rows[0].verdict, "OK");
    EXPECT_EQ(rows[1].verdict, "refused");
    EXPECT_EQ(rows[1].labels, "KRX1012345");
}

TEST(RecordFile, TheQcBuildsFailedReadKeepsItsRowWhileItWaitsForAKey) {
    // A blank monitor verified in mode Q: the failed read's picture waits for any key.
    testing_support::ScratchDir s("record");
    const std::string script = s.file("s.txt", "click 300 100 right\nwait 100000000\n");
    const std::string db = (s.dir / "qc.db").string();
    const std::string qcstamp = program_path("qcstamp") + " --sim=load=" + (kExamples / "eeprom.hex").string() +
                                ",date=20040301 Q";
    const Killed k = kill_when_kept(script, db, 1, qcstamp);
    ASSERT_TRUE(k.started);
    EXPECT_FALSE(k.ended_early) << "the program ended before it was killed";
    EXPECT_TRUE(k.by_the_signal);
    EXPECT_EQ(k.kept, 1u);
    const auto rows = rows_of(db);
    ASSERT_EQ(rows.size(), 1u) << "the failed read has its row before the operator's key";
    EXPECT_EQ(rows[0].verdict, "NG");
}

TEST(RecordFile, KilledInTheMiddleOfACycleLeavesAnIntactDatabaseWithEveryEarlierCycle) {
    testing_support::ScratchDir s("record");
    const std::string script = s.file("s.txt", std::string(kTwoCyclesThenHeld) + "wait 100000000\n");
    const std::string db = (s.dir / "kill.db").string();
    // The two good cycles are kept while the third waits at its question.
    const Killed k = kill_when_kept(script, db, 2);
    ASSERT_TRUE(k.started);
    ASSERT_FALSE(k.ended_early) << "the program ended before it was killed";
    ASSERT_TRUE(k.by_the_signal);
    ASSERT_EQ(k.kept, 2u);

    std::string error;
    EXPECT_TRUE(platform::record_intact(db, error)) << error;
    const auto rows = rows_of(db);
    ASSERT_EQ(rows.size(), 2u) << "the held cycle has no row; every earlier one has";
    EXPECT_EQ(rows[0].labels, "KR41012345");
    EXPECT_EQ(rows[1].labels, "KR41012346");
    for (const auto& r : rows) EXPECT_EQ(r.verdict, "OK");
}

// A private mount namespace with a small tmpfs at dir: root in CI; elsewhere the test is skipped.
bool can_mount() {
    std::string out;
    return run_command("unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' 2>/dev/null && echo yes", out) == 0 &&
           out == "yes\n";
}

TEST(RecordFile, AFolderThatCannotBeWrittenIsToldAtStartUpAndAtTheCycleAndTheStationGoesOn) {
    if (!can_mount()) GTEST_SKIP() << "needs a private mount namespace (unshare -m, as root) for a read-only folder";
    testing_support::ScratchDir s("record");
    const std::string script = s.file("s.txt", std::string(kOneCycle) + "expect-row 23 Record not kept: station.db:\n");
    fs::create_directory(s.dir / "ro");
    std::string out;
    const int status = run_command("unshare -m sh -c 'mount -t tmpfs -o ro,size=64k tmpfs " + (s.dir / "ro").string() +
                                       " && cd " + (s.dir / "ro").string() + " && " + stamper("--script " + script + " W") +
                                       "' 2>&1",
                                   out);
    EXPECT_EQ(status, 0) << out;  // every script line held: the jig's OK and the row-23 message
    EXPECT_NE(out.find("stamper: record station.db: unable to open database file; cycles are not kept"), std::string::npos)
        << out;
    // ... and at the end, among the writes that failed.
    EXPECT_NE(out.find("stamper: station.db: the record of the cycle started 20"), std::string::npos) << out;
    EXPECT_NE(out.find(" (OK) was not kept: unable to open database file\n"), std::string::npos) << out;
}

TEST(RecordFile, AFullDiskKeepsEveryEarlierRowAndTheStationGoesOn) {
    if (!can_mount()) GTEST_SKIP() << "needs a private mount namespace (unshare -m, as root) for a full disk";
    testing_support::ScratchDir s("record");
    const std::string first = s.file("first.txt", kOneCycle);
    // The second run finds the disk full and says so in those words; once space is freed, the
    // third run's row is kept (the write-ahead log does not keep the space it once took).
    const std::string second =
        s.file("second.txt", std::string(kOneCycle) + "expect-row 23 Record not kept: station.db: disk full\n");
    const fs::path d = s.dir / "disk";
    fs::create_directory(d);
    std::string out;
    const int status = run_command(
        "unshare -m sh -c 'mount -t tmpfs -o size=512k tmpfs " + d.string() + " && cd " + d.string() + " && " +
            stamper("--script " + first + " W") + " >/dev/null 2>&1; dd if=/dev/zero of=fill bs=4k 2>/dev/null; " +
            stamper("--script " + second + " W") + "; echo status $?; rm fill; " + stamper("--script " + first + " W") +
            "; echo third $?; cp station.db " + s.dir.string() + "/kept.db' 2>&1",
        out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("status 0"), std::string::npos) << "every line of the second script held\n" << out;
    EXPECT_NE(out.find("stamper: record station.db: "), std::string::npos) << out;
    const std::string kept = (s.dir / "kept.db").string();
    std::string error;
    EXPECT_TRUE(platform::record_intact(kept, error)) << error;
    EXPECT_NE(out.find("third 0"), std::string::npos) << out;
    EXPECT_NE(out.find("(OK) was not kept: disk full\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("disk I/O error"), std::string::npos) << out;
    EXPECT_EQ(rows_of(kept).size(), 2u) << out;
}

// Seconds since the epoch of "YYYY-MM-DD hh:mm:ss" read as UTC.
long long utc_seconds(const std::string& t) {
    std::tm tm{};
    if (!strptime(t.c_str(), "%Y-%m-%d %H:%M:%S", &tm)) return -1;
    return static_cast<long long>(timegm(&tm));
}

struct ZoneCase {
    const char* name;
    const char* clock;      // the wall clock's start, local time
    const char* before;     // the script's waits before the first and the second monitor
    const char* between;
    int offset1, offset2;   // minutes from UTC at each start
};

// New York, 2027: summer time ends on 7 November at 02:00 (back to 01:00) and begins on
// 14 March at 02:00 (on to 03:00).
const ZoneCase kZones[] = {
    {"FallBack", "20271107005500", "2700000", "1800000", -240, -300},   // 01:40 EDT, then 01:10 EST
    {"SpringForward", "20270314013000", "600000", "1800000", -300, -240},  // 01:40 EST, then 03:10 EDT
};

void PrintTo(const ZoneCase& z, std::ostream* os) { *os << z.name; }

class RecordZone : public testing::TestWithParam<ZoneCase> {};

// Two monitors on either side of a change of summer time: UTC comes from the clock itself,
// each row keeps its offset, and the second monitor's UTC is later than the first's.
TEST_P(RecordZone, UtcFollowsTheClockAcrossAChangeOfSummerTime) {
    const ZoneCase& z = GetParam();
    if (!fs::exists("/usr/share/zoneinfo/America/New_York"))
        GTEST_SKIP() << "needs the time-zone data (apt-get install tzdata)";
    testing_support::ScratchDir s("record");
    const std::string script =
        s.file("s.txt", std::string("wait ") + z.before + "\nkey F3\nwait 50\ntype KR41012345\nenter\nwait 4000\nwait " +
                            z.between + "\ntype KR41012346\nenter\nwait 4000\njig expect ok 2\n");
    const std::string db = s.file("zone.db");
    std::string out;
    ASSERT_EQ(run_command("TZ=America/New_York " + program_path("stamper") + " --sim=load=" +
                              (kExamples / "jx.hex").string() + ",date=20040301,clock=" + z.clock + " --record " + db +
                              " --script " + script + " W 2>&1",
                          out),
              0)
        << out;
    const auto rows = rows_of(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].utc_offset_min, z.offset1);
    EXPECT_EQ(rows[1].utc_offset_min, z.offset2);
    for (const auto& r : rows) {
        EXPECT_EQ(utc_seconds(r.local_start) - utc_seconds(r.utc_start), r.utc_offset_min * 60LL) << r.local_start;
        EXPECT_LE(utc_seconds(r.utc_start), utc_seconds(r.utc_end));
    }
    // Half an hour and a cycle passed between the two starts, whatever the local times say.
    const long long apart = utc_seconds(rows[1].utc_start) - utc_seconds(rows[0].utc_start);
    EXPECT_GT(apart, 1800);
    EXPECT_LT(apart, 1800 + 60);
}

INSTANTIATE_TEST_SUITE_P(NewYork, RecordZone, testing::ValuesIn(kZones),
                         [](const testing::TestParamInfo<ZoneCase>& i) { return std::string(i.param.name); });

TEST(RecordFile, TheStationsNameIsTheHostsOrTheOneGiven) {
    testing_support::ScratchDir s("record");
    const std::string script = s.file("s.txt", kOneCycle);
    const std::string named = s.file("named.db"), plain = s.file("plain.db");
    std::string out;
    ASSERT_EQ(run_command(stamper("--station line3-st2 --record " + named + " --script " + script + " W"), out), 0) << out;
    ASSERT_EQ(run_command(stamper("--record " + plain + " --script " + script + " W"), out), 0) << out;
    ASSERT_EQ(rows_of(named).size(), 1u);
    EXPECT_EQ(rows_of(named)[0].station, "line3-st2");
    ASSERT_EQ(rows_of(plain).size(), 1u);
    EXPECT_EQ(rows_of(plain)[0].station, platform::host_name());
    EXPECT_EQ(run_command(stamper("--station '' --script " + script + " W") + " 2>&1", out), 1);
    EXPECT_NE(out.find("--station needs a name"), std::string::npos) << out;
}

TEST(RecordFile, TheRowKeepsTheTimeTheOkPictureShowed) {
    testing_support::ScratchDir s("record");
    // The bench's cycle takes the same time on every run: the picture says 2.25 s.
    const std::string script = s.file("s.txt", "key F3\nwait 50\ntype KR41012345\nenter\nseen The time was: 2.25 sec.\n"
                                               "wait 4000\njig expect ok 1\n");
    const std::string db = s.file("time.db");
    std::string out;
    ASSERT_EQ(run_command(stamper("--record " + db + " --script " + script + " W") + " 2>&1", out), 0) << out;
    const auto rows = rows_of(db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].cycle_s, 2.25);
}

TEST(RecordFile, AnotherProgramsDatabaseIsRefusedAtStartUpAndLeftAsItIs) {
    testing_support::ScratchDir s("record");
    const std::string db = s.file("foreign.db");
    std::string out;
    ASSERT_EQ(run_command("python3 -c \"import sqlite3; c = sqlite3.connect('" + db +
                              "'); c.execute('CREATE TABLE orders (id INTEGER PRIMARY KEY)'); c.commit()\"",
                          out),
              0)
        << out;
    std::ifstream before_f(db, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(before_f)), std::istreambuf_iterator<char>());
    const std::string script = s.file("s.txt", std::string(kOneCycle) + "expect-row 23 Record not kept: foreign.db: not a\n");
    EXPECT_EQ(run_command("cd " + s.dir.string() + " && " + stamper("--record foreign.db --script " + script + " W") + " 2>&1", out), 0) << out;
    EXPECT_NE(out.find("stamper: record foreign.db: not a station record (it holds orders); left as it is; cycles are "
                       "not kept (name another file with --record)"),
              std::string::npos)
        << out;
    std::ifstream after_f(db, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(after_f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before);
}

// Cycles are copied while the station waits between them: the database file alone (the way the
// README gathers records) holds every cycle that has ended.
TEST(RecordFile, TheFileCopiedWhileTheStationRunsHoldsEveryCycle) {
    testing_support::ScratchDir s("record");
    const std::string script = s.file("s.txt", std::string(kOneCycle) + "type KR41012346\nenter\nwait 4000\n"
                                                                        "jig expect ok 2\nwait 100000000\n");
    const std::string db = (s.dir / "running.db").string(), copy = (s.dir / "copy.db").string();
    const Killed k = kill_when_kept(script, db, 2, "", [&] { fs::copy_file(db, copy); });
    ASSERT_TRUE(k.started);
    ASSERT_FALSE(k.ended_early);
    ASSERT_EQ(k.kept, 2u);
    EXPECT_EQ(rows_of(copy).size(), 2u);
}

// Another program holds a write transaction on the file the whole time the station runs its
// cycles and lets go while the station ends: nothing waits, nothing is lost, the operator is
// told once.
TEST(RecordFile, ALockedFileHoldsTheRowsUntilItIsFree) {
    testing_support::ScratchDir s("record");
    const std::string db = (s.dir / "locked.db").string();
    std::string out;
    ASSERT_EQ(run_command(stamper("--record " + db + " --script " + s.file("first.txt", kOneCycle) + " W"), out), 0);
    const std::string script =
        s.file("s.txt", std::string(kOneCycle) + "expect-row 23 is locked by another program\n"
                                                 "type KR41012346\nenter\nwait 4000\njig expect ok 2\n");
    // The other program: takes the write lock, says so, and holds it for a second.
    const std::string holder = "python3 -c \"import sqlite3, time, sys; c = sqlite3.connect('" + db +
                               "', isolation_level=None); c.execute('BEGIN IMMEDIATE'); print('held', flush=True); "
                               "time.sleep(1.5); c.execute('COMMIT')\"";
    ASSERT_EQ(run_command("cd " + s.dir.string() + " && (" + holder + " &) | head -1 && " +
                              stamper("--record locked.db --script " + script + " W") + " 2>&1",
                          out),
              0)
        << out;
    EXPECT_EQ(out.find("was not kept"), std::string::npos) << out;
    EXPECT_EQ(rows_of(db).size(), 3u);
}

}  // namespace
