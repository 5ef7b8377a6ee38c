#include "platform/postgres/cycle_server.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <set>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The columns the server's table has of its own; a station's column of the same name is not
// carried (the station's rowid is a place in its own file only).
const std::set<std::string> kServerColumns = {"id", "received_at"};

// A station's column name as a server identifier: lower-case letters, digits and underscores,
// as every column the station makes; anything else is refused rather than quoted into SQL.
bool plain_name(const std::string& n) {
    if (n.empty() || n.size() > 63 || (n[0] >= '0' && n[0] <= '9')) return false;
    for (char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string server_type(const std::string& affinity) {
    if (affinity == "INTEGER") return "BIGINT";
    if (affinity == "REAL") return "DOUBLE PRECISION";
    return "TEXT";
}

// The report's questions: a time span, a model's or a station's cycles, one serial number.
struct Index {
    const char* name;
    std::vector<std::string> columns;
};
const Index kIndexes[] = {
    {"cycles_utc_start", {"utc_start"}},
    {"cycles_local_start", {"local_start"}},
    {"cycles_model", {"model", "local_start"}},
    {"cycles_station", {"station", "local_start"}},
    {"cycles_serial", {"serial_text"}},
};

// Each upgrade of the schema from the version before it.
const std::vector<std::vector<const char*>> kUpgrades = {
    // 1: the cycles, and what each record has shipped.
    {"CREATE TABLE factory.cycles ("
     " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
     " cycle_id TEXT NOT NULL UNIQUE,"
     " received_at TIMESTAMPTZ NOT NULL DEFAULT now())",
     "CREATE TABLE factory.shipped ("
     " source TEXT PRIMARY KEY,"
     " last_id BIGINT NOT NULL,"
     " last_cycle_id TEXT NOT NULL,"
     " shipped_at TIMESTAMPTZ NOT NULL DEFAULT now())"},
};

}  // namespace

struct CycleServer::Conn {
    PGconn* pg = nullptr;
    int timeout_ms = 10000;
    ~Conn() {
        if (pg) PQfinish(pg);
    }
    std::string error() const {
        std::string e = pg ? PQerrorMessage(pg) : "out of memory";
        while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
        return e;
    }
    // Waits for the socket (events) until the deadline; false on time-out or a broken socket.
    bool wait(short events, Clock::time_point deadline, std::string& err) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                err = "no answer from the server within " + std::to_string(timeout_ms / 1000) + " s";
                return false;
            }
            pollfd p{PQsocket(pg), events, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left));
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) {
                err = "waiting for the server failed";
                return false;
            }
        }
    }
    // Sends one statement with its parameters and reads its whole answer within the time-out.
    // The result (or nullptr) is the caller's to clear; false with the reason.
    bool exchange(const std::string& sql, const std::vector<const char*>& values, PGresult*& result, std::string& err) {
        result = nullptr;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        if (!PQsendQueryParams(pg, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0)) {
            err = error();
            return false;
        }
        int f;
        while ((f = PQflush(pg)) == 1) {
            if (!wait(POLLIN | POLLOUT, deadline, err)) return false;
            if (!PQconsumeInput(pg)) {
                err = error();
                return false;
            }
        }
        if (f < 0) {
            err = error();
            return false;
        }
        bool ok = true;
        for (;;) {
            while (PQisBusy(pg)) {
                if (!wait(POLLIN, deadline, err)) {
                    if (result) PQclear(result);
                    result = nullptr;
                    return false;
                }
                if (!PQconsumeInput(pg)) {
                    err = error();
                    if (result) PQclear(result);
                    result = nullptr;
                    return false;
                }
            }
            PGresult* r = PQgetResult(pg);
            if (!r) break;
            const ExecStatusType s = PQresultStatus(r);
            if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
                if (ok) {
                    err = PQresultErrorMessage(r);
                    while (!err.empty() && err.back() == '\n') err.pop_back();
                }
                ok = false;
            }
            if (result) PQclear(result);
            result = r;
        }
        if (!ok && result) {
            PQclear(result);
            result = nullptr;
        }
        return ok;
    }
    bool run(const std::string& sql, std::string& err, const std::vector<const char*>& values = {}) {
        PGresult* r = nullptr;
        const bool ok = exchange(sql, values, r, err);
        if (r) PQclear(r);
        return ok;
    }
    void rollback() {
        std::string ignored;
        const PGTransactionStatusType t = PQtransactionStatus(pg);
        if (t == PQTRANS_INTRANS || t == PQTRANS_INERROR) run("ROLLBACK", ignored);
    }
};

bool check_conninfo(const std::string& conninfo, std::string& error) {
    char* why = nullptr;
    PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &why);
    if (!opts) {
        error = why ? why : "out of memory";
        while (!error.empty() && error.back() == '\n') error.pop_back();
        PQfreemem(why);
        return false;
    }
    bool ok = true;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (std::string(o->keyword) == "password" && o->val && *o->val) ok = false;
    PQconninfoFree(opts);
    if (!ok) error = "the connection string holds a password; give it in a file of mode 0600 (--password-file) or libpq's password file";
    return ok;
}

CycleServer::~CycleServer() = default;

std::unique_ptr<CycleServer> CycleServer::connect(const std::string& conninfo, const std::string& password,
                                                  int timeout_s, std::string& error) {
    std::unique_ptr<CycleServer> s(new CycleServer);
    s->c_ = std::make_unique<Conn>();
    s->c_->timeout_ms = timeout_s * 1000;
    const std::string timeout = std::to_string(timeout_s);
    // The defaults first, then the caller's string (which may set them otherwise), then the
    // password from its file.
    std::vector<const char*> keys = {"connect_timeout", "application_name", "dbname"};
    std::vector<const char*> values = {timeout.c_str(), "station-sync", conninfo.c_str()};
    if (!password.empty()) {
        keys.push_back("password");
        values.push_back(password.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    Conn& c = *s->c_;
    c.pg = PQconnectStartParams(keys.data(), values.data(), 1);
    if (!c.pg || PQstatus(c.pg) == CONNECTION_BAD) {
        error = c.error();
        return nullptr;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(c.timeout_ms);
    for (;;) {
        const PostgresPollingStatusType p = PQconnectPoll(c.pg);
        if (p == PGRES_POLLING_OK) break;
        if (p == PGRES_POLLING_FAILED) {
            error = c.error();
            return nullptr;
        }
        if (!c.wait(p == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline, error)) return nullptr;
    }
    if (PQsetnonblocking(c.pg, 1) != 0) {
        error = c.error();
        return nullptr;
    }
    return s;
}

bool CycleServer::prepare(const std::vector<FeedColumn>& columns, std::string& error) {
    for (const FeedColumn& col : columns)
        if (!plain_name(col.name)) {
            error = "the record has a column named \"" + col.name + "\", which the server's table cannot carry";
            return false;
        }
    Conn& c = *c_;
    auto fail = [&](const std::string& e) {
        error = e;
        c.rollback();
        return false;
    };
    if (!c.run("BEGIN", error)) return false;
    // One station's sync at a time makes or changes the schema; the others wait and find it made.
    if (!c.run("SELECT pg_advisory_xact_lock(hashtext('factory.schema'))", error) ||
        !c.run("CREATE SCHEMA IF NOT EXISTS factory", error) ||
        !c.run("CREATE TABLE IF NOT EXISTS factory.schema_version (version INTEGER NOT NULL)", error))
        return fail(error);
    PGresult* r = nullptr;
    if (!c.exchange("SELECT max(version) FROM factory.schema_version", {}, r, error)) return fail(error);
    int version = PQgetisnull(r, 0, 0) ? 0 : std::stoi(PQgetvalue(r, 0, 0));
    PQclear(r);
    if (version > kServerSchemaVersion)
        return fail("the server's schema is of version " + std::to_string(version) + ", newer than this program's (" +
                    std::to_string(kServerSchemaVersion) + ")");
    const bool fresh = version == 0;
    for (; version < kServerSchemaVersion; ++version)
        for (const char* sql : kUpgrades[version])
            if (!c.run(sql, error)) return fail(error);
    const std::string v = std::to_string(kServerSchemaVersion);
    if (!c.run(fresh ? "INSERT INTO factory.schema_version (version) VALUES ($1)" : "UPDATE factory.schema_version SET version = $1",
               error, {v.c_str()}))
        return fail(error);
    if (!c.exchange("SELECT column_name FROM information_schema.columns WHERE table_schema = $1 AND table_name = $2", {"factory", "cycles"}, r,
                    error))
        return fail(error);
    std::set<std::string> have;
    for (int i = 0; i < PQntuples(r); ++i) have.insert(PQgetvalue(r, i, 0));
    PQclear(r);
    for (const FeedColumn& col : columns) {
        if (have.count(col.name) || kServerColumns.count(col.name)) continue;
        // Added columns take no NOT NULL: a record of an older layout has no value for them.
        if (!c.run("ALTER TABLE factory.cycles ADD COLUMN IF NOT EXISTS " + col.name + " " + server_type(col.type), error))
            return fail(error);
        have.insert(col.name);
    }
    for (const Index& ix : kIndexes) {
        std::string cols;
        bool all = true;
        for (const std::string& name : ix.columns) {
            all = all && have.count(name);
            cols += (cols.empty() ? "" : ", ") + name;
        }
        if (all && !c.run(std::string("CREATE INDEX IF NOT EXISTS ") + ix.name + " ON factory.cycles (" + cols + ")", error))
            return fail(error);
    }
    if (!c.run("COMMIT", error)) return fail(error);
    columns_.clear();
    insert_head_ = "INSERT INTO factory.cycles (";
    bool first = true;
    for (const FeedColumn& col : columns) {
        columns_.push_back(col);
        insert_head_ += (first ? "" : ", ") + col.name;
        first = false;
    }
    insert_head_ += ") VALUES ";
    // A cycle already on the server takes the record's later facts (the station completes a
    // row after its first commit), but never an older state of it (a copy taken before).
    std::string set, mine, theirs;
    bool has_end = false;
    for (const FeedColumn& col : columns_) {
        if (col.name == "cycle_id") continue;
        has_end = has_end || col.name == "utc_end";
        set += (set.empty() ? "" : ", ") + col.name + " = EXCLUDED." + col.name;
        mine += (mine.empty() ? "" : ", ") + ("factory.cycles." + col.name);
        theirs += (theirs.empty() ? "" : ", ") + ("EXCLUDED." + col.name);
    }
    upsert_tail_ = set.empty() ? std::string(" ON CONFLICT (cycle_id) DO NOTHING")
                               : " ON CONFLICT (cycle_id) DO UPDATE SET " + set + " WHERE ROW(" + mine +
                                     ") IS DISTINCT FROM ROW(" + theirs + ")" +
                                     (has_end ? " AND EXCLUDED.utc_end >= factory.cycles.utc_end" : "");
    upsert_tail_ += " RETURNING (xmax = 0)";
    return true;
}

bool CycleServer::position(const std::string& source, ShippedPosition& p, std::string& error) {
    PGresult* r = nullptr;
    if (!c_->exchange("SELECT last_id, last_cycle_id FROM factory.shipped WHERE source = $1", {source.c_str()}, r, error))
        return false;
    p = {};
    if (PQntuples(r) == 1) {
        p.last_id = std::stoll(PQgetvalue(r, 0, 0));
        p.last_cycle_id = PQgetvalue(r, 0, 1);
    }
    PQclear(r);
    return true;
}

bool CycleServer::forget(const std::string& source, std::string& error) {
    return c_->run("DELETE FROM factory.shipped WHERE source = $1", error, {source.c_str()});
}

bool CycleServer::ship(const std::string& source, const std::vector<FeedRow>& rows, int& inserted, std::string& error) {
    inserted = 0;
    if (rows.empty()) return true;
    // The statement's text is made of the checked column names and parameter numbers only.
    std::string sql = insert_head_;
    std::vector<const char*> values;
    values.reserve(rows.size() * columns_.size());
    int n = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        sql += i ? ",(" : "(";
        for (size_t k = 0; k < columns_.size(); ++k) {
            sql += (k ? ",$" : "$") + std::to_string(++n);
            const auto& v = rows[i].values[k];
            values.push_back(v ? v->c_str() : nullptr);
        }
        sql += ')';
    }
    sql += upsert_tail_;
    Conn& c = *c_;
    if (!c.run("BEGIN", error)) return false;
    PGresult* r = nullptr;
    if (!c.exchange(sql, values, r, error)) {
        c.rollback();
        return false;
    }
    for (int i = 0; i < PQntuples(r); ++i)
        if (std::string(PQgetvalue(r, i, 0)) == "t") ++inserted;
    PQclear(r);
    int64_t last_id = 0;
    std::string last_cycle;
    for (const FeedRow& row : rows)
        if (row.id > last_id) {
            last_id = row.id;
            last_cycle = row.cycle_id;
        }
    const std::string last = std::to_string(last_id);
    // The position only moves on: rows of the tail offered again, or a second sync of the
    // same record behind this one, leave it where it is.
    if (!c.run("INSERT INTO factory.shipped (source, last_id, last_cycle_id) VALUES ($1, $2, $3)"
               " ON CONFLICT (source) DO UPDATE SET last_id = EXCLUDED.last_id,"
               " last_cycle_id = EXCLUDED.last_cycle_id, shipped_at = now()"
               " WHERE factory.shipped.last_id < EXCLUDED.last_id",
               error, {source.c_str(), last.c_str(), last_cycle.c_str()}) ||
        !c.run("COMMIT", error)) {
        c.rollback();
        return false;
    }
    return true;
}

}  // namespace platform
