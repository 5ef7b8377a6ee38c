/*
 * Opens a station's SQLite file read-only and hands out the rows of its cycles table in id order,
 * a batch at a time, each value as text or null. Opening reads the table's column names once and
 * builds from them the SELECT that every later read prepares, so the order of columns_ is also the
 * order of a row's values. Opening also notes the file's device, inode and schema version, against
 * which later calls tell a replaced file or a changed table.
 */
#include "platform/sqlite/record_feed.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace platform {

// Owns the connection. SQLite usually leaves a handle even when opening fails, so the reason can
// be read from it and it still has to be closed; a null handle means there was no memory for one.
struct RecordFeed::Db {
    sqlite3* db = nullptr;
    ~Db() {
        if (db) sqlite3_close_v2(db);
    }
    std::string error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

namespace {

// One prepared statement, finalised at the end of its scope.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    // A statement that fails to prepare leaves st null, which callers test before they bind or
    // step; finalising null does nothing.
    Stmt(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr); }
    ~Stmt() { sqlite3_finalize(st); }
    std::string text(int i) const {
        // The text is fetched before its length, because the conversion to text can change the
        // byte count.
        const unsigned char* t = sqlite3_column_text(st, i);
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, i)) : std::string();
    }
};

// SQLite's rules of affinity, reduced to the three kinds a copy of the row needs.
std::string affinity(std::string declared) {
    std::transform(declared.begin(), declared.end(), declared.begin(), [](unsigned char c) { return std::toupper(c); });
    // INT is tested first, as SQLite does: "BIGINT" gives INTEGER, "DOUBLE" gives REAL, and
    // "VARCHAR(20)" or an empty type falls through to TEXT.
    if (declared.find("INT") != std::string::npos) return "INTEGER";
    if (declared.find("REAL") != std::string::npos || declared.find("FLOA") != std::string::npos ||
        declared.find("DOUB") != std::string::npos)
        return "REAL";
    return "TEXT";
}

// A column's name as an identifier in the SELECT: the file's own names, quoted.
std::string quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

}  // namespace

// Defined here because deleting the connection needs the complete Db.
RecordFeed::~RecordFeed() = default;

std::unique_ptr<RecordFeed> RecordFeed::open(const std::string& path, std::string& error) {
    std::unique_ptr<RecordFeed> f(new RecordFeed);
    f->path_ = path;
    // Taken before the file is opened: if another file takes the path in between, replaced()
    // reports it.
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) {
        error = path + ": no such file";
        return nullptr;
    }
    f->dev_ = s.st_dev;
    f->ino_ = s.st_ino;
    f->db_ = std::make_unique<Db>();
    if (sqlite3_open_v2(path.c_str(), &f->db_->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = path + ": " + f->db_->error();
        return nullptr;
    }
    // The station's commit holds the file for a moment only; a reader waits that moment out.
    sqlite3_busy_timeout(f->db_->db, 2000);
    bool has_id = false, has_cycle_id = false;
    {
        Stmt st(f->db_->db, "SELECT name, type FROM pragma_table_info('cycles') ORDER BY cid");
        if (!st.st) {
            error = path + ": " + f->db_->error();
            return nullptr;
        }
        int r;
        while ((r = sqlite3_step(st.st)) == SQLITE_ROW) {
            const std::string name = st.text(0);
            if (name == "id") {
                has_id = true;
                // The id stays out of columns_, as the SELECT names it separately in front.
                continue;
            }
            if (name == "cycle_id") has_cycle_id = true;
            f->columns_.push_back({name, affinity(st.text(1))});
        }
        if (r != SQLITE_DONE) {
            error = path + ": " + f->db_->error();
            return nullptr;
        }
    }
    // A missing table gives no rows here, not an SQL error.
    if (f->columns_.empty() || !has_id) {
        error = path + ": not a station's record (no table of cycles)";
        return nullptr;
    }
    if (!has_cycle_id) {
        error = path + ": a record without cycle ids (row layout 1); the station's program upgrades it when it starts";
        return nullptr;
    }
    f->schema_version_ = f->schema_version();
    std::string cols = "id";
    for (const FeedColumn& c : f->columns_) cols += ", " + quoted(c.name);
    f->select_ = "SELECT " + cols + " FROM cycles WHERE id > ?1 ORDER BY id LIMIT ?2";
    return f;
}

// Appends to out without clearing it, and rows added before a failure stay there. With ids 41, 43
// and 44, after 40 and limit 2 give 41 and 43; the next call passes 43.
bool RecordFeed::read(int64_t after, int limit, std::vector<FeedRow>& out, std::string& error) {
    Stmt st(db_->db, select_);
    if (!st.st) {
        error = path_ + ": " + db_->error();
        return false;
    }
    sqlite3_bind_int64(st.st, 1, after);
    sqlite3_bind_int(st.st, 2, limit);
    size_t cycle_col = 0;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == "cycle_id") cycle_col = i;
    int r;
    while ((r = sqlite3_step(st.st)) == SQLITE_ROW) {
        FeedRow row;
        row.id = sqlite3_column_int64(st.st, 0);
        row.values.reserve(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i) {
            // Result column 0 is the id, so columns_[i] is at i + 1.
            const int c = static_cast<int>(i) + 1;
            if (sqlite3_column_type(st.st, c) == SQLITE_NULL)
                row.values.emplace_back(std::nullopt);
            else
                row.values.emplace_back(st.text(c));
        }
        row.cycle_id = row.values[cycle_col].value_or("");
        out.push_back(std::move(row));
    }
    if (r != SQLITE_DONE) {
        error = path_ + ": " + db_->error();
        return false;
    }
    return true;
}

bool RecordFeed::cycle_id_at(int64_t id, std::string& cycle_id, std::string& error) {
    Stmt st(db_->db, "SELECT cycle_id FROM cycles WHERE id = ?1");
    if (!st.st) {
        error = path_ + ": " + db_->error();
        return false;
    }
    sqlite3_bind_int64(st.st, 1, id);
    const int r = sqlite3_step(st.st);
    if (r == SQLITE_ROW) {
        cycle_id = st.text(0);
        return true;
    }
    // No such row is a success with an empty cycle id, not an error.
    if (r == SQLITE_DONE) {
        cycle_id.clear();
        return true;
    }
    error = path_ + ": " + db_->error();
    return false;
}

int RecordFeed::schema_version() {
    Stmt st(db_->db, "PRAGMA schema_version");
    return st.st && sqlite3_step(st.st) == SQLITE_ROW ? sqlite3_column_int(st.st, 0) : -1;
}

// A version that cannot be read now (-1) does not count as a change.
bool RecordFeed::layout_changed() {
    const int v = schema_version();
    return v >= 0 && v != schema_version_;
}

// Asks the path again, since the open connection stays with the old file after a rename over it; a
// path that cannot be examined counts as replaced.
bool RecordFeed::replaced() const {
    struct stat s {};
    return ::stat(path_.c_str(), &s) != 0 || s.st_dev != dev_ || s.st_ino != ino_;
}

}  // namespace platform
