/*
 * Reads the cycles of a PostgreSQL server through libpq, either row by row or as figures the
 * server has already grouped. open_postgres_source connects, reads the schema version and hands
 * the connection to a PgSource, which closes it; cursors borrow it and keep a transaction open on
 * it for as long as they live. server_figures reads the kept summary tables when the schema has
 * them and the query has no filter, and otherwise groups the rows of factory.cycles. Both ways
 * fill the same maps, keyed by stored model and hour, and turn them into Figures at the end.
 */
#include "station-report/postgres/pg_source.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/postgres/cycle_server.h"

namespace station_report {

namespace {

// Rows a fetch brings at once: few round trips, and a bounded share of memory.
constexpr int kFetch = 20000;

// Owns one PGresult and clears it on destruction. Keep it in place or in a unique_ptr: a copy
// would clear the same result twice. A null result counts as failed, since PQresultStatus reports
// a fatal error for it.
struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* p) : r(p) {}
    ~Result() {
        if (r) PQclear(r);
    }
    bool ok() const {
        const ExecStatusType s = PQresultStatus(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    // libpq gives no result at all when memory runs out, hence the text for null. Its messages end
    // in a newline, which would break the one-line errors built from them.
    std::string error() const {
        std::string e = r ? PQresultErrorMessage(r) : "out of memory";
        while (!e.empty() && e.back() == '\n') e.pop_back();
        return e;
    }
    // The view points into the result's memory and is good only until the Result is destroyed. An
    // SQL NULL comes out as an empty text, because PQgetvalue gives "" and PQgetlength 0 for it.
    std::string_view view(int row, int col) const {
        return std::string_view(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
    }
};

// Takes exactly 32 hex digits of either case, two per byte: "0a" gives hi 0 and lo 10, so 10; "FF"
// gives 255. On false, id may already hold the bytes before the bad digit.
bool id_from_hex(std::string_view hex, std::array<uint8_t, 16>& id) {
    if (hex.size() != 32) return false;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    for (size_t i = 0; i < 16; ++i) {
        const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        id[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// The conditions a query sets, its values as parameters $1..$4; the first label line only.
const char kFacts[] =
    "SELECT local_start, utc_start, model, buyer, verdict, mode, split_part(labels, E'\\n', 1), serial_text, step,"
    " message, cycle_id FROM factory.cycles";

// Returns the WHERE clause, or an empty text without conditions, and appends its values.
// Placeholders are numbered by the size of values, so values must start empty and go to the server
// together with this text. since, model and buyer give "WHERE local_start >= $1 AND (model = $2 OR
// buyer = $3)". since is inclusive and until exclusive, so adjoining windows share no cycle.
std::string where_of(const Query& q, std::vector<std::string>& values) {
    std::string w;
    auto add = [&](const std::string& term) { w += (w.empty() ? " WHERE " : " AND ") + term; };
    if (!q.since.empty()) {
        values.push_back(q.since);
        add("local_start >= $" + std::to_string(values.size()));
    }
    if (!q.until.empty()) {
        values.push_back(q.until);
        add("local_start < $" + std::to_string(values.size()));
    }
    if (!q.model.empty() || !q.buyer.empty()) {
        values.push_back(q.model);
        values.push_back(q.buyer);
        add("(model = $" + std::to_string(values.size() - 1) + " OR buyer = $" + std::to_string(values.size()) + ")");
    }
    return w;
}

// The pointers in v borrow from values, which must live through the call. Types are left for the
// server to infer, and the final 0 asks for results as text, which the atoi and view calls here
// rely on. The caller owns the result and wraps it in a Result.
PGresult* exec(PGconn* c, const std::string& sql, const std::vector<std::string>& values) {
    std::vector<const char*> v;
    for (const std::string& s : values) v.push_back(s.c_str());
    return PQexecParams(c, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
}

// Reads cycles through a cursor on the server, so that a long table does not have to fit in
// memory. It opens a transaction of its own, so only one may live on a connection at a time: a
// second BEGIN would join the first transaction, and the first COMMIT would close both cursors.
class PgCursor final : public Cursor {
public:
    PgCursor(PGconn* c, const Query& q, int serial) : c_(c), ids_(q.ids) {
        name_ = "report_cycles_" + std::to_string(serial);
        std::vector<std::string> values;
        const std::string sql = "DECLARE " + name_ + " NO SCROLL CURSOR FOR " + std::string(kFacts) + where_of(q, values) +
                                " ORDER BY utc_start";
        // A cursor declared without HOLD exists only inside a transaction, so BEGIN has to come
        // first. The constructor does not throw for a server error; it keeps the text in error_,
        // which makes next return false at once.
        Result begin(PQexec(c_, "BEGIN READ ONLY"));
        if (!begin.ok()) {
            error_ = begin.error();
            return;
        }
        Result declared(exec(c_, sql, values));
        if (!declared.ok()) error_ = declared.error();
    }
    // Ending the transaction closes the cursor with it and frees the connection for other
    // statements. After a failed statement the server answers COMMIT by rolling back.
    ~PgCursor() override { Result end(PQexec(c_, "COMMIT")); }
    // Returns false at the end and on an error; error() tells them apart. The texts put into c are
    // views into the current batch, so a caller that keeps one past the following call must copy
    // it.
    bool next(CycleFacts& c) override {
        if (!error_.empty() || done_) return false;
        // True on the first call and after the last row of a batch. With 45000 cycles the fetches
        // bring 20000, 20000, 5000 and then 0 rows, and the empty one sets done_ so that later
        // calls ask the server nothing.
        if (!batch_ || row_ >= PQntuples(batch_->r)) {
            batch_ = std::make_unique<Result>(PQexec(c_, ("FETCH " + std::to_string(kFetch) + " FROM " + name_).c_str()));
            row_ = 0;
            if (!batch_->ok()) {
                error_ = batch_->error();
                return false;
            }
            if (PQntuples(batch_->r) == 0) {
                done_ = true;
                return false;
            }
        }
        const Result& b = *batch_;
        const int i = row_++;
        c.local_start = b.view(i, 0);
        c.utc_start = b.view(i, 1);
        c.model = b.view(i, 2);
        c.buyer = b.view(i, 3);
        c.verdict = b.view(i, 4);
        c.mode = b.view(i, 5);
        c.label = b.view(i, 6);
        c.serial = b.view(i, 7);
        c.step = b.view(i, 8);
        c.message = b.view(i, 9);
        // The id is decoded only for queries that want it. A malformed one stops the reading for
        // good, since error_ is now set.
        if (ids_ && !id_from_hex(b.view(i, 10), c.id)) {
            error_ = "a cycle without a valid cycle id (started " + std::string(c.local_start) + ")";
            return false;
        }
        return true;
    }
    std::string error() const override { return error_; }

private:
    // Borrowed from the PgSource, which must outlive the cursor: the destructor still sends COMMIT
    // on it.
    PGconn* c_;
    bool ids_;
    std::string name_, error_;
    std::unique_ptr<Result> batch_;
    int row_ = 0;
    bool done_ = false;
};

// Owns the connection from construction on and closes it in the destructor. connection() only
// lends it to server_figures, which must not finish it.
class PgSource final : public Source {
public:
    PGconn* connection() const { return c_; }
    PgSource(std::string url, PGconn* c, int version) : url_(std::move(url)), c_(c), version_(version) {}
    int version() const { return version_; }
    ~PgSource() override { PQfinish(c_); }
    const std::string& name() const override { return url_; }
    // The counter gives each cursor of this source its own name: report_cycles_1, report_cycles_2
    // and so on.
    std::unique_ptr<Cursor> cycles(const Query& q) override { return std::make_unique<PgCursor>(c_, q, ++cursors_); }
    // Finds a serial number both where it was written and where it stands as the first label line,
    // so cycles that read the label without writing are found too. Results are appended to out,
    // which lets a caller gather several sources in one list.
    bool serial(const std::string& serial, std::vector<CycleDetail>& out, std::string& error) override {
        Result r(exec(c_,
                      "SELECT local_start, utc_start, station, program, release, mode, model, buyer, labels, serial_text,"
                      " verdict, step, message, cycle_s, cycle_id FROM factory.cycles"
                      " WHERE serial_text = $1 OR split_part(labels, E'\\n', 1) = $1 ORDER BY utc_start",
                      {serial}));
        if (!r.ok()) {
            error = url_ + ": " + r.error();
            return false;
        }
        for (int i = 0; i < PQntuples(r.r); ++i) {
            CycleDetail d;
            // The order must match the first 13 columns of the SELECT, as k simply counts along.
            // After the loop k is 13, the cycle time, and then 14, the cycle id.
            std::string* texts[] = {&d.local_start, &d.utc_start, &d.station, &d.program, &d.release, &d.mode,
                                    &d.model, &d.buyer, &d.labels, &d.serial, &d.verdict, &d.step, &d.message};
            int k = 0;
            for (std::string* t : texts) *t = std::string(r.view(i, k++));
            d.cycle_s = std::atof(PQgetvalue(r.r, i, k++));
            id_from_hex(r.view(i, k), d.id);
            d.source = url_;
            out.push_back(std::move(d));
        }
        return true;
    }
    long long size_hint() override {
        // The planner's count: no scan of the table for a hint.
        Result r(PQexec(c_, "SELECT reltuples::bigint FROM pg_class WHERE oid = 'factory.cycles'::regclass"));
        // A failed query gives 0, as this is only a hint. The planner's count can be negative for
        // a table that was never analysed, hence the lower limit of 0.
        return r.ok() && PQntuples(r.r) == 1 ? std::max(0LL, std::atoll(PQgetvalue(r.r, 0, 0))) : 0;
    }
    bool models(std::vector<std::pair<std::string, std::string>>& out, std::string& error) override {
        Result r(PQexec(c_, "SELECT DISTINCT model, buyer FROM factory.cycles ORDER BY model, buyer"));
        if (!r.ok()) {
            error = url_ + ": " + r.error();
            return false;
        }
        for (int i = 0; i < PQntuples(r.r); ++i) out.emplace_back(PQgetvalue(r.r, i, 0), PQgetvalue(r.r, i, 1));
        return true;
    }

private:
    std::string url_;
    PGconn* c_;
    int version_ = 0;
    int cursors_ = 0;
};

// The serial numbers written twice, as (model, serial number, "start\x1fstation\x1e...").
void add_duplicates(Source& s, const Result& twice, Figures& f) {
    // GROUP BY promises no order of rows, so the map sorts them by stored model and serial number
    // and equal data gives an equal list.
    std::map<std::pair<std::string, std::string>, std::string> dups;
    for (int i = 0; i < PQntuples(twice.r); ++i) dups[{PQgetvalue(twice.r, i, 0), PQgetvalue(twice.r, i, 1)}] = PQgetvalue(twice.r, i, 2);
    for (const auto& [k, list] : dups) {
        Duplicate d;
        d.serial = visible(k.second);
        d.model = visible(screen_model(k.first));
        size_t at = 0;
        // Cuts the list at each record separator (0x1e) and each piece at its unit separator
        // (0x1f) into start and station. For two writes, end is first the separator's place and
        // then the list's size; at then becomes size + 1, which ends the loop after the last
        // piece.
        while (at <= list.size()) {
            const size_t end = std::min(list.find('\x1e', at), list.size());
            const std::string one = list.substr(at, end - at);
            const size_t sep = one.find('\x1f');
            d.cycles.push_back({s.name(), one.substr(0, sep), visible(one.substr(sep + 1))});
            at = end + 1;
        }
        f.duplicates.push_back(std::move(d));
    }
}

// The figures of the whole table from the summaries the server keeps beside it (a few
// thousand rows however many cycles), read in one snapshot so that a sync's commit between
// two of the queries cannot count a cycle in one figure and not in another.
bool summary_figures(Source& s, PGconn* c, bool per_day, Figures& f, std::string& error) {
    f = Figures{};
    f.databases = 1;
    std::vector<std::unique_ptr<Result>> r;
    // The place in this array is the index into r used below: 0 is BEGIN, 1 to 5 are the figures
    // and 6 is COMMIT. A query added in between shifts the ones after it.
    const char* const queries[] = {
        "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY",
        "SELECT model, hour, ok, ng, refused, cancelled, monitors, first_pass FROM factory.hour_counts"
        " WHERE ok + ng + refused + cancelled > 0",
        "SELECT min(local_start), max(local_start) FROM factory.cycles",
        "SELECT model, buyer FROM factory.model_first",
        "SELECT step, message, count FROM factory.reason_counts WHERE count > 0",
        // The few serial numbers written more than once, their writes by the serial index.
        "SELECT c.model, c.serial_text, string_agg(c.local_start || E'\\x1f' || c.station, E'\\x1e' ORDER BY c.utc_start, c.id)"
        " FROM factory.cycles c JOIN (SELECT model, serial_text FROM factory.serial_writes WHERE writes > 1) w"
        " ON c.serial_text = w.serial_text AND coalesce(c.model, '') = w.model"
        " WHERE c.verdict = 'OK' AND c.mode = 'write' GROUP BY 1, 2 HAVING count(*) > 1",
        "COMMIT"};
    for (const char* sql : queries) {
        r.push_back(std::make_unique<Result>(PQexec(c, sql)));
        if (!r.back()->ok()) {
            error = s.name() + ": " + r.back()->error();
            // A failed statement leaves the transaction aborted, and the connection would refuse
            // further queries until it ends.
            Result end(PQexec(c, "ROLLBACK"));
            return false;
        }
    }
    // PQexec has brought all the rows to the client, so they stay readable after the COMMIT.
    const Result &counts = *r[1], &span = *r[2], &buyers = *r[3], &reasons = *r[4], &twice = *r[5];
    auto num = [](const Result& x, int i, int k) { return std::atoi(PQgetvalue(x.r, i, k)); };
    std::map<std::string, Count> models, periods, hours;
    // The stored hour is text such as "2024-05-01 07": all 13 characters name the hour, the first
    // 10 the day. With per_day the hours of one day thus fall on one key of periods, while hours
    // keeps them apart.
    const size_t period_len = per_day ? 10 : 13;
    for (int i = 0; i < PQntuples(counts.r); ++i) {
        Count n;
        n.ok = num(counts, i, 2);
        n.ng = num(counts, i, 3);
        n.refused = num(counts, i, 4);
        n.cancelled = num(counts, i, 5);
        n.monitors = num(counts, i, 6);
        n.first_pass = num(counts, i, 7);
        const std::string hour = PQgetvalue(counts.r, i, 1);
        // Each row goes into its model, its period, its hour and the total, so each of the three
        // lists adds up to the total. Pointers into a std::map stay good while other entries are
        // added.
        for (Count* into : {&models[PQgetvalue(counts.r, i, 0)], &periods[hour.substr(0, period_len)], &hours[hour], &f.total}) {
            into->ok += n.ok;
            into->ng += n.ng;
            into->refused += n.refused;
            into->cancelled += n.cancelled;
            into->monitors += n.monitors;
            into->first_pass += n.first_pass;
        }
    }
    // min and max without GROUP BY give one row even for an empty table; its NULLs then read as
    // empty texts.
    if (PQntuples(span.r) == 1) {
        f.first = PQgetvalue(span.r, 0, 0);
        f.last = PQgetvalue(span.r, 0, 1);
    }
    for (const auto& [model, n] : models) f.models.emplace_back(visible(screen_model(model)), n);
    for (int i = 0; i < PQntuples(buyers.r); ++i)
        if (models.count(PQgetvalue(buyers.r, i, 0)))
            f.buyers.emplace_back(visible(screen_model(PQgetvalue(buyers.r, i, 0))), visible(PQgetvalue(buyers.r, i, 1)));
    std::sort(f.buyers.begin(), f.buyers.end());
    // The map's text order of hours or days is also their order in time.
    f.periods.assign(periods.begin(), periods.end());
    f.hours.assign(hours.begin(), hours.end());
    // The map orders the reasons by step and message, and the stable sort below keeps that order
    // among equal counts, so ties do not change places from one run to the next.
    std::map<std::pair<std::string, std::string>, int> by_reason;
    for (int i = 0; i < PQntuples(reasons.r); ++i) by_reason[{PQgetvalue(reasons.r, i, 0), PQgetvalue(reasons.r, i, 1)}] = num(reasons, i, 2);
    for (const auto& [k, n] : by_reason) f.reasons.push_back({visible(k.first), visible(k.second), n});
    std::stable_sort(f.reasons.begin(), f.reasons.end(), [](const Reason& a, const Reason& b) { return a.count > b.count; });
    add_duplicates(s, twice, f);
    return true;
}

}  // namespace

bool server_figures(Source& s, const Query& q, bool per_day, Figures& f, std::string& error) {
    // Only a PgSource has a connection to ask; another kind of source is refused with an error.
    PgSource* pg = dynamic_cast<PgSource*>(&s);
    if (!pg) {
        error = s.name() + ": not a server's source";
        return false;
    }
    PGconn* c = pg->connection();
    // The whole table is what the summaries count; a window or a model is counted from the rows.
    if (pg->version() >= 2 && q.since.empty() && q.until.empty() && q.model.empty() && q.buyer.empty())
        return summary_figures(s, c, per_day, f, error);
    f = Figures{};
    f.databases = 1;
    std::vector<std::string> values;
    const std::string where = where_of(q, values);
    // Sends the same values with each query, so each SQL text given to run must contain where with
    // all its placeholders: the server refuses a statement that gets more parameters than it
    // names. On failure error is set and the caller just returns false.
    auto run = [&](const std::string& sql, std::unique_ptr<Result>& r) {
        r = std::make_unique<Result>(exec(c, sql, values));
        if (!r->ok()) {
            error = s.name() + ": " + r->error();
            return false;
        }
        return true;
    };
    auto num = [](const Result& r, int i, int k) { return std::atoi(PQgetvalue(r.r, i, k)); };
    // The counts per stored model and hour; the periods are hours or their days.
    std::unique_ptr<Result> counts, monitors, buyers, reasons, twice;
    if (!run("SELECT model, substr(local_start, 1, 13) AS hour, count(*) FILTER (WHERE verdict = 'OK'),"
             " count(*) FILTER (WHERE verdict = 'NG'), count(*) FILTER (WHERE verdict = 'refused'),"
             " count(*) FILTER (WHERE verdict NOT IN ('OK', 'NG', 'refused')), min(local_start), max(local_start)"
             " FROM factory.cycles" + where + " GROUP BY 1, 2",
             counts))
        return false;
    // Each monitor counted where it was first tested (OK or NG); a cycle without a label is a
    // monitor of its own.
    const std::string tested = where.empty() ? " WHERE verdict IN ('OK', 'NG')" : where + " AND verdict IN ('OK', 'NG')";
    // DISTINCT ON keeps the first row per model and label in the order of utc_start, with id
    // deciding ties. A label tested NG at 07 and OK at 08 counts as one monitor in hour 07, with
    // no first pass; the OK adds nothing here. The conditions in tested apply before this choice,
    // so within a window the first test is the first one inside it.
    if (!run("WITH t AS (SELECT model, split_part(labels, E'\\n', 1) AS label, verdict, substr(local_start, 1, 13) AS hour,"
             " utc_start, id FROM factory.cycles" + tested + "),"
             " first AS (SELECT DISTINCT ON (model, label) model, hour, verdict FROM t WHERE label <> ''"
             " ORDER BY model, label, utc_start, id)"
             " SELECT model, hour, count(*), count(*) FILTER (WHERE verdict = 'OK')"
             " FROM (SELECT model, hour, verdict FROM first UNION ALL SELECT model, hour, verdict FROM t WHERE label = '') m"
             " GROUP BY 1, 2",
             monitors))
        return false;
    // Gives each model one buyer, that of its earliest cycle within the query.
    if (!run("SELECT DISTINCT ON (model) model, buyer FROM factory.cycles" + where + " ORDER BY model, utc_start, id", buyers))
        return false;
    const std::string failed = where.empty() ? " WHERE verdict IN ('NG', 'refused')" : where + " AND verdict IN ('NG', 'refused')";
    if (!run("SELECT step, message, count(*) FROM factory.cycles" + failed + " GROUP BY 1, 2", reasons)) return false;
    const std::string wrote = (where.empty() ? std::string(" WHERE ") : where + " AND ") +
                              "verdict = 'OK' AND mode = 'write' AND serial_text <> ''";
    // Counts only OK cycles in write mode that have a serial number, so a failed attempt followed
    // by a good one is no duplicate. Start and station are joined with the separators that
    // add_duplicates cuts at.
    if (!run("SELECT model, serial_text, string_agg(local_start || E'\\x1f' || station, E'\\x1e' ORDER BY utc_start, id)"
             " FROM factory.cycles" + wrote + " GROUP BY 1, 2 HAVING count(*) > 1",
             twice))
        return false;

    std::map<std::string, Count> models, periods, hours;
    const size_t period_len = per_day ? 10 : 13;
    for (int i = 0; i < PQntuples(counts->r); ++i) {
        Count n;
        n.ok = num(*counts, i, 2);
        n.ng = num(*counts, i, 3);
        n.refused = num(*counts, i, 4);
        n.cancelled = num(*counts, i, 5);
        const std::string hour = PQgetvalue(counts->r, i, 1);
        // The same four targets as in summary_figures, but without monitors and first pass, which
        // come from a query of their own.
        for (Count* into : {&models[PQgetvalue(counts->r, i, 0)], &periods[hour.substr(0, period_len)], &hours[hour], &f.total}) {
            into->ok += n.ok;
            into->ng += n.ng;
            into->refused += n.refused;
            into->cancelled += n.cancelled;
        }
        const std::string first = PQgetvalue(counts->r, i, 6), last = PQgetvalue(counts->r, i, 7);
        // An empty text sorts before any time, so first needs the test for empty or it would stay
        // empty; last needs none. Comparing texts works as the starts have one fixed form.
        if (f.first.empty() || first < f.first) f.first = first;
        if (last > f.last) f.last = last;
    }
    // Adds the monitors to the entries made from the counts. A monitor goes to the hour of its
    // first test, so an hour with only retests has cycles but 0 monitors.
    for (int i = 0; i < PQntuples(monitors->r); ++i) {
        const std::string hour = PQgetvalue(monitors->r, i, 1);
        for (Count* into : {&models[PQgetvalue(monitors->r, i, 0)], &periods[hour.substr(0, period_len)], &hours[hour], &f.total}) {
            into->monitors += num(*monitors, i, 2);
            into->first_pass += num(*monitors, i, 3);
        }
    }
    for (const auto& [model, n] : models) f.models.emplace_back(visible(screen_model(model)), n);
    for (int i = 0; i < PQntuples(buyers->r); ++i)
        f.buyers.emplace_back(visible(screen_model(PQgetvalue(buyers->r, i, 0))), visible(PQgetvalue(buyers->r, i, 1)));
    std::sort(f.buyers.begin(), f.buyers.end());
    f.periods.assign(periods.begin(), periods.end());
    f.hours.assign(hours.begin(), hours.end());
    std::map<std::pair<std::string, std::string>, int> by_reason;
    for (int i = 0; i < PQntuples(reasons->r); ++i) by_reason[{PQgetvalue(reasons->r, i, 0), PQgetvalue(reasons->r, i, 1)}] = num(*reasons, i, 2);
    for (const auto& [k, n] : by_reason) f.reasons.push_back({visible(k.first), visible(k.second), n});
    std::stable_sort(f.reasons.begin(), f.reasons.end(), [](const Reason& a, const Reason& b) { return a.count > b.count; });
    add_duplicates(s, *twice, f);
    return true;
}

bool is_server_url(const std::string& name) {
    // Searching backwards from position 0 can match only at the very start, so a file path that
    // merely contains such a text is still taken as a file.
    return name.rfind("postgresql://", 0) == 0 || name.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Source> open_postgres_source(const std::string& url, std::string& error) {
    if (!platform::check_conninfo(url, error)) {
        error = url + ": " + error;
        return nullptr;
    }
    // The arrays run in parallel and end with a null pointer. The final 1 makes libpq expand the
    // URL given as dbname into its parts. Later settings win, so a connect_timeout or
    // application_name in the URL replaces the value set before it.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "station-report", url.c_str(), nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 1);
    if (PQstatus(c) != CONNECTION_OK) {
        // The message lives in the connection, so it is copied before PQfinish. A failed
        // connection has to be finished too, or its memory leaks.
        error = url + ": " + PQerrorMessage(c);
        while (!error.empty() && error.back() == '\n') error.pop_back();
        PQfinish(c);
        return nullptr;
    }
    Result r(PQexec(c, "SELECT version FROM factory.schema_version"));
    // A missing table fails the query and an empty one gives no row; both mean that there is no
    // usable record here. The Result may be cleared after PQfinish, as libpq keeps it apart from
    // the connection.
    if (!r.ok() || PQntuples(r.r) != 1) {
        error = url + ": no station record on this server (schema factory, made by station-sync)";
        PQfinish(c);
        return nullptr;
    }
    const int version = std::atoi(PQgetvalue(r.r, 0, 0));
    // From here the PgSource closes the connection. The version decides in server_figures whether
    // the summary tables may be read, which takes 2 or more.
    return std::make_unique<PgSource>(url, c, version);
}

}  // namespace station_report
