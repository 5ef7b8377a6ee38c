/*
 * Builds SQLite cycle records for the sync tests and runs the processes that work beside them.
 * StationRecord lets the record store create the file, then inserts rows with fixed, index-derived
 * contents over its own connection. Its dump and cycle_ids return text sorted by cycle id, so the
 * contents of two files can be compared directly. WritingStation drives the record store from a
 * thread and shares only two atomics with the test, while Background forks a program and follows
 * it through its process id and log file.
 */
#include "support/sync_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/sqlite/record_store.h"

namespace testing_support {

namespace {

std::string random_id() {
    // One generator per thread, so no lock is needed. Two 64-bit draws, zero-padded to 16 hex
    // digits each, give 32 characters plus the terminator.
    static thread_local std::mt19937_64 g{std::random_device{}()};
    char b[33];
    std::snprintf(b, sizeof b, "%016llx%016llx", static_cast<unsigned long long>(g()),
                  static_cast<unsigned long long>(g()));
    return b;
}

// SQLITE_DONE and SQLITE_ROW are what a successful step returns, so they pass as well as
// SQLITE_OK.
void check(int r, sqlite3* db, const std::string& what) {
    if (r != SQLITE_OK && r != SQLITE_DONE && r != SQLITE_ROW) throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

}  // namespace

// Same names and order as the INSERT in add_at; a column added to one belongs in the other too.
const std::vector<std::string> kLayout2Columns = {
    "local_start", "utc_start", "local_end", "utc_end", "program", "release", "mode", "options", "station",
    "data_file", "data_sha256", "buyer", "model", "labels", "serial_hex", "serial_text", "edid_written", "edid_read",
    "verdict", "step", "message", "cycle_s", "pqs_delivered", "cms_written", "cycle_id", "utc_offset_min",
    "build_id", "production_date", "pqs_label", "box_label", "retries", "bus_speed", "models_sha256"};

StationRecord::StationRecord(const std::string& path, int rows) : path_(path) {
    // The file as the station makes it (layout 2, write-ahead log); the test writes its own rows.
    if (const std::string why = platform::RecordStore::open(path)->trouble(); !why.empty())
        throw std::runtime_error(path + ": " + why);
    check(sqlite3_open(path.c_str(), &db_), db_, path);
    // Another connection may hold the write lock; wait up to five seconds for it instead of
    // failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_stmt* st = nullptr;
    // Numbering goes on from the rows already there: a file with 10 cycles gets KR41010010 as its
    // next serial.
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM cycles", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) n_ = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    add(rows);
}

StationRecord::~StationRecord() { sqlite3_close_v2(db_); }

std::string StationRecord::add() {
    // Only read here; add_at advances n_. Row 3661 starts at 07:01:01 and has serial KR41013661.
    // Hours run from 06 to 23 and begin again after 64800 rows, serials after 10000.
    const int i = n_;
    char start[32], serial[32];
    std::snprintf(start, sizeof start, "2027-01-05 %02d:%02d:%02d", 6 + (i / 3600) % 18, (i / 60) % 60, i % 60);
    std::snprintf(serial, sizeof serial, "KR4101%04d", i % 10000);
    const char* verdicts[] = {"OK", "OK", "OK", "NG", "refused", "OK", "cancelled"};
    const std::string verdict = verdicts[i % 7];
    // The message of a row that is not OK carries a semicolon, a comma and both kinds of quotes,
    // so these rows also test quoting along the way.
    return add_at(start, verdict, i % 2 ? "ABC 1234" : "XYZ 5678", serial,
                  verdict == "OK" ? "" : "EEPROM write-protected; \"quoted\", 'too'");
}

std::string StationRecord::add_at(const std::string& local_start, const std::string& verdict, const std::string& model,
                                  const std::string& label, const std::string& message) {
    const int i = n_++;
    const std::string id = random_id();
    sqlite3_stmt* st = nullptr;
    // Numbered parameters are used repeatedly: ?1 fills all four times, so UTC equals local time
    // despite the offset of 60, and ?3 is the label in three columns.
    check(sqlite3_prepare_v2(db_,
                             "INSERT INTO cycles (local_start, utc_start, local_end, utc_end, program, release, mode,"
                             " options, station, data_file, data_sha256, buyer, model, labels, serial_hex, serial_text,"
                             " edid_written, edid_read, verdict, step, message, cycle_s, pqs_delivered, cms_written,"
                             " cycle_id, utc_offset_min, build_id, production_date, pqs_label, box_label, retries,"
                             " bus_speed, models_sha256) VALUES (?1, ?1, ?1, ?1, 'stamper', '4.45.11', 'write', 'W',"
                             " 'line1-a', 'JX.HEX', 'ab12', 'Buyer ''A''', ?2, ?3, '0102', ?3, '00ff', '00ff', ?4,"
                             " ?5, ?6, 2.5, 1, 0, ?7, 60, 'b1', '2027-01-05', ?3, '', ?8, 3, 'cd34')",
                             -1, &st, nullptr),
          db_, "insert");
    sqlite3_bind_text(st, 1, local_start.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, model.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, label.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, verdict.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, verdict == "OK" ? "" : "write", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, message.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 7, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 8, i % 3);
    const int r = sqlite3_step(st);
    // Finalized before the check, since check may throw and the statement would then stay open.
    sqlite3_finalize(st);
    check(r, db_, "insert");
    return id;
}

void StationRecord::exec(const std::string& sql) { check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), db_, sql); }

std::vector<std::string> StationRecord::cycle_ids() {
    std::vector<std::string> ids;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT cycle_id FROM cycles ORDER BY cycle_id", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return ids;
}

// The names go into the SELECT unquoted, and an empty list is a syntax error that throws. NULL
// becomes <null> to stay distinct from empty text: a, empty, NULL reads a||<null>.
std::vector<std::string> StationRecord::dump(const std::vector<std::string>& columns) {
    std::string sel;
    for (const std::string& c : columns) sel += (sel.empty() ? "" : ", ") + c;
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db_, ("SELECT " + sel + " FROM cycles ORDER BY cycle_id").c_str(), -1, &st, nullptr), db_,
          "dump");
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row += (i ? "|" : "") + (t ? std::string(reinterpret_cast<const char*>(t)) : std::string("<null>"));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
}

WritingStation::WritingStation(const std::string& path, int cycles, int interval_ms) {
    // The path is captured by value because the thread outlives the constructor's arguments. The
    // store is opened and used in this thread alone.
    t_ = std::thread([this, path, cycles, interval_ms] {
        auto store = platform::RecordStore::open(path);
        // stop_ is looked at only between cycles, so a cycle once begun gets both its verdict
        // calls.
        for (int i = 0; i < cycles && !stop_; ++i) {
            char serial[32], when[32];
            std::snprintf(serial, sizeof serial, "KR%08d", i);
            std::snprintf(when, sizeof when, "2027-01-05 %02d:%02d:%02d", 8 + i / 3600, (i / 60) % 60, i % 60);
            platform::CycleStart c;
            c.local_start = c.utc_start = when;
            c.utc_offset_min = 60;
            c.station = "line1-b";
            c.program = "stamper";
            c.release = "4.45.11";
            c.build_id = "test";
            c.mode = "write";
            c.options = "W";
            c.data_file = "JX.HEX";
            c.data_sha256 = "ab";
            c.buyer = "B";
            c.model = i % 2 ? "QJX 1540" : "QJX 1541";
            store->cycle_started(c);
            store->label(serial);
            store->written({"01020304", serial, "2027-W01", "00ff"});
            store->read_back("00ff");
            platform::CycleEnd e;
            e.local_end = e.utc_end = when;
            // Every fifth cycle is NG (i = 4, 9, ...): ten cycles give eight OK and two NG.
            e.verdict = i % 5 == 4 ? platform::Verdict::Ng : platform::Verdict::Ok;
            e.step = e.verdict == platform::Verdict::Ok ? "" : "write";
            e.cycle_s = 1.5;
            // The OK kept before the jig's pulse, then the cycle's later facts in the same row.
            if (!store->verdict(e)) throw std::runtime_error("record: " + store->trouble());
            // The same CycleEnd is sent again, so times, verdict and step stay as they were; for
            // an NG cycle both flags remain false.
            e.pqs_delivered = e.cms_written = e.verdict == platform::Verdict::Ok;
            e.cycle_s = 2.25;
            e.retries = i % 3;
            if (!store->verdict(e)) throw std::runtime_error("record: " + store->trouble());
            // Counted after the second verdict call, so written() never includes a half-recorded
            // cycle.
            ++written_;
            if (interval_ms) std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
        }
    });
}

WritingStation::~WritingStation() {
    // Set before the join, which would otherwise last until all the cycles are written.
    stop_ = true;
    if (t_.joinable()) t_.join();
}

void WritingStation::wait() {
    // Leaves stop_ alone, so the remaining cycles are written; the destructor then finds nothing
    // left to join.
    if (t_.joinable()) t_.join();
}

Background::Background(const std::string& program, const std::vector<std::string>& args, const std::string& log)
    : log_(log) {
    pid_ = fork();
    if (pid_ == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        dup2(fd, 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process; stop or wait then reports 127.
        _exit(127);
    }
}

Background::~Background() {
    // SIGKILL cannot be caught or ignored, so the wait inside stop does not depend on the
    // program's cooperation.
    if (pid_ > 0) stop(SIGKILL);
}

int Background::stop(int sig) {
    // Also keeps kill from being called with -1, which would signal every process the user may
    // signal. An exit with status 3 returns 3, a death by SIGKILL returns -9.
    if (pid_ <= 0) return -1;
    ::kill(pid_, sig);
    int st = 0;
    waitpid(pid_, &st, 0);
    // Once reaped, the number may be given to another process, so it is forgotten and later calls
    // return -1.
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

int Background::wait() {
    if (pid_ <= 0) return -1;
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

// Reads the whole file afresh on each call; a file that does not exist yet gives an empty string.
std::string Background::log() const {
    std::ifstream f(log_);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool Background::wait_for_log(const std::string& text, int timeout_ms) const {
    // The log is checked at least once, even with a time-out of 0, then every 50 ms: with 120 the
    // last look comes after 150 ms of sleeping.
    return eventually([&] { return log().find(text) != std::string::npos; }, timeout_ms);
}

}  // namespace testing_support
