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

// program: stamper in write mode by default.
Killed kill_when_kept(const std::string& script, const std::string& db, size_t want, const std::string& program = "") {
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
    const std::string second = s.file("second.txt", std::string(kOneCycle) + "expect-row 23 Record not kept\n");
    const fs::path d = s.dir / "disk";
    fs::create_directory(d);
    std::string out;
    const int status = run_command(
        "unshare -m sh -c 'mount -t tmpfs -o size=512k tmpfs " + d.string() + " && cd " + d.string() + " && " +
            stamper("--script " + first + " W") + " >/dev/null 2>&1; dd if=/dev/zero of=fill bs=4k 2>/dev/null; " +
            stamper("--script " + second + " W") + "; echo status $?; rm fill; cp station.db " + s.dir.string() +
            "/kept.db' 2>&1",
        out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("status 0"), std::string::npos) << "every line of the second script held\n" << out;
    EXPECT_NE(out.find("stamper: record station.db: "), std::string::npos) << out;
    const std::string kept = (s.dir / "kept.db").string();
    std::string error;
    EXPECT_TRUE(platform::record_intact(kept, error)) << error;
    EXPECT_EQ(rows_of(kept).size(), 1u);
}

}  // namespace
