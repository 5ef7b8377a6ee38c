#include "platform/postgres/cycle_server.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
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
    // 2: the report's summaries (kSummaryTables below), made once the station's columns are there.
    {},
};

// The report's summaries of factory.cycles, so that the report of the whole table reads a few
// thousand rows and not every cycle: per model and hour the cycles of each verdict and the
// monitors first tested then (and how many passed that first test); per monitor (model and
// first label) its first test, by UTC start and then arrival; per model its first cycle's
// buyer; per failure step and message its count; per model and serial number its good writes.
// Triggers on the table keep them in the transaction that changes its rows (whoever writes
// them: station-sync's upsert, or the factory's IT pruning old cycles), one transaction at a
// time, so that two stations' monitors never race each other; a row updated (the station
// completes it after its first commit) takes back what its old state counted.
const char* const kSummaryTables[] = {
    "CREATE TABLE factory.hour_counts (model TEXT NOT NULL, hour TEXT NOT NULL, ok BIGINT NOT NULL DEFAULT 0,"
    " ng BIGINT NOT NULL DEFAULT 0, refused BIGINT NOT NULL DEFAULT 0, cancelled BIGINT NOT NULL DEFAULT 0,"
    " monitors BIGINT NOT NULL DEFAULT 0, first_pass BIGINT NOT NULL DEFAULT 0, PRIMARY KEY (model, hour))",
    "CREATE TABLE factory.monitor_first (model TEXT NOT NULL, label TEXT NOT NULL, utc_start TEXT, id BIGINT NOT NULL,"
    " hour TEXT NOT NULL, verdict TEXT NOT NULL, PRIMARY KEY (model, label))",
    "CREATE INDEX monitor_first_id ON factory.monitor_first (id)",
    "CREATE TABLE factory.model_first (model TEXT PRIMARY KEY, buyer TEXT NOT NULL, utc_start TEXT, id BIGINT NOT NULL)",
    "CREATE INDEX model_first_id ON factory.model_first (id)",
    "CREATE TABLE factory.reason_counts (step TEXT NOT NULL, message TEXT NOT NULL, count BIGINT NOT NULL,"
    " PRIMARY KEY (step, message))",
    "CREATE TABLE factory.serial_writes (model TEXT NOT NULL, serial_text TEXT NOT NULL, writes BIGINT NOT NULL,"
    " PRIMARY KEY (model, serial_text))",
    // The report asks only for the serial numbers written more than once.
    "CREATE INDEX serial_writes_again ON factory.serial_writes (model, serial_text) WHERE writes > 1",
};

// A set of cycles (@R) counted into the summaries with sign @S (1 or -1): the verdicts, the
// monitors without a label (each a monitor of its own), the failures, the good writes.
const char* const kCountInto[] = {
    "INSERT INTO factory.hour_counts AS h (model, hour, ok, ng, refused, cancelled, monitors, first_pass)"
    " SELECT coalesce(model, ''), coalesce(substr(local_start, 1, 13), ''),"
    " @S * count(*) FILTER (WHERE verdict = 'OK'), @S * count(*) FILTER (WHERE verdict = 'NG'),"
    " @S * count(*) FILTER (WHERE verdict = 'refused'),"
    " @S * count(*) FILTER (WHERE verdict IS NULL OR verdict NOT IN ('OK', 'NG', 'refused')),"
    " @S * count(*) FILTER (WHERE verdict IN ('OK', 'NG') AND split_part(coalesce(labels, ''), E'\\n', 1) = ''),"
    " @S * count(*) FILTER (WHERE verdict = 'OK' AND split_part(coalesce(labels, ''), E'\\n', 1) = '')"
    " FROM @R GROUP BY 1, 2 ORDER BY 1, 2"
    " ON CONFLICT (model, hour) DO UPDATE SET ok = h.ok + EXCLUDED.ok, ng = h.ng + EXCLUDED.ng,"
    " refused = h.refused + EXCLUDED.refused, cancelled = h.cancelled + EXCLUDED.cancelled,"
    " monitors = h.monitors + EXCLUDED.monitors, first_pass = h.first_pass + EXCLUDED.first_pass",
    "INSERT INTO factory.reason_counts AS x (step, message, count)"
    " SELECT coalesce(step, ''), coalesce(message, ''), @S * count(*) FROM @R WHERE verdict IN ('NG', 'refused')"
    " GROUP BY 1, 2 ORDER BY 1, 2 ON CONFLICT (step, message) DO UPDATE SET count = x.count + EXCLUDED.count",
    "INSERT INTO factory.serial_writes AS w (model, serial_text, writes)"
    " SELECT coalesce(model, ''), serial_text, @S * count(*) FROM @R"
    " WHERE verdict = 'OK' AND mode = 'write' AND serial_text <> '' GROUP BY 1, 2 ORDER BY 1, 2"
    " ON CONFLICT (model, serial_text) DO UPDATE SET writes = w.writes + EXCLUDED.writes",
};

// New cycles (@R) against the first tests and first cycles known: an earlier one takes the
// place, and the monitor's count moves from the hour of the test it replaces to its own.
const char* const kFirstsOf[] = {
    "WITH cand AS (SELECT DISTINCT ON (model, label) model, label, utc_start, id, hour, verdict FROM"
    " (SELECT coalesce(model, '') AS model, split_part(coalesce(labels, ''), E'\\n', 1) AS label, utc_start, id,"
    " coalesce(substr(local_start, 1, 13), '') AS hour, verdict FROM @R WHERE verdict IN ('OK', 'NG')) t"
    " WHERE label <> '' ORDER BY model, label, utc_start, id),"
    " cur AS (SELECT m.* FROM factory.monitor_first m JOIN cand c ON m.model = c.model AND m.label = c.label),"
    " win AS (SELECT c.* FROM cand c LEFT JOIN cur m ON m.model = c.model AND m.label = c.label"
    " WHERE m.model IS NULL OR ROW(c.utc_start, c.id) < ROW(m.utc_start, m.id)),"
    " lost AS (SELECT m.* FROM cur m JOIN win c ON m.model = c.model AND m.label = c.label),"
    " put AS (INSERT INTO factory.monitor_first AS f (model, label, utc_start, id, hour, verdict)"
    " SELECT model, label, utc_start, id, hour, verdict FROM win ORDER BY model, label"
    " ON CONFLICT (model, label) DO UPDATE SET utc_start = EXCLUDED.utc_start, id = EXCLUDED.id, hour = EXCLUDED.hour,"
    " verdict = EXCLUDED.verdict),"
    " d AS (SELECT model, hour, sum(n) AS n, sum(p) AS p FROM (SELECT model, hour, 1 AS n, (verdict = 'OK')::int AS p FROM win"
    " UNION ALL SELECT model, hour, -1, -(verdict = 'OK')::int FROM lost) x GROUP BY 1, 2)"
    " INSERT INTO factory.hour_counts AS h (model, hour, monitors, first_pass) SELECT model, hour, n, p FROM d ORDER BY 1, 2"
    " ON CONFLICT (model, hour) DO UPDATE SET monitors = h.monitors + EXCLUDED.monitors,"
    " first_pass = h.first_pass + EXCLUDED.first_pass",
    "INSERT INTO factory.model_first AS f (model, buyer, utc_start, id)"
    " SELECT DISTINCT ON (coalesce(model, '')) coalesce(model, ''), coalesce(buyer, ''), utc_start, id FROM @R"
    " ORDER BY coalesce(model, ''), utc_start, id"
    " ON CONFLICT (model) DO UPDATE SET buyer = EXCLUDED.buyer, utc_start = EXCLUDED.utc_start, id = EXCLUDED.id"
    " WHERE ROW(EXCLUDED.utc_start, EXCLUDED.id) < ROW(f.utc_start, f.id)",
};

// Changed or removed cycles (old_rows, new_rows after the change): a first test or first cycle
// whose row left or changed what it decides is found again in the table (by the monitor's
// index; a model's first cycle, rarely lost, by a scan of the model's cycles).
const char kRefind[] =
    " FOR k IN SELECT f.model, f.label, f.hour, f.verdict FROM factory.monitor_first f JOIN old_rows o ON o.id = f.id"
    " LEFT JOIN @N n ON n.id = o.id WHERE n.id IS NULL OR coalesce(n.model, '') <> f.model"
    " OR split_part(coalesce(n.labels, ''), E'\\n', 1) <> f.label OR n.utc_start IS DISTINCT FROM f.utc_start"
    " OR n.verdict IS DISTINCT FROM f.verdict OR coalesce(substr(n.local_start, 1, 13), '') <> f.hour LOOP"
    "  UPDATE factory.hour_counts SET monitors = monitors - 1, first_pass = first_pass - (k.verdict = 'OK')::int"
    "   WHERE model = k.model AND hour = k.hour;"
    "  DELETE FROM factory.monitor_first WHERE model = k.model AND label = k.label;"
    "  INSERT INTO factory.monitor_first (model, label, utc_start, id, hour, verdict)"
    "   SELECT k.model, k.label, utc_start, id, coalesce(substr(local_start, 1, 13), ''), verdict FROM factory.cycles"
    "   WHERE coalesce(model, '') = k.model AND split_part(coalesce(labels, ''), E'\\n', 1) = k.label"
    "   AND verdict IN ('OK', 'NG') ORDER BY utc_start, id LIMIT 1 RETURNING hour, verdict INTO at_hour, at_verdict;"
    "  IF FOUND THEN"
    "   INSERT INTO factory.hour_counts AS c (model, hour, monitors, first_pass) VALUES (k.model, at_hour, 1, (at_verdict = 'OK')::int)"
    "    ON CONFLICT (model, hour) DO UPDATE SET monitors = c.monitors + 1, first_pass = c.first_pass + EXCLUDED.first_pass;"
    "  END IF;"
    " END LOOP;"
    " FOR k IN SELECT f.model FROM factory.model_first f JOIN old_rows o ON o.id = f.id LEFT JOIN @N n ON n.id = o.id"
    " WHERE n.id IS NULL OR coalesce(n.model, '') <> f.model OR n.utc_start IS DISTINCT FROM f.utc_start LOOP"
    "  DELETE FROM factory.model_first WHERE model = k.model;"
    "  INSERT INTO factory.model_first (model, buyer, utc_start, id) SELECT k.model, coalesce(buyer, ''), utc_start, id"
    "   FROM factory.cycles WHERE coalesce(model, '') = k.model ORDER BY utc_start, id LIMIT 1;"
    " END LOOP;"
    " UPDATE factory.model_first f SET buyer = coalesce(n.buyer, '') FROM @N n WHERE n.id = f.id;";

std::string replaced(std::string text, const std::string& what, const std::string& by) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += by.size()) text.replace(at, what.size(), by);
    return text;
}

// The statements that count rows into the summaries (the new cycles of a statement, or every
// cycle when the summaries are made for a table that has rows).
std::vector<std::string> count_in(const std::string& rows) {
    std::vector<std::string> out;
    for (const char* sql : kCountInto) out.push_back(replaced(replaced(sql, "@R", rows), "@S", "1"));
    for (const char* sql : kFirstsOf) out.push_back(replaced(sql, "@R", rows));
    return out;
}

const char kSummaryLock[] = "PERFORM pg_advisory_xact_lock(hashtext('factory.summaries'));";

// The triggers' functions and the triggers themselves.
std::vector<std::string> summary_triggers() {
    std::string added = "CREATE FUNCTION factory.cycles_added() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN ";
    added += kSummaryLock;
    for (const std::string& sql : count_in("new_rows")) added += " " + sql + ";";
    added += " RETURN NULL; END $body$";
    auto changed = [](const std::string& name, bool now) {
        std::string f = "CREATE FUNCTION factory." + name +
                        "() RETURNS trigger LANGUAGE plpgsql AS $body$ DECLARE k record; at_hour text; at_verdict text; BEGIN ";
        f += kSummaryLock;
        for (const char* sql : kCountInto) f += " " + replaced(replaced(sql, "@R", "old_rows"), "@S", "-1") + ";";
        // Removed rows (no new_rows) only take back what they counted.
        const std::string after = now ? "new_rows" : "(SELECT * FROM factory.cycles LIMIT 0)";
        if (now)
            for (const char* sql : kCountInto) f += " " + replaced(replaced(sql, "@R", after), "@S", "1") + ";";
        f += replaced(kRefind, "@N", after);
        if (now)
            for (const char* sql : kFirstsOf) f += " " + replaced(sql, "@R", after) + ";";
        return f + " RETURN NULL; END $body$";
    };
    return {added,
            changed("cycles_changed", true),
            changed("cycles_removed", false),
            "CREATE FUNCTION factory.cycles_emptied() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
            "TRUNCATE factory.hour_counts, factory.monitor_first, factory.model_first, factory.reason_counts,"
            " factory.serial_writes; RETURN NULL; END $body$",
            "CREATE TRIGGER cycles_added AFTER INSERT ON factory.cycles REFERENCING NEW TABLE AS new_rows"
            " FOR EACH STATEMENT EXECUTE FUNCTION factory.cycles_added()",
            "CREATE TRIGGER cycles_changed AFTER UPDATE ON factory.cycles REFERENCING OLD TABLE AS old_rows"
            " NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION factory.cycles_changed()",
            "CREATE TRIGGER cycles_removed AFTER DELETE ON factory.cycles REFERENCING OLD TABLE AS old_rows"
            " FOR EACH STATEMENT EXECUTE FUNCTION factory.cycles_removed()",
            "CREATE TRIGGER cycles_emptied AFTER TRUNCATE ON factory.cycles FOR EACH STATEMENT"
            " EXECUTE FUNCTION factory.cycles_emptied()"};
}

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
    const int before = version;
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
    if (before < 2) {
        // The summaries need the station's columns: made after them, and filled from the rows
        // the table has already (none when it is new).
        for (const char* col : {"model", "labels", "verdict", "local_start", "utc_start", "buyer", "mode", "serial_text",
                                "step", "message"})
            if (!have.count(col)) return fail(std::string("the record has no column ") + col + ", which the report counts by");
        std::vector<std::string> make(std::begin(kSummaryTables), std::end(kSummaryTables));
        // A monitor's cycles, for finding its first test again when that cycle changes.
        make.push_back("CREATE INDEX IF NOT EXISTS cycles_monitor ON factory.cycles"
                       " (coalesce(model, ''), split_part(coalesce(labels, ''), E'\\n', 1))");
        for (const std::string& sql : summary_triggers()) make.push_back(sql);
        make.push_back("LOCK TABLE factory.cycles IN SHARE MODE");
        for (const std::string& sql : count_in("factory.cycles")) make.push_back(sql);
        // Counting a large table in takes longer than an answer is waited for otherwise.
        const int timeout_ms = c.timeout_ms;
        c.timeout_ms = std::max(timeout_ms, 3600 * 1000);
        for (const std::string& sql : make)
            if (!c.run(sql, error)) {
                c.timeout_ms = timeout_ms;
                return fail(error);
            }
        c.timeout_ms = timeout_ms;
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
