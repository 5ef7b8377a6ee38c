/*
 * Keeps production cycles as rows of an SQLite file and reads such files back. The parts of a
 * cycle are gathered in memory from cycle_started on, and only verdict inserts them, in one
 * transaction, so a cycle without a verdict leaves no row. A failed connect leaves its reason in
 * trouble_ and is tried again at the next verdict. The two reading functions open read-only
 * connections of their own and share no state with a store.
 */
#include "platform/sqlite/record_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

// The words in the CHECK must match what verdict_name returns, or the insert fails. IF NOT EXISTS
// leaves an existing table as it is, so a column added here does not reach files made earlier.
const char kCreate[] =
    "CREATE TABLE IF NOT EXISTS cycles ("
    " id INTEGER PRIMARY KEY,"
    " local_start TEXT NOT NULL, utc_start TEXT NOT NULL, local_end TEXT NOT NULL, utc_end TEXT NOT NULL,"
    " program TEXT NOT NULL, release TEXT NOT NULL, mode TEXT NOT NULL, options TEXT NOT NULL,"
    " station TEXT NOT NULL, data_file TEXT NOT NULL, data_sha256 TEXT NOT NULL,"
    " buyer TEXT NOT NULL, model TEXT NOT NULL, labels TEXT NOT NULL,"
    " serial_hex TEXT NOT NULL, serial_text TEXT NOT NULL, edid_written TEXT NOT NULL, edid_read TEXT NOT NULL,"
    " verdict TEXT NOT NULL CHECK (verdict IN ('OK', 'NG', 'refused', 'cancelled')),"
    " step TEXT NOT NULL, message TEXT NOT NULL, cycle_s REAL NOT NULL,"
    " pqs_delivered INTEGER NOT NULL, cms_written INTEGER NOT NULL)";

// Parameters are bound by counting up from 1 in verdict, so the column order here and the order of
// the binds must change together.
const char kInsert[] =
    "INSERT INTO cycles (local_start, utc_start, local_end, utc_end, program, release, mode, options, station,"
    " data_file, data_sha256, buyer, model, labels, serial_hex, serial_text, edid_written, edid_read,"
    " verdict, step, message, cycle_s, pqs_delivered, cms_written)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21,"
    " ?22, ?23, ?24)";

// The columns stand in kInsert's order and read_record takes them by position.
const char kSelect[] =
    "SELECT local_start, utc_start, local_end, utc_end, program, release, mode, options, station,"
    " data_file, data_sha256, buyer, model, labels, serial_hex, serial_text, edid_written, edid_read,"
    " verdict, step, message, cycle_s, pqs_delivered, cms_written FROM cycles ORDER BY id";

// A cycle's labels share one column, one label to a line; a cycle without labels gives an empty
// text, which NOT NULL accepts.
std::string joined(const std::vector<std::string>& lines) {
    std::string t;
    for (const std::string& l : lines) {
        if (!t.empty()) t += '\n';
        t += l;
    }
    return t;
}

}  // namespace

// The connection and its statements, released in reverse order.
struct RecordStore::Db {
    sqlite3* db = nullptr;
    // sqlite3_open_v2 can hand out a connection even when it fails, and that one has to be closed
    // too.
    ~Db() {
        if (db) sqlite3_close_v2(db);
    }
    std::string error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
    // Runs SQL without parameters; false with error() set.
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    int user_version() {
        sqlite3_stmt* st = nullptr;
        int v = -1;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return v;
    }
};

namespace {

// One prepared statement, finalised on every way out.
class Statement {
public:
    // A failure sticks in ok_: later binds do nothing and step returns SQLITE_ERROR, so callers
    // need to check only the result of step.
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
    // SQLITE_TRANSIENT makes SQLite copy the text during the call; temporaries such as the joined
    // labels are gone before step runs.
    void text(int i, const std::string& v) {
        ok_ = ok_ && sqlite3_bind_text(st_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    void real(int i, double v) { ok_ = ok_ && sqlite3_bind_double(st_, i, v) == SQLITE_OK; }
    void integer(int i, int v) { ok_ = ok_ && sqlite3_bind_int(st_, i, v) == SQLITE_OK; }
    int step() { return ok_ ? sqlite3_step(st_) : SQLITE_ERROR; }
    std::string column_text(int i) const {
        const unsigned char* t = sqlite3_column_text(st_, i);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st_, i)))
                 : std::string();
    }
    double column_real(int i) const { return sqlite3_column_double(st_, i); }
    int column_int(int i) const { return sqlite3_column_int(st_, i); }

private:
    sqlite3_stmt* st_ = nullptr;
    bool ok_ = false;
};

std::string host_name() {
    // The zeroed buffer's last byte is withheld from gethostname, so a name that was cut short
    // still ends in a zero.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "station";
    return name;
}

}  // namespace

RecordStore::RecordStore(std::string path) : path_(std::move(path)), station_(host_name()) {}
RecordStore::~RecordStore() = default;

std::unique_ptr<RecordStore> RecordStore::open(const std::string& path) {
    std::unique_ptr<RecordStore> store(new RecordStore(path));
    // The result is left unchecked on purpose of the interface: the store is returned either way,
    // and trouble_ tells whether it is connected.
    store->connect();
    return store;
}

// Everything is done on a local connection that moves into db_ only after the last step succeeds,
// so db_ never holds one half set up, and each early return closes it.
bool RecordStore::connect() {
    auto db = std::make_unique<Db>();
    const int r = sqlite3_open_v2(path_.c_str(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (r != SQLITE_OK) {
        trouble_ = db->error();
        return false;
    }
    // Another station program on the same file waits its turn instead of failing at once.
    sqlite3_busy_timeout(db->db, 5000);
    const int version = db->user_version();
    if (version < 0) {
        trouble_ = db->error();
        return false;
    }
    // Checked before the first statement that writes, so a newer station's file keeps its layout
    // and version.
    if (version > kRecordSchemaVersion) {
        trouble_ = "kept by a newer station (row layout " + std::to_string(version) + ")";
        return false;
    }
    // A file of the write-ahead log and a sync at every commit: a cycle's row outlives a
    // crash or a power cut from the moment its commit returns.
    if (!db->exec("PRAGMA journal_mode=WAL") || !db->exec("PRAGMA synchronous=FULL") || !db->exec(kCreate) ||
        !db->exec("PRAGMA user_version=1")) {
        trouble_ = db->error();
        return false;
    }
    db_ = std::move(db);
    trouble_.clear();
    return true;
}

// Drops what the previous cycle left; otherwise a cycle cancelled before its read-back would be
// stored with the last monitor's bytes.
void RecordStore::cycle_started(const CycleStart& c) {
    start_ = c;
    labels_.clear();
    written_ = {};
    read_back_.clear();
}

void RecordStore::label(const std::string& text) { labels_.push_back(text); }
void RecordStore::written(const CycleWritten& w) { written_ = w; }
// Replaces the former value, where label collects, so each call must carry all that was read so
// far.
void RecordStore::read_back(const std::string& edid_hex) { read_back_ = edid_hex; }

bool RecordStore::verdict(const CycleEnd& e) {
    if (!db_ && !connect()) return false;
    // IMMEDIATE takes the write lock at once, so the wait for another program, up to the 5000 ms
    // set in connect, falls here and not at the insert.
    if (!db_->exec("BEGIN IMMEDIATE")) {
        trouble_ = db_->error();
        return false;
    }
    // Declared outside the block because the statement is finalised at the block's end, before
    // COMMIT or ROLLBACK runs.
    int done = SQLITE_ERROR;
    {
        Statement st(db_->db, kInsert);
        const std::string* texts[] = {&start_.local_start, &start_.utc_start, &e.local_end, &e.utc_end,
                                      &start_.program, &start_.release, &start_.mode, &start_.options,
                                      &station_, &start_.data_file, &start_.data_sha256, &start_.buyer,
                                      &start_.model};
        // Counts through kInsert's 24 parameters: 13 texts from the array, 8 more texts, the
        // duration as 22 and the two flags as 23 and 24.
        int i = 1;
        for (const std::string* t : texts) st.text(i++, *t);
        st.text(i++, joined(labels_));
        st.text(i++, written_.serial_hex);
        st.text(i++, written_.descriptor);
        st.text(i++, written_.edid_hex);
        st.text(i++, read_back_);
        st.text(i++, verdict_name(e.verdict));
        st.text(i++, e.step);
        st.text(i++, e.message);
        st.real(i++, e.cycle_s);
        st.integer(i++, e.pqs_delivered ? 1 : 0);
        st.integer(i++, e.cms_written ? 1 : 0);
        done = st.step();
    }
    if (done != SQLITE_DONE || !db_->exec("COMMIT")) {
        // The message is copied before ROLLBACK can replace it. The transaction must be ended
        // here, or the next cycle's BEGIN would fail.
        trouble_ = db_->error();
        db_->exec("ROLLBACK");
        return false;
    }
    trouble_.clear();
    return true;
}

bool record_intact(const std::string& path, std::string& error) {
    RecordStore::Db db;
    if (sqlite3_open_v2(path.c_str(), &db.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = path + ": " + db.error();
        return false;
    }
    // Declared after db, so it is finalised before the connection closes.
    Statement st(db.db, "PRAGMA integrity_check");
    std::string found;
    int r;
    while ((r = st.step()) == SQLITE_ROW) found += (found.empty() ? "" : "; ") + st.column_text(0);
    if (r != SQLITE_DONE) {
        error = path + ": " + db.error();
        return false;
    }
    // integrity_check gives the single row "ok" for a sound file and otherwise a row per problem,
    // which the loop has joined with "; ".
    if (found != "ok") {
        error = path + ": " + found;
        return false;
    }
    return true;
}

// Rows are appended to out, and those read before a failure stay there, so the caller must go by
// the return value.
bool read_record(const std::string& path, std::vector<StoredCycle>& out, std::string& error) {
    RecordStore::Db db;
    if (sqlite3_open_v2(path.c_str(), &db.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = path + ": " + db.error();
        return false;
    }
    sqlite3_busy_timeout(db.db, 5000);
    const int version = db.user_version();
    // Stricter than connect: a database that was never set up as a record reports 0, which connect
    // would upgrade but a reader has to refuse.
    if (version != kRecordSchemaVersion) {
        error = path + ": " + (version < 0 ? db.error() : "not a station record (row layout " + std::to_string(version) + ")");
        return false;
    }
    Statement st(db.db, kSelect);
    int r;
    while ((r = st.step()) == SQLITE_ROW) {
        StoredCycle c;
        // The order must be that of kSelect: these 21 texts fill columns 0 to 20, then cycle_s is
        // 21 and the flags are 22 and 23.
        std::string* texts[] = {&c.local_start, &c.utc_start, &c.local_end, &c.utc_end, &c.program, &c.release,
                                &c.mode, &c.options, &c.station, &c.data_file, &c.data_sha256, &c.buyer, &c.model,
                                &c.labels, &c.serial_hex, &c.serial_text, &c.edid_written, &c.edid_read,
                                &c.verdict, &c.step, &c.message};
        int i = 0;
        for (std::string* t : texts) *t = st.column_text(i++);
        c.cycle_s = st.column_real(i++);
        c.pqs_delivered = st.column_int(i++) != 0;
        c.cms_written = st.column_int(i++) != 0;
        c.source = path;
        out.push_back(std::move(c));
    }
    if (r != SQLITE_DONE) {
        error = path + ": " + db.error();
        return false;
    }
    return true;
}

}  // namespace platform
