#include "platform/sqlite/record_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace platform {

namespace {

// The columns of layout 1, in the text SQLite keeps of the table.
#define STATION_LAYOUT1_COLUMNS \
    " id INTEGER PRIMARY KEY," \
    " local_start TEXT NOT NULL, utc_start TEXT NOT NULL, local_end TEXT NOT NULL, utc_end TEXT NOT NULL," \
    " program TEXT NOT NULL, release TEXT NOT NULL, mode TEXT NOT NULL, options TEXT NOT NULL," \
    " station TEXT NOT NULL, data_file TEXT NOT NULL, data_sha256 TEXT NOT NULL," \
    " buyer TEXT NOT NULL, model TEXT NOT NULL, labels TEXT NOT NULL," \
    " serial_hex TEXT NOT NULL, serial_text TEXT NOT NULL, edid_written TEXT NOT NULL, edid_read TEXT NOT NULL," \
    " verdict TEXT NOT NULL CHECK (verdict IN ('OK', 'NG', 'refused', 'cancelled'))," \
    " step TEXT NOT NULL, message TEXT NOT NULL, cycle_s REAL NOT NULL," \
    " pqs_delivered INTEGER NOT NULL, cms_written INTEGER NOT NULL"

// The layout-1 table as the stations before layout 2 made it (the text SQLite keeps of it).
const char kTableV1[] = "CREATE TABLE cycles (" STATION_LAYOUT1_COLUMNS ")";

// Layout 2: the layout-1 columns, then the ones it added.
const char kTableV2[] =
    "CREATE TABLE cycles (" STATION_LAYOUT1_COLUMNS ","
    " cycle_id TEXT NOT NULL UNIQUE, utc_offset_min INTEGER NOT NULL, build_id TEXT NOT NULL,"
    " production_date TEXT NOT NULL, pqs_label TEXT NOT NULL, box_label TEXT NOT NULL,"
    " retries INTEGER NOT NULL, bus_speed INTEGER NOT NULL, models_sha256 TEXT NOT NULL)";

// The indexes station-report reads by (the same as it makes itself where it may): the cycles
// in UTC order with every column its figures count, so that a report never reads the rows with
// their EDID blocks, and the look-ups by serial number, label and model.
const char kIndexes[] =
    "CREATE INDEX IF NOT EXISTS cycles_report ON cycles (utc_start, local_start, model, buyer, verdict, mode,"
    " serial_text, labels, step, message, station, cycle_id);"
    "CREATE INDEX IF NOT EXISTS cycles_serial_text ON cycles (serial_text);"
    "CREATE INDEX IF NOT EXISTS cycles_labels ON cycles (labels);"
    "CREATE INDEX IF NOT EXISTS cycles_model ON cycles (model, buyer);";

const char kV1Columns[] =
    "local_start, utc_start, local_end, utc_end, program, release, mode, options, station,"
    " data_file, data_sha256, buyer, model, labels, serial_hex, serial_text, edid_written, edid_read,"
    " verdict, step, message, cycle_s, pqs_delivered, cms_written";

// A layout-1 file becomes layout 2 in one transaction: each row gets an id of its own and the
// offset its two start times differ by; what layout 1 did not keep is left empty (0). The id is
// the digest of the row's number and content by which station-report knows a row of layout 1,
// so a copy taken before the upgrade and the upgraded file hold the same cycles, not twice as
// many.
const char kUpgrade[] =
    "ALTER TABLE cycles RENAME TO cycles_layout1;"
    "%TABLE%;"
    "INSERT INTO cycles (id, %V1%, cycle_id, utc_offset_min, build_id, production_date, pqs_label, box_label,"
    " retries, bus_speed, models_sha256)"
    " SELECT id, %V1%, station_layout1_id(id, local_start, utc_start, station, model, verdict, mode, labels,"
    " serial_text, step, message),"
    " CAST(round((julianday(local_start) - julianday(utc_start)) * 1440) AS INTEGER), '', '', '', '', 0, 0, ''"
    " FROM cycles_layout1 ORDER BY id;"
    "DROP TABLE cycles_layout1;";

// One statement writes a row or, for a cycle already kept (its OK row before the pulse),
// replaces what the cycle's end added; the row keeps its number.
const char kUpsert[] =
    "INSERT INTO cycles (cycle_id, local_start, utc_start, local_end, utc_end, utc_offset_min, program, release,"
    " build_id, mode, options, station, data_file, data_sha256, models_sha256, buyer, model, labels, pqs_label,"
    " box_label, serial_hex, serial_text, production_date, edid_written, edid_read, verdict, step, message,"
    " cycle_s, retries, bus_speed, pqs_delivered, cms_written)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21,"
    " ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33)"
    " ON CONFLICT (cycle_id) DO UPDATE SET local_end = excluded.local_end, utc_end = excluded.utc_end,"
    " labels = excluded.labels, pqs_label = excluded.pqs_label, box_label = excluded.box_label,"
    " serial_hex = excluded.serial_hex, serial_text = excluded.serial_text,"
    " production_date = excluded.production_date, edid_written = excluded.edid_written,"
    " edid_read = excluded.edid_read, verdict = excluded.verdict, step = excluded.step,"
    " message = excluded.message, cycle_s = excluded.cycle_s, retries = excluded.retries,"
    " bus_speed = excluded.bus_speed, pqs_delivered = excluded.pqs_delivered, cms_written = excluded.cms_written";

const char kSelectV2[] =
    "SELECT local_start, utc_start, local_end, utc_end, program, release, mode, options, station,"
    " data_file, data_sha256, buyer, model, labels, serial_hex, serial_text, edid_written, edid_read,"
    " verdict, step, message, cycle_id, build_id, production_date, pqs_label, box_label, models_sha256,"
    " cycle_s, pqs_delivered, cms_written, utc_offset_min, retries, bus_speed FROM cycles ORDER BY id";
// Layout 1 read as layout 2: what it did not keep is empty.
const char kSelectV1[] =
    "SELECT local_start, utc_start, local_end, utc_end, program, release, mode, options, station,"
    " data_file, data_sha256, buyer, model, labels, serial_hex, serial_text, edid_written, edid_read,"
    " verdict, step, message, '', '', '', '', '', '',"
    " cycle_s, pqs_delivered, cms_written,"
    " CAST(round((julianday(local_start) - julianday(utc_start)) * 1440) AS INTEGER), 0, 0 FROM cycles ORDER BY id";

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

std::string replaced(std::string t, const std::string& what, const std::string& with) {
    for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + with.size()))
        t.replace(at, what.size(), with);
    return t;
}

// station_layout1_id(id, fields...): the first 32 hex digits of the SHA-256 of the row number
// and the fields, each after a unit separator (0x1F).
void layout1_id_function(sqlite3_context* c, int n, sqlite3_value** v) {
    std::string all = std::to_string(sqlite3_value_int64(v[0]));
    for (int i = 1; i < n; ++i) {
        all += '\x1f';
        const unsigned char* t = sqlite3_value_text(v[i]);
        if (t) all.append(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v[i])));
    }
    const std::string id = platform::sha256_hex(all).substr(0, 32);
    sqlite3_result_text(c, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
}

}  // namespace

// The connection and its statements, released in reverse order.
struct RecordStore::Db {
    sqlite3* db = nullptr;
    ~Db() {
        if (db) sqlite3_close_v2(db);
    }
    // What went wrong, in the operator's words: a full disk is "disk full", whatever the call
    // that found it (the library says "disk I/O error" when the shared-memory file cannot grow).
    std::string error() const {
        if (!db) return "out of memory";
        if (sqlite3_errcode(db) == SQLITE_FULL || sqlite3_system_errno(db) == ENOSPC) return "disk full";
        return sqlite3_errmsg(db);
    }
    int code() const { return db ? sqlite3_errcode(db) : SQLITE_NOMEM; }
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
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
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
    bool column_null(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
    double column_real(int i) const { return sqlite3_column_double(st_, i); }
    int column_int(int i) const { return sqlite3_column_int(st_, i); }

private:
    sqlite3_stmt* st_ = nullptr;
    bool ok_ = false;
};

// What the file at db holds, judged by its schema alone (nothing is written): 0 nothing yet,
// 1 or 2 a station's record of that layout, -1 busy (another program holds it), -2 not a
// station's record (why says what it holds), -3 a record of a newer layout.
int layout_of(RecordStore::Db& db, std::string& why) {
    Statement st(db.db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    int layout = 0, r;
    std::string others;
    while ((r = st.step()) == SQLITE_ROW) {
        const std::string type = st.column_text(0), name = st.column_text(1), table = st.column_text(2);
        const std::string sql = st.column_text(3);
        if (type == "table" && name == "cycles") {
            if (sql == kTableV1) layout = 1;
            else if (sql == kTableV2) layout = 2;
            else layout = 99;
        } else if (type == "index" && table == "cycles") {
            // its own indexes (and any a reader added for its look-ups)
        } else if (type == "table" && name.rfind("sqlite_", 0) == 0) {
            // the library's own (the statistics an ANALYZE or PRAGMA optimize keeps)
        } else {
            others += (others.empty() ? "" : ", ") + name;
        }
    }
    if (r != SQLITE_DONE) {
        const int code = db.code();
        why = db.error();
        return code == SQLITE_BUSY || code == SQLITE_LOCKED ? -1 : code == SQLITE_NOTADB ? -2 : -1;
    }
    const int version = db.user_version();
    if (version < 0) {
        why = db.error();
        return -1;
    }
    if (version > kRecordSchemaVersion) {
        why = "kept by a newer station (row layout " + std::to_string(version) + ")";
        return -3;
    }
    if (!others.empty()) {
        why = "not a station record (it holds " + others + "); left as it is";
        return -2;
    }
    if (layout == 99 || (layout == 2 && version != 2) || (layout == 1 && version > 1) || (layout == 0 && version != 0)) {
        why = layout == 99 ? "not a station record (its table cycles has another layout); left as it is"
                           : "not a station record (row layout " + std::to_string(version) + " without its table); left as it is";
        return -2;
    }
    return layout;
}

bool busy(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }

}  // namespace

RecordStore::RecordStore(std::string path) : path_(std::move(path)) {
    // The file is known by its absolute name, so that the same file is meant whatever the
    // working folder is later; the operator reads the name as given.
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path_, ec);
    file_ = ec ? path_ : whole.string();
}
RecordStore::~RecordStore() = default;

std::unique_ptr<RecordStore> RecordStore::open(const std::string& path) {
    std::unique_ptr<RecordStore> store(new RecordStore(path));
    // The result is left unchecked on purpose of the interface: the store is returned either way,
    // and trouble_ tells whether it is connected.
    store->connect();
    return store;
}

bool RecordStore::connect() {
    auto db = std::make_unique<Db>();
    const int r = sqlite3_open_v2(file_.c_str(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (r != SQLITE_OK) {
        trouble_ = db->error();
        return false;
    }
    // The line never waits for its record: another program's lock is waited for only briefly,
    // and the row is held until the file is free.
    sqlite3_busy_timeout(db->db, kCycleBusyMs);
    sqlite3_extended_result_codes(db->db, 0);
    std::string why;
    const int layout = layout_of(*db, why);
    if (layout < 0) {
        trouble_ = layout == -1 && busy(db->code()) ? "locked by another program" : why;
        refused_ = layout <= -2;
        return false;
    }
    sqlite3_create_function(db->db, "station_layout1_id", 11, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            layout1_id_function, nullptr, nullptr);
    // A file of the write-ahead log and a sync at every commit: a cycle's row outlives a
    // crash or a power cut from the moment its commit returns. The log is checkpointed after
    // every cycle and cut back to a small size, so that it never fills a nearly full disk.
    bool ok = db->exec("PRAGMA journal_mode=WAL") && db->exec("PRAGMA synchronous=FULL") &&
              db->exec("PRAGMA journal_size_limit=1048576");
    if (ok && layout < 2) {
        const std::string make =
            layout == 0 ? std::string(kTableV2) + ";" + kIndexes
                        : replaced(replaced(kUpgrade, "%TABLE%", kTableV2), "%V1%", kV1Columns) + kIndexes;
        ok = db->exec("BEGIN IMMEDIATE");
        if (ok) {
            // Looked at again under the write lock: another station may have made it meanwhile.
            const int again = layout_of(*db, why);
            if (again == 2) {
                ok = db->exec("COMMIT");
            } else if (again == layout) {
                ok = db->exec(make.c_str()) && db->exec("PRAGMA user_version=2") && db->exec("COMMIT");
            } else {
                trouble_ = why.empty() ? "changed by another program while it was opened" : why;
                db->exec("ROLLBACK");
                return false;
            }
            if (!ok) {
                trouble_ = db->error();
                db->exec("ROLLBACK");
                return false;
            }
        }
    }
    if (!ok) {
        trouble_ = busy(db->code()) ? "locked by another program" : db->error();
        return false;
    }
    struct stat st{};
    if (::stat(file_.c_str(), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    db_ = std::move(db);
    trouble_.clear();
    return true;
}

bool RecordStore::same_file_still_there() {
    struct stat st{};
    return ::stat(file_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

void RecordStore::cycle_started(const CycleStart& c) {
    cur_ = Row{};
    cur_.cycle_id = new_cycle_id();
    cur_.start = c;
    if (cur_.start.station.empty()) cur_.start.station = host_name();
    // Rows held back by a busy file go in at the next chance.
    if (!held_.empty()) flush(told_busy_ ? 0 : kCycleBusyMs);
}

void RecordStore::label(const std::string& text) { cur_.labels.push_back(text); }
void RecordStore::written(const CycleWritten& w) { cur_.written = w; }
void RecordStore::read_back(const std::string& edid_hex) { cur_.read_back = edid_hex; }

int RecordStore::write_row(const Row& row) {
    if (!db_->exec("BEGIN IMMEDIATE")) return db_->code();
    int done = SQLITE_ERROR;
    {
        Statement st(db_->db, kUpsert);
        const CycleStart& s = row.start;
        const CycleEnd& e = row.end;
        int i = 1;
        for (const std::string* t : {&row.cycle_id, &s.local_start, &s.utc_start, &e.local_end, &e.utc_end}) st.text(i++, *t);
        st.integer(i++, s.utc_offset_min);
        for (const std::string* t : {&s.program, &s.release, &s.build_id, &s.mode, &s.options, &s.station, &s.data_file,
                                     &s.data_sha256, &s.models_sha256, &s.buyer, &s.model})
            st.text(i++, *t);
        st.text(i++, joined(row.labels));
        for (const std::string* t : {&e.pqs_label, &e.box_label, &row.written.serial_hex, &row.written.descriptor,
                                     &row.written.production_date, &row.written.edid_hex, &row.read_back})
            st.text(i++, *t);
        st.text(i++, verdict_name(e.verdict));
        st.text(i++, e.step);
        st.text(i++, e.message);
        st.real(i++, e.cycle_s);
        st.integer(i++, e.retries);
        st.integer(i++, e.bus_speed);
        st.integer(i++, e.pqs_delivered ? 1 : 0);
        st.integer(i++, e.cms_written ? 1 : 0);
        done = st.step();
    }
    if (done != SQLITE_DONE) {
        const int code = db_->code();
        db_->exec("ROLLBACK");
        return code == SQLITE_OK ? SQLITE_ERROR : code;
    }
    if (!db_->exec("COMMIT")) {
        const int code = db_->code();
        db_->exec("ROLLBACK");
        return code;
    }
    return SQLITE_OK;
}

bool RecordStore::flush(int busy_ms, bool checkpoint) {
    if (refused_) return false;
    if (db_ && !same_file_still_there()) {
        // Moved, renamed or deleted under the running station: its rows would go into a file
        // nobody finds. A new file is started where the record belongs.
        notice_ = "record " + path_ + " was moved or deleted: a new one is kept there from now on";
        db_.reset();
    }
    if (!db_ && !connect()) return false;
    sqlite3_busy_timeout(db_->db, busy_ms);
    while (!held_.empty()) {
        int r = write_row(held_.front());
        if (r == SQLITE_FULL || (r == SQLITE_IOERR && sqlite3_system_errno(db_->db) == ENOSPC)) {
            // The log may hold the space: moved into the database and cut back, then once more.
            sqlite3_wal_checkpoint_v2(db_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            r = write_row(held_.front());
        }
        if (r != SQLITE_OK) {
            if (busy(r)) trouble_ = "locked by another program";
            else if (r == SQLITE_FULL || sqlite3_system_errno(db_->db) == ENOSPC) trouble_ = "disk full";
            else trouble_ = sqlite3_errstr(r);
            // The connection may have lost its file (an I/O error): the next try opens it anew.
            if (!busy(r) && r != SQLITE_FULL) db_.reset();
            else sqlite3_busy_timeout(db_->db, kCycleBusyMs);
            return false;
        }
        held_.erase(held_.begin());
    }
    // Everything since the last checkpoint goes into the database file itself, without waiting
    // for a reader: a copy of the file taken between cycles holds every cycle. (The OK row
    // kept before the pulse is checkpointed with its completion, off the way to the pulse.)
    if (checkpoint) sqlite3_wal_checkpoint_v2(db_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    sqlite3_busy_timeout(db_->db, kCycleBusyMs);
    trouble_.clear();
    return true;
}

bool RecordStore::verdict(const CycleEnd& e) {
    cur_.end = e;
    bool replaced_held = false;
    for (Row& r : held_)
        if (r.cycle_id == cur_.cycle_id) {
            r = cur_;
            replaced_held = true;
        }
    if (!replaced_held) held_.push_back(cur_);
    if (flush(told_busy_ ? 0 : kCycleBusyMs, !e.completed_later)) {
        if (told_busy_) {
            told_busy_ = false;
            notice_ = "record " + path_ + ": the cycles held in memory are now kept";
        }
        return true;
    }
    // A busy file is not a failure of the cycle: its row waits in memory, and the operator is
    // told once.
    if (trouble_ == "locked by another program") {
        if (!told_busy_) {
            told_busy_ = true;
            notice_ = "record " + path_ + " is locked by another program: cycles are held in memory until it is free";
        }
        return true;
    }
    return false;
}

std::string RecordStore::take_notice() { return std::exchange(notice_, std::string()); }

std::vector<std::string> RecordStore::finish() {
    std::vector<std::string> lost;
    if (held_.empty() || flush(kFinishBusyMs)) return lost;
    for (const Row& r : held_)
        lost.push_back("the record of the cycle started " + r.start.local_start + " (" + verdict_name(r.end.verdict) +
                       ") was not kept: " + trouble_);
    return lost;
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

bool read_record(const std::string& path, std::vector<StoredCycle>& out, std::string& error) {
    RecordStore::Db db;
    if (sqlite3_open_v2(path.c_str(), &db.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = path + ": " + db.error();
        return false;
    }
    sqlite3_busy_timeout(db.db, 5000);
    const int version = db.user_version();
    if (version != 1 && version != 2) {
        error = path + ": " + (version < 0 ? db.error() : "not a station record (row layout " + std::to_string(version) + ")");
        return false;
    }
    Statement st(db.db, version == 2 ? kSelectV2 : kSelectV1);
    int r;
    while ((r = st.step()) == SQLITE_ROW) {
        StoredCycle c;
        std::string* texts[] = {&c.local_start, &c.utc_start, &c.local_end, &c.utc_end, &c.program, &c.release,
                                &c.mode, &c.options, &c.station, &c.data_file, &c.data_sha256, &c.buyer, &c.model,
                                &c.labels, &c.serial_hex, &c.serial_text, &c.edid_written, &c.edid_read,
                                &c.verdict, &c.step, &c.message, &c.cycle_id, &c.build_id, &c.production_date,
                                &c.pqs_label, &c.box_label, &c.models_sha256};
        int i = 0;
        for (std::string* t : texts) *t = st.column_text(i++);
        c.cycle_s = st.column_real(i++);
        c.pqs_delivered = st.column_int(i++) != 0;
        c.cms_written = st.column_int(i++) != 0;
        c.utc_offset_min = st.column_int(i++);
        c.retries = st.column_int(i++);
        c.bus_speed = st.column_int(i++);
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
