#pragma once
// The production record in an SQLite database file: one row per cycle, each committed in its
// own transaction (write-ahead log, full synchronisation) before the jig hears the cycle's
// result, and the log checkpointed after it, so that a copy of the file taken between cycles
// holds every cycle. The only file that speaks SQL.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/record.h"

namespace platform {

// The row layout's version (PRAGMA user_version of the file). A file of layout 1 is upgraded
// in place when a station opens it.
constexpr int kRecordSchemaVersion = 2;

class RecordStore final : public CycleSink {
public:
    // Opens (or makes) the database at path. A database that cannot be opened still gives a
    // store: it keeps nothing, trouble() says why, and each cycle's verdict() tries the file
    // again, so that a folder made writable later is used from then on. A file that is not a
    // station's record (other tables, another layout) is refused and left as it is.
    static std::unique_ptr<RecordStore> open(const std::string& path);
    ~RecordStore() override;

    void cycle_started(const CycleStart& c) override;
    void label(const std::string& text) override;
    void written(const CycleWritten& w) override;
    void read_back(const std::string& edid_hex) override;
    bool verdict(const CycleEnd& e) override;
    std::string trouble() const override { return trouble_; }
    std::string where() const override { return path_; }
    std::string take_notice() override;
    std::vector<std::string> finish() override;

    // Not a station's record: it is never written.
    bool refused() const { return refused_; }
    // Cycles held in memory, not yet in the file.
    size_t held() const { return held_.size(); }
    // How long a write waits for another program's lock (milliseconds): short in a cycle, so
    // that the line never waits for its record, and not at all once the file is known to be
    // locked (the rows wait in memory).
    static constexpr int kCycleBusyMs = 2;
    static constexpr int kFinishBusyMs = 10000;

    struct Db;
    struct Row {
        std::string cycle_id;
        CycleStart start;
        std::vector<std::string> labels;
        CycleWritten written;
        std::string read_back;
        CycleEnd end;
    };

private:
    explicit RecordStore(std::string path);
    bool connect();
    bool flush(int busy_ms, bool checkpoint = true);
    bool same_file_still_there();
    int write_row(const Row& r);

    std::string path_, file_, trouble_, notice_;  // the name given and its absolute form
    std::unique_ptr<Db> db_;
    bool refused_ = false;        // not a station's record: never written
    bool told_busy_ = false;      // the operator was told that rows wait for a locked file
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    Row cur_;                     // the cycle under way
    std::vector<Row> held_;       // rows ended but not yet in the file, oldest first
};

// One stored cycle as the report reads it.
struct StoredCycle {
    std::string cycle_id;
    std::string local_start, utc_start, local_end, utc_end;
    int utc_offset_min = 0;
    std::string program, release, build_id, mode, options, station;
    std::string data_file, data_sha256, models_sha256, buyer, model;
    std::string labels;  // the labels read, one per line
    std::string pqs_label, box_label;
    std::string serial_hex, serial_text, production_date, edid_written, edid_read;
    std::string verdict, step, message;
    double cycle_s = 0;
    int retries = 0, bus_speed = 0;
    bool pqs_delivered = false, cms_written = false;
    std::string source;  // the database file it came from
};

// Reads every cycle of the database at path (opened read-only; layout 1 or 2), appending to
// out in the order they were kept; false with the reason in error.
bool read_record(const std::string& path, std::vector<StoredCycle>& out, std::string& error);

// The database file at path passes SQLite's own integrity check; false with what it found.
bool record_intact(const std::string& path, std::string& error);

}  // namespace platform
