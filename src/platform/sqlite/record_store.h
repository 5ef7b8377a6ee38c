#pragma once
// The production record in an SQLite database file: one row per cycle, each committed in its
// own transaction (write-ahead log, full synchronisation) before the cycle returns to its
// waiting command. The only file that speaks SQL.
#include <memory>
#include <string>
#include <vector>

#include "platform/record.h"

namespace platform {

// The row layout's version (PRAGMA user_version of the file).
constexpr int kRecordSchemaVersion = 1;

class RecordStore final : public CycleSink {
public:
    // Opens (or makes) the database at path. A database that cannot be opened still gives a
    // store: it keeps nothing, trouble() says why, and each cycle's verdict() tries the file
    // again, so that a folder made writable later is used from then on.
    static std::unique_ptr<RecordStore> open(const std::string& path);
    ~RecordStore() override;

    void cycle_started(const CycleStart& c) override;
    void label(const std::string& text) override;
    void written(const CycleWritten& w) override;
    void read_back(const std::string& edid_hex) override;
    bool verdict(const CycleEnd& e) override;
    std::string trouble() const override { return trouble_; }
    std::string where() const override { return path_; }

    struct Db;

private:
    explicit RecordStore(std::string path);
    bool connect();

    std::string path_, station_, trouble_;
    std::unique_ptr<Db> db_;
    CycleStart start_;
    std::vector<std::string> labels_;
    CycleWritten written_;
    std::string read_back_;
};

// One stored cycle as the report reads it.
struct StoredCycle {
    std::string local_start, utc_start, local_end, utc_end;
    std::string program, release, mode, options, station;
    std::string data_file, data_sha256, buyer, model;
    std::string labels;  // the labels read, one per line
    std::string serial_hex, serial_text, edid_written, edid_read;
    std::string verdict, step, message;
    double cycle_s = 0;
    bool pqs_delivered = false, cms_written = false;
    std::string source;  // the database file it came from
};

// Reads every cycle of the database at path (opened read-only), appending to out in the order
// they were kept; false with the reason in error.
bool read_record(const std::string& path, std::vector<StoredCycle>& out, std::string& error);

// The database file at path passes SQLite's own integrity check; false with what it found.
bool record_intact(const std::string& path, std::string& error);

}  // namespace platform
