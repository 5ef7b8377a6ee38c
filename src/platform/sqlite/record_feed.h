#pragma once
// The production record read as a feed: its columns as the file declares them and its rows in
// the order they were committed, a batch at a time, for a program that ships them elsewhere.
// Read-only: the station goes on writing while it is read, and a batch's read is short so that
// the station's checkpoints are never held back for long.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cycle_rows.h"

namespace platform {

class RecordFeed {
public:
    // Opens the record at path read-only; nullptr with the reason in error when it cannot be
    // opened or is not a station's record with cycle ids.
    static std::unique_ptr<RecordFeed> open(const std::string& path, std::string& error);
    ~RecordFeed();

    // Every column of the cycles table but the file's own rowid, in the file's order.
    const std::vector<FeedColumn>& columns() const { return columns_; }
    // Up to limit rows with id > after, oldest first; false with the reason in error.
    bool read(int64_t after, int limit, std::vector<FeedRow>& out, std::string& error);
    // The cycle id of the row with this id ("" none): tells whether a position still belongs
    // to this file.
    bool cycle_id_at(int64_t id, std::string& cycle_id, std::string& error);
    // The file was replaced or removed since it was opened (another inode at its path).
    bool replaced() const;
    // The file's tables were changed since it was opened (the station upgraded its layout):
    // open it again to carry the new columns.
    bool layout_changed();

    struct Db;

private:
    RecordFeed() = default;
    int schema_version();
    std::string path_;
    std::unique_ptr<Db> db_;
    std::vector<FeedColumn> columns_;
    std::string select_;
    unsigned long dev_ = 0, ino_ = 0;
    int schema_version_ = -1;
};

}  // namespace platform
