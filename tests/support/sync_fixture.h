#pragma once
// What the station-sync tests share: a station's record of row layout 2 written with SQL as
// the station writes it (write-ahead log, one transaction per cycle), a station that keeps
// writing while a test runs, and the sync as a process of its own.
#include <sqlite3.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A record file of the station's layout 2 at path, with rows cycles already in it.
class StationRecord {
public:
    explicit StationRecord(const std::string& path, int rows = 0);
    ~StationRecord();
    StationRecord(const StationRecord&) = delete;
    StationRecord& operator=(const StationRecord&) = delete;
    // Appends one cycle (its own transaction) and returns its cycle id.
    std::string add();
    // Appends one cycle of the given start (local time), verdict, model, label and message.
    std::string add_at(const std::string& local_start, const std::string& verdict, const std::string& model,
                       const std::string& label, const std::string& message = "");
    void add(int n) {
        for (int i = 0; i < n; ++i) add();
    }
    // Runs SQL on the file (a later layout's ALTER TABLE, say).
    void exec(const std::string& sql);
    // Every cycle id of the file, sorted.
    std::vector<std::string> cycle_ids();
    // Every cycle as text, its columns in the given order, sorted by cycle id.
    std::vector<std::string> dump(const std::vector<std::string>& columns);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
    int n_ = 0;
};

// The station's columns in layout 2 (the rowid left out): what the server must carry.
extern const std::vector<std::string> kLayout2Columns;

// A station recording a cycle every interval_ms in a thread of its own, through the station's
// own record store (each OK row kept first, then completed with the cycle's later facts), until
// stopped.
class WritingStation {
public:
    WritingStation(const std::string& path, int cycles, int interval_ms);
    ~WritingStation();
    void wait();  // until every cycle is written
    int written() const { return written_; }

private:
    std::atomic<int> written_{0};
    std::atomic<bool> stop_{false};
    std::thread t_;
};

// A program of the build run in the background, its standard error in a file.
class Background {
public:
    Background(const std::string& program, const std::vector<std::string>& args, const std::string& log);
    ~Background();
    pid_t pid() const { return pid_; }
    // Sends sig; waits for the end and returns the exit status (-signal when killed).
    int stop(int sig);
    // Waits for its own end; the exit status (-signal when killed).
    int wait();
    std::string log() const;
    // Waits until the log holds text (false after timeout_ms).
    bool wait_for_log(const std::string& text, int timeout_ms) const;

private:
    pid_t pid_ = -1;
    std::string log_;
};

// Waits until predicate holds, up to timeout_ms; its last value.
template <class F>
bool eventually(F predicate, int timeout_ms) {
    for (int waited = 0;; waited += 50) {
        if (predicate()) return true;
        if (waited >= timeout_ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace testing_support
