#include "station-report/sqlite/sqlite_source.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/record.h"

namespace station_report {

namespace {

// The newest row layout this reader knows.
constexpr int kNewestLayout = 2;

class Db {
public:
    Db() = default;
    ~Db() {
        if (db_) sqlite3_close_v2(db_);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3*& handle() { return db_; }
    sqlite3* get() const { return db_; }
    std::string error() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }
    int code() const { return db_ ? sqlite3_errcode(db_) : SQLITE_NOMEM; }
    bool exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
    void text(int i, const std::string& v) {
        ok_ = ok_ && sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    int step() { return ok_ ? sqlite3_step(st_) : SQLITE_ERROR; }
    std::string_view view(int i) const {
        const unsigned char* t = sqlite3_column_text(st_, i);
        return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st_, i)))
                 : std::string_view();
    }
    std::string text(int i) const { return std::string(view(i)); }
    double real(int i) const { return sqlite3_column_double(st_, i); }
    long long integer(int i) const { return sqlite3_column_int64(st_, i); }

private:
    sqlite3_stmt* st_ = nullptr;
    bool ok_ = false;
};

// A file name as an SQLite URI: the characters that URIs give a meaning escaped.
std::string uri_of(const std::string& path, const char* params) {
    std::string u = "file:";
    for (unsigned char c : path) {
        if (c == '?' || c == '#' || c == '%' || c < 0x21 || c >= 0x7f) {
            char e[4];
            std::snprintf(e, sizeof e, "%%%02X", c);
            u += e;
        } else {
            u += static_cast<char>(c);
        }
    }
    return u + "?" + params;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool file_has_bytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 32 hex digits into 16 bytes; false for any other text.
bool id_from_hex(std::string_view hex, std::array<uint8_t, 16>& id) {
    if (hex.size() != 32) return false;
    for (size_t i = 0; i < 16; ++i) {
        const int hi = hex_digit(hex[2 * i]), lo = hex_digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        id[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// A row of layout 1 has no id of its own: the digest of its row number and content stands in,
// the same in every copy of the file.
void id_from_content(long long row, std::initializer_list<std::string_view> fields, std::array<uint8_t, 16>& id) {
    std::string all = std::to_string(row);
    for (std::string_view f : fields) {
        all += '\x1f';
        all += f;
    }
    const std::string hex = platform::sha256_hex(all);
    id_from_hex(std::string_view(hex).substr(0, 32), id);
}

// "YYYY-MM-DD hh:mm:ss" moved by hours (the calendar's own arithmetic, no time zone).
std::string shifted(const std::string& t, int hours) {
    std::tm tm{};
    if (std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec) != 6)
        return t;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    const time_t s = timegm(&tm) + static_cast<time_t>(hours) * 3600;
    std::tm out{};
    gmtime_r(&s, &out);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", out.tm_year + 1900, out.tm_mon + 1, out.tm_mday,
                  out.tm_hour, out.tm_min, out.tm_sec);
    return text;
}

// Local times lie within 14 hours of UTC either way: a window in local time is first narrowed
// on the UTC index, then exactly on the local start.
constexpr int kWidestOffsetHours = 15;

// The columns the figures count, in the order CycleFacts reads them; the last is the cycle's id
// (layout 2) or the row number (layout 1, whose id is the digest of the row).
const char kFactsV2[] =
    "SELECT local_start, utc_start, model, buyer, verdict, mode, labels, serial_text, step, message, station,"
    " cycle_id FROM cycles";
const char kFactsV1[] =
    "SELECT local_start, utc_start, model, buyer, verdict, mode, labels, serial_text, step, message, station,"
    " id FROM cycles";
// (The station's name is not counted but is read for the digest of a layout-1 row, as the
// look-up by serial number reads it, so that both give one row the same id.)
// The query's conditions, only those it sets (a report of the whole record compares nothing a row).
std::string where_of(const Query& q) {
    std::string w;
    auto add = [&](const char* term) { w += (w.empty() ? " WHERE " : " AND ") + std::string(term); };
    if (!q.since.empty()) add("utc_start >= ?1 AND local_start >= ?3");
    if (!q.until.empty()) add("utc_start < ?2 AND local_start < ?4");
    if (!q.model.empty() || !q.buyer.empty()) add("(model = ?5 OR buyer = ?6)");
    return w + " ORDER BY utc_start";
}

const char kDetailV2[] =
    "SELECT local_start, utc_start, station, program, release, mode, model, buyer, labels, serial_text,"
    " verdict, step, message, cycle_s, cycle_id FROM cycles";
const char kDetailV1[] =
    "SELECT local_start, utc_start, station, program, release, mode, model, buyer, labels, serial_text,"
    " verdict, step, message, cycle_s, id FROM cycles";
// A serial number's cycles: those that wrote it and those that read it as their first label.
const char kBySerial[] =
    " WHERE serial_text = ?1 OR labels = ?1 OR (labels >= ?1 || char(10) AND labels < ?1 || char(11))"
    " ORDER BY utc_start";

}  // namespace

std::string facts_query(int layout, const Query& q) {
    return std::string(layout >= 2 ? kFactsV2 : kFactsV1) + where_of(q);
}

std::string serial_query(int layout) { return std::string(layout >= 2 ? kDetailV2 : kDetailV1) + kBySerial; }

namespace {

class SqliteCursor final : public Cursor {
public:
    SqliteCursor(sqlite3* db, int layout, const Query& q)
        : layout_(layout), ids_(q.ids), st_(db, facts_query(layout, q).c_str()),
          db_(db) {
        if (!q.since.empty()) {
            st_.text(1, shifted(q.since, -kWidestOffsetHours));
            st_.text(3, q.since);
        }
        if (!q.until.empty()) {
            st_.text(2, shifted(q.until, kWidestOffsetHours));
            st_.text(4, q.until);
        }
        if (!q.model.empty() || !q.buyer.empty()) {
            st_.text(5, q.model);
            st_.text(6, q.buyer);
        }
        if (!st_.ok()) error_ = sqlite3_errmsg(db);
    }
    bool next(CycleFacts& c) override {
        if (!error_.empty()) return false;
        const int r = st_.step();
        if (r != SQLITE_ROW) {
            if (r != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
            return false;
        }
        c.local_start = st_.view(0);
        c.utc_start = st_.view(1);
        c.model = st_.view(2);
        c.buyer = st_.view(3);
        c.verdict = st_.view(4);
        const bool ok = c.verdict == "OK", ng = c.verdict == "NG";
        // Only what the figures count for this verdict, unless the id's digest needs it all.
        const bool all = ids_ && layout_ < 2;
        std::string_view labels;
        c.mode = ok || all ? st_.view(5) : std::string_view();
        labels = ok || ng || all ? st_.view(6) : std::string_view();
        c.label = labels.substr(0, labels.find('\n'));
        c.serial = ok || all ? st_.view(7) : std::string_view();
        const bool failed = ng || c.verdict == "refused";
        c.step = failed || all ? st_.view(8) : std::string_view();
        c.message = failed || all ? st_.view(9) : std::string_view();
        if (!ids_) {
        } else if (layout_ >= 2) {
            if (!id_from_hex(st_.view(11), c.id)) {
                error_ = "a cycle without a valid cycle id (started " + std::string(c.local_start) + ")";
                return false;
            }
        } else {
            id_from_content(st_.integer(11), {c.local_start, c.utc_start, st_.view(10), c.model, c.verdict, c.mode,
                                              labels, c.serial, c.step, c.message},
                            c.id);
        }
        return true;
    }
    std::string error() const override { return error_; }

private:
    int layout_;
    bool ids_;
    Statement st_;
    sqlite3* db_;
    std::string error_;
};

class SqliteSource final : public Source {
public:
    SqliteSource(std::string path, std::unique_ptr<Db> db, int layout, std::string notice)
        : path_(std::move(path)), db_(std::move(db)), layout_(layout), notice_(std::move(notice)) {}
    const std::string& name() const override { return path_; }
    std::unique_ptr<Cursor> cycles(const Query& q) override {
        return std::make_unique<SqliteCursor>(db_->get(), layout_, q);
    }
    bool serial(const std::string& serial, std::vector<CycleDetail>& out, std::string& error) override {
        Statement st(db_->get(), serial_query(layout_).c_str());
        st.text(1, serial);
        int r;
        while ((r = st.step()) == SQLITE_ROW) {
            CycleDetail d;
            std::string* texts[] = {&d.local_start, &d.utc_start, &d.station, &d.program, &d.release, &d.mode,
                                    &d.model, &d.buyer, &d.labels, &d.serial, &d.verdict, &d.step, &d.message};
            int i = 0;
            for (std::string* t : texts) *t = st.text(i++);
            d.cycle_s = st.real(i++);
            if (layout_ >= 2) {
                id_from_hex(st.view(i), d.id);
            } else {
                id_from_content(st.integer(i), {d.local_start, d.utc_start, d.station, d.model, d.verdict, d.mode,
                                                d.labels, d.serial, d.step, d.message},
                                d.id);
            }
            d.source = path_;
            out.push_back(std::move(d));
        }
        if (r != SQLITE_DONE) {
            error = path_ + ": " + db_->error();
            return false;
        }
        return true;
    }
    long long size_hint() override {
        Statement st(db_->get(), "SELECT max(id) FROM cycles");
        return st.step() == SQLITE_ROW ? st.integer(0) : 0;
    }
    bool models(std::vector<std::pair<std::string, std::string>>& out, std::string& error) override {
        Statement st(db_->get(), "SELECT DISTINCT model, buyer FROM cycles ORDER BY model, buyer");
        int r;
        while ((r = st.step()) == SQLITE_ROW) out.emplace_back(st.text(0), st.text(1));
        if (r != SQLITE_DONE) {
            error = path_ + ": " + db_->error();
            return false;
        }
        return true;
    }
    std::string notice() const override { return notice_; }

private:
    std::string path_;
    std::unique_ptr<Db> db_;
    int layout_;
    std::string notice_;
};

// The row layout of a station's record (1 or 2), or 0 with the reason in error.
int layout_of(Db& db, std::string& error) {
    Statement v(db.get(), "PRAGMA user_version");
    if (v.step() != SQLITE_ROW) {
        error = db.error();
        return 0;
    }
    const int version = static_cast<int>(v.integer(0));
    if (version < 1 || version > kNewestLayout) {
        error = version > kNewestLayout ? "kept by a newer station (row layout " + std::to_string(version) + ")"
                                        : "not a station record (row layout " + std::to_string(version) + ")";
        return 0;
    }
    Statement t(db.get(), version >= 2 ? "SELECT cycle_id, local_start, verdict FROM cycles LIMIT 0"
                                       : "SELECT local_start, verdict FROM cycles LIMIT 0");
    if (!t.ok()) {
        error = "not a station record (" + db.error() + ")";
        return 0;
    }
    return version;
}

// Opens path with the URI parameters; the layout, or 0 with the reason (and db's error code).
int try_open(const std::string& path, const char* params, int flags, std::unique_ptr<Db>& db, std::string& error) {
    db = std::make_unique<Db>();
    // One thread uses the connection: no mutex around each column read.
    if (sqlite3_open_v2(uri_of(path, params).c_str(), &db->handle(), flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = db->error();
        return 0;
    }
    // A station commits in milliseconds: a reader waits that long, not the line.
    sqlite3_busy_timeout(db->get(), 2000);
    return layout_of(*db, error);
}

bool cannot_open_here(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_IOERR ||
           primary == SQLITE_PERM;
}

}  // namespace

std::vector<std::string> report_indexes(int layout) {
    const std::string id = layout >= 2 ? ", cycle_id" : "";
    return {
        "CREATE INDEX IF NOT EXISTS cycles_report ON cycles (utc_start, local_start, model, buyer, verdict, mode,"
        " serial_text, labels, step, message, station" + id + ")",
        "CREATE INDEX IF NOT EXISTS cycles_serial_text ON cycles (serial_text)",
        "CREATE INDEX IF NOT EXISTS cycles_labels ON cycles (labels)",
        "CREATE INDEX IF NOT EXISTS cycles_model ON cycles (model, buyer)",
    };
}

namespace {

// Opens the record at path as the report reads it; the layout, or 0 with the reason in error.
int open_record(const std::string& path, std::unique_ptr<Db>& db, std::string& notice, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return 0;
    }
    std::string why;
    // A reader that may write the file and its folder reads with an ordinary connection: it
    // takes part in the locking as the station does, adds the missing indexes, and as the last
    // one out removes the -wal and -shm files (a read-only connection cannot, and leaves them).
    const bool writable = ::access(path.c_str(), W_OK) == 0 && ::access(folder_of(path).c_str(), W_OK) == 0;
    const bool station_open = ::access((path + "-wal").c_str(), F_OK) == 0;
    int layout = 0;
    if (writable) {
        layout = try_open(path, "mode=rw", SQLITE_OPEN_READWRITE, db, why);
        if (layout > 0) {
            // Indexes only where no station has the file open (no -wal beside it before this
            // reader came): building one holds the write lock for seconds on a large record, and
            // a running station's cycles must not wait for a report. Its own store makes them.
            if (!station_open) {
                sqlite3_busy_timeout(db->get(), 200);
                for (const std::string& ddl : report_indexes(layout))
                    if (!db->exec(ddl)) break;  // busy or full: the report reads without them
                sqlite3_busy_timeout(db->get(), 2000);
            }
            db->exec("PRAGMA query_only = ON");
        }
    }
    if (layout == 0 && (!writable || cannot_open_here(db ? db->code() : SQLITE_CANTOPEN))) {
        layout = try_open(path, "mode=ro", SQLITE_OPEN_READONLY, db, why);
        if (layout == 0 && cannot_open_here(db ? db->code() : SQLITE_CANTOPEN)) {
            // Read-only media: SQLite cannot make the shared-memory file there, so the file is
            // read as it lies, without locks (nothing can write it meanwhile).
            layout = try_open(path, "immutable=1", SQLITE_OPEN_READONLY, db, why);
            if (layout > 0 && file_has_bytes(path + "-wal"))
                notice = path + "-wal: cannot be read here (read-only); the cycles kept there since the last "
                                "checkpoint are not counted";
        }
    }
    if (layout == 0) error = path + ": " + why;
    return layout;
}

}  // namespace

std::unique_ptr<Source> open_sqlite_source(const std::string& path, std::string& error) {
    std::unique_ptr<Db> db;
    std::string notice;
    const int layout = open_record(path, db, notice, error);
    if (layout == 0) return nullptr;
    return std::make_unique<SqliteSource>(path, std::move(db), layout, notice);
}

bool export_sqlite(const std::string& path, const std::string& to, long long& cycles, std::string& error) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        error = to + ": exists already (the copy goes to a new file)";
        return false;
    }
    std::unique_ptr<Db> src;
    std::string notice;
    if (open_record(path, src, notice, error) == 0) return false;
    if (!notice.empty()) {
        // A copy that lacks cycles the station kept is not the consistent copy it claims to be.
        error = notice;
        return false;
    }
    // Into a file of its own beside the copy's name, which it takes only when complete.
    const std::string part = to + ".part-" + std::to_string(::getpid());
    ::unlink(part.c_str());
    bool done = false;
    {
        Db dst;
        if (sqlite3_open_v2(part.c_str(), &dst.handle(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            error = to + ": " + dst.error();
        } else if (sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src->get(), "main"); !b) {
            error = to + ": " + dst.error();
        } else {
            // All pages in one step: one read transaction, so the copy is the record at one moment.
            int r;
            for (int tries = 0; (r = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || r == SQLITE_LOCKED; ++tries) {
                if (tries == 100) break;
                sqlite3_sleep(20);
            }
            sqlite3_backup_finish(b);
            if (r != SQLITE_DONE) {
                error = to + ": " + (dst.code() != SQLITE_OK ? dst.error() : src->error());
            } else if (!dst.exec("PRAGMA journal_mode = DELETE")) {
                error = to + ": " + dst.error();
            } else {
                Statement n(dst.get(), "SELECT count(*) FROM cycles");
                if (n.step() == SQLITE_ROW) {
                    cycles = n.integer(0);
                    done = true;
                } else {
                    error = to + ": " + dst.error();
                }
            }
        }
    }
    // The copy takes its name only if nothing has it (link fails where a file has come meanwhile);
    // a file system without links (a FAT stick) gets a rename after one more look.
    if (done && ::link(part.c_str(), to.c_str()) != 0) {
        const int why_not = errno;
        struct stat now {};
        if ((why_not == EPERM || why_not == ENOTSUP || why_not == EOPNOTSUPP) && ::lstat(to.c_str(), &now) != 0 &&
            ::rename(part.c_str(), to.c_str()) == 0) {
        } else {
            error = to + ": " + std::strerror(why_not);
            done = false;
        }
    }
    ::unlink(part.c_str());
    ::unlink((part + "-journal").c_str());
    return done;
}

}  // namespace station_report
