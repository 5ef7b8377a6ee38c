/*
 * Turns the cycles of one or more databases into the report's figures and writes them as a table,
 * CSV, JSON or an SVG chart. run reads the options, opens the sources and then takes one of two
 * paths: serial_cycles gathers the history of one serial number, or compute_figures fills a
 * Figures. A lone server source is counted by the server; otherwise figures merges the sources'
 * cursors by UTC time, counts in one pass and looks up repeated serial numbers afterwards. Since
 * figures stores model names and messages in their display form, the writers of those figures do
 * not convert them again.
 */
#include "station-report/report.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <set>

#include "common/command_line.h"
#include "platform/headless/script.h"
#include "station-report/postgres/pg_source.h"
#include "station-report/sqlite/sqlite_source.h"

namespace station_report {

namespace {

// A whole of zero gives 0 instead of a division by zero; the two callers below print "-" before it
// comes to that.
double percent(int part, int whole) { return whole ? 100.0 * part / whole : 0.0; }

// Yield: of the monitors that were written or verified (OK or NG), the share that passed;
// refused labels and cancelled cycles tested no monitor.
std::string yield_text(const Count& c) {
    // "-" keeps "nothing was tested" apart from a true 0.0%. With 47 OK and 3 NG the text is
    // 94.0%, however many labels were refused.
    if (c.ok + c.ng == 0) return "-";
    char t[16];
    std::snprintf(t, sizeof t, "%.1f%%", percent(c.ok, c.ok + c.ng));
    return t;
}

// The share of distinct monitors whose first test was OK. It differs from the yield when monitors
// are tested again: NG and then OK on one monitor is a yield of 50.0% but a first pass of 0.0%.
std::string first_pass_text(const Count& c) {
    if (c.monitors == 0) return "-";
    char t[16];
    std::snprintf(t, sizeof t, "%.1f%%", percent(c.first_pass, c.monitors));
    return t;
}

// Cuts a text to a table column, the dots included: at width 10 "ABCDEFGHIJKL" becomes
// "ABCDEFG...". The width must be at least 3, as width - 3 is unsigned.
std::string fit(const std::string& t, size_t width) {
    if (t.size() <= width) return t;
    return t.substr(0, width - 3) + "...";
}

// A path without a slash is returned whole; "/data/line1.db" gives "line1.db".
std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The result holds at most 511 characters and the rest is dropped, so text of free length is cut
// with fit first or appended outside the call.
template <class... A> std::string format(const char* fmt, A... a) {
    char line[512];
    std::snprintf(line, sizeof line, fmt, a...);
    return line;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: 3" tube becomes "3"" tube".
std::string csv_field(const std::string& t) {
    if (t.find_first_of(",\"\n\r") == std::string::npos) return t;
    std::string q = "\"";
    for (char c : t) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// Returns the text with its surrounding quotes. Bytes from 0x80 up pass unchanged, so the text is
// expected to be UTF-8 already. The backslash of an escape made by visible is doubled here, which
// lets a reader of the JSON get back the same \x0A that the table shows.
std::string json_string(const std::string& t) {
    std::string q = "\"";
    // Unsigned, or the bytes of a UTF-8 sequence could be negative and fall under the c < 0x20
    // test.
    for (unsigned char c : t) {
        switch (c) {
        case '"': q += "\\\""; break;
        case '\\': q += "\\\\"; break;
        case '\n': q += "\\n"; break;
        case '\r': q += "\\r"; break;
        case '\t': q += "\\t"; break;
        default:
            if (c < 0x20) q += format("\\u%04x", c);
            else q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

std::string xml_text(const std::string& t) { return platform::xml_escaped(t); }

// A set of 64-bit keys (hashes of a cycle's id, a monitor, a serial number): open addressing,
// 8 bytes a slot, so that a million monitors take 16 MB and not a node each. Its slots are in
// huge pages where the system gives them: each look-up lands at a random place, and with small
// pages most of the time went to finding the page.
class KeySet {
public:
    KeySet() = default;
    ~KeySet() { release(slots_, size_); }
    // The set owns its mapping and the destructor unmaps it; a copy would unmap the same slots
    // twice.
    KeySet(const KeySet&) = delete;
    KeySet& operator=(const KeySet&) = delete;

    // Room for n keys without growing.
    void reserve(size_t n) {
        // The size stays a power of two, because insert masks with size_ - 1, and at least twice
        // n, because insert keeps half of the slots empty. For 100,000 keys, 200,002 slots are
        // needed and 262,144 are taken.
        size_t want = size_t{1} << 16;
        while (want < 2 * n + 2) want *= 2;
        if (want <= size_) return;
        grow(want);
    }

    // True when key was not in the set before.
    bool insert(uint64_t key) {
        if (key == 0) key = 1;  // 0 marks an empty slot
        // At most half of the slots are ever used, so the probe below always meets an empty slot
        // and ends. This also makes the first slots of a set that was never reserved, where size_
        // is 0.
        if ((used_ + 1) * 2 > size_) grow(std::max<size_t>(size_t{1} << 16, size_ * 2));
        size_t i = static_cast<size_t>(key) & (size_ - 1);
        while (slots_[i] != 0) {
            if (slots_[i] == key) return false;
            // Linear probing, wrapping from the last slot to the first. No key is ever removed, so
            // an empty slot proves that the key is absent.
            i = (i + 1) & (size_ - 1);
        }
        slots_[i] = key;
        ++used_;
        return true;
    }

    // The slot of key, asked of memory ahead of its insert.
    void prefetch(uint64_t key) const {
        if (size_) __builtin_prefetch(&slots_[static_cast<size_t>(key == 0 ? 1 : key) & (size_ - 1)], 1);
    }

private:
    static uint64_t* take(size_t n) {
        // A private anonymous mapping comes filled with zeros, which is what insert reads as
        // empty, so no clearing is needed. The request for huge pages after it is a hint whose
        // result does not matter.
        void* p = ::mmap(nullptr, n * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        ::madvise(p, n * sizeof(uint64_t), MADV_HUGEPAGE);
        return static_cast<uint64_t*>(p);  // zeros
    }
    static void release(uint64_t* p, size_t n) {
        if (p) ::munmap(p, n * sizeof(uint64_t));
    }
    // Moves all keys to a new table of the given size, a power of two. The place of a key depends
    // on the size, so each one is inserted anew rather than copied.
    void grow(size_t to) {
        uint64_t* old = slots_;
        const size_t old_size = size_;
        size_ = to;
        slots_ = take(size_);
        // insert counts the keys again from zero. The new table is larger, so these inserts do not
        // reach the limit that would call grow again.
        used_ = 0;
        for (size_t i = 0; i < old_size; ++i)
            if (old[i] != 0) insert(old[i]);
        release(old, old_size);
    }
    // Null with size_ 0 until the first reserve or insert; size_ counts slots and used_ the slots
    // taken.
    uint64_t* slots_ = nullptr;
    size_t size_ = 0, used_ = 0;
};

// All 16 bytes of the id count: ids need not be random in any part of them.
uint64_t key_of(const std::array<uint8_t, 16>& id) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(id.data()), id.size()));
}

// A hash of two texts as one key.
uint64_t key_of(std::string& scratch, std::string_view a, std::string_view b) {
    // The line break keeps the two texts apart: "AB" with "C" and "A" with "BC" would otherwise be
    // one key. The caller's scratch string is reused so that its memory serves the next cycle too.
    scratch.assign(a);
    scratch += '\n';
    scratch += b;
    return std::hash<std::string_view>{}(scratch);
}

// "YYYY-MM-DD" as days since 1970-01-01.
long days_of(const std::string& date) {
    // A text that does not read as three numbers gives day 0. timegm takes the date as UTC, so no
    // daylight saving shifts the count: "1970-01-02" is 1.
    std::tm tm{};
    if (std::sscanf(date.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) return 0;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<long>(timegm(&tm) / 86400);
}

// The inverse of days_of; days before 1970 are negative and work as well.
std::string date_of(long days) {
    const time_t s = static_cast<time_t>(days) * 86400;
    std::tm tm{};
    gmtime_r(&s, &tm);
    return format("%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// The chart's unit for hours from first to last: about 50 bars at the most.
ChartUnit unit_for(const std::string& first_hour, const std::string& last_hour) {
    // Both hours need the form "YYYY-MM-DD hh", as the hour is read at position 11. From
    // "2026-01-05 08" to "2026-01-06 17" is 24 + 17 - 8 = 33 hours, so the chart has a bar per
    // hour; from 48 hours on it has a bar per day.
    const long hours = (days_of(last_hour.substr(0, 10)) - days_of(first_hour.substr(0, 10))) * 24 +
                       std::stoi(last_hour.substr(11, 2)) - std::stoi(first_hour.substr(11, 2));
    if (hours < 48) return ChartUnit::Hour;
    if (hours < 62 * 24) return ChartUnit::Day;
    if (hours < 366 * 24) return ChartUnit::Week;
    return ChartUnit::Month;
}

// The chart period of an hour ("YYYY-MM-DD hh"): the hour, its day, its week's Monday, its month.
std::string chart_period(const std::string& hour, ChartUnit u) {
    switch (u) {
    case ChartUnit::Hour: return hour;
    case ChartUnit::Day: return hour.substr(0, 10);
    case ChartUnit::Week: {
        // For 2026-01-07, d is 20460 and (d + 3) % 7 is 2, so the week is named by 2026-01-05, its
        // Monday.
        const long d = days_of(hour.substr(0, 10));
        // 1970-01-01 was a Thursday: days since a Monday are (d + 3) mod 7.
        return date_of(d - (d + 3) % 7);
    }
    case ChartUnit::Month: return hour.substr(0, 7);
    }
    return hour;
}

// Monitors and first passes may be summed like the cycles, because a monitor is counted in one
// hour only, that of its first test.
void add_counts(Count& into, const Count& c) {
    into.ok += c.ok;
    into.ng += c.ng;
    into.refused += c.refused;
    into.cancelled += c.cancelled;
    into.monitors += c.monitors;
    into.first_pass += c.first_pass;
}

// The form of a model code: three characters from '@' to '_', a space and four hexadecimal digits.
// Other names are left as they are by screen_model.
bool is_model_code(const std::string& t) {
    if (t.size() != 8 || t[3] != ' ') return false;
    for (int i = 0; i < 3; ++i)
        if (t[i] < '@' || t[i] > '_') return false;
    for (int i = 4; i < 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
}

// A query's time window and model, as Source takes them.
Query query_of(const Options& o) {
    Query q;
    q.since = o.since;
    q.until = o.until;
    if (!o.model.empty()) {
        // The name given may be a model as the screen shows it or a buyer's name. It goes into
        // both fields, turned into the stored form for the model, and passes takes a cycle that
        // matches either one.
        q.model = stored_model(o.model);
        q.buyer = o.model;
    }
    return q;
}

// The query's filter for cycles that come from Source::serial, which is given no query. Times are
// compared as text, so since and until must be written like local_start; since belongs to the
// window and until does not.
bool passes(const CycleDetail& d, const Query& q) {
    if (!q.since.empty() && d.local_start < q.since) return false;
    if (!q.until.empty() && d.local_start >= q.until) return false;
    if (!q.model.empty() && d.model != q.model && d.buyer != q.buyer) return false;
    return true;
}

}  // namespace

// Exchanges the two bytes of the code's four digits: "ABC 1234" is shown as "ABC 3412".
std::string screen_model(const std::string& stored) {
    if (!is_model_code(stored)) return stored;
    return stored.substr(0, 4) + stored.substr(6, 2) + stored.substr(4, 2);
}

std::string stored_model(const std::string& screen) {
    // Swapping the code's two bytes is its own inverse.
    return screen_model(screen);
}

// Makes text from a database fit to print: control characters and bytes that do not form an
// accepted character become \x and two hexadecimal digits, a line break for instance \x0A. Text
// that has been through it once comes out the same a second time.
std::string visible(std::string_view t) {
    std::string v;
    v.reserve(t.size());
    size_t i = 0;
    auto escape = [&](unsigned char c) { v += format("\\x%02X", c); };
    while (i < t.size()) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c < 0x20 || c == 0x7f) {
            escape(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            v += static_cast<char>(c);
            ++i;
            continue;
        }
        // A UTF-8 sequence is kept whole when it is well formed, shortest and no C1 control.
        const size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c <= 0xdf ? 2 : 0;
        bool good = n > 0 && i + n <= t.size();
        // The lead byte gives the top bits of the code point and each following byte six more: C3
        // A9 is 3, then 3 << 6 | 0x29 = 0xE9, an "é" that is kept.
        uint32_t cp = n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        for (size_t k = 1; good && k < n; ++k) {
            const unsigned char b = static_cast<unsigned char>(t[i + k]);
            good = (b & 0xc0) == 0x80;
            cp = cp << 6 | (b & 0x3f);
        }
        if (good) {
            // The lower bounds turn away a code point written longer than needed, and for two
            // bytes also the C1 controls 0x80 to 0x9F. The three-byte case excludes the surrogates
            // as well.
            good = (n == 2 && cp >= 0xa0) || (n == 3 && cp >= 0x800 && (cp < 0xd800 || cp > 0xdfff)) ||
                   (n == 4 && cp >= 0x10000 && cp <= 0x10ffff);
        }
        if (!good) {
            // Only this one byte is escaped and the scan goes on at the next, so a good character
            // right after a broken one is not lost.
            escape(c);
            ++i;
            continue;
        }
        v.append(t.substr(i, n));
        i += n;
    }
    return v;
}

bool figures(const std::vector<Source*>& sources, const Options& o, Figures& f, std::string& error) {
    f = Figures{};
    f.databases = sources.size();
    Query q = query_of(o);
    // The ids serve only to recognise a cycle held by several sources; with one source r.id is
    // never read.
    q.ids = sources.size() > 1;

    // The sources' cycles merged in the order they happened (UTC: stations may keep other zones),
    // so that a monitor's first test is its first across the stations.
    struct Head {
        // A source's cursor together with the one cycle read from it and not yet counted. live
        // turns false once the cursor has no further cycle.
        std::unique_ptr<Cursor> cursor;
        CycleFacts c;
        bool live = false;
        Source* source = nullptr;
    };
    std::vector<Head> heads(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        heads[i].source = sources[i];
        heads[i].cursor = sources[i]->cycles(q);
        heads[i].live = heads[i].cursor->next(heads[i].c);
    }
    // next returns false at the end of the cycles and on a fault alike; an empty error text is
    // what tells the end.
    auto fault = [&](const Head& h) {
        const std::string e = h.cursor->error();
        if (e.empty()) return false;
        error = h.source->name() + ": " + e;
        return true;
    };
    for (const Head& h : heads)
        if (!h.live && fault(h)) return false;

    // Maps, because their values stay where they are while others are added: the queue and the
    // model cache below hold pointers to them. Their order also gives the sorted lists of the
    // figures.
    std::map<std::string, Count> models, periods, hours;
    std::map<std::string, std::string> buyers;
    std::map<std::pair<std::string, std::string>, int> reasons;
    // A cycle that several sources hold (copies of one file, or one file and its copy) counts
    // once; within one source each cycle is there once.
    KeySet seen;
    const bool merging = sources.size() > 1;
    // A monitor is known by its model and label; a cycle without a label (a model without
    // serial numbers) is a monitor of its own. Its first test (OK or NG) decides its first pass.
    KeySet tested;
    // Serial numbers that went out (good writes); those met again are looked up afterwards.
    KeySet written;
    // Model and serial number of each good write met again, kept as text since a hash cannot be
    // turned back. As a set, it has a number written three times looked up once.
    std::set<std::pair<std::string, std::string>> again;
    long long hint = 0;
    for (Source* s : sources) hint += std::max(0LL, s->size_hint());
    // At most a million keys a set ahead of time: a larger record grows them as it goes.
    const size_t ahead = static_cast<size_t>(std::min(hint, 1LL << 20));
    tested.reserve(ahead);
    written.reserve(ahead);
    if (merging) seen.reserve(ahead);
    std::string scratch;
    // Consecutive cycles mostly share their model and hour: the last ones found are kept.
    std::string last_model, last_period, last_hour;
    Count *m = nullptr, *p = nullptr, *h = nullptr;
    std::vector<std::pair<std::string, Count*>> model_cache;
    // The length of the leading part of a start time that names its period: "2026-01-05" for a
    // day, "2026-01-05 08" for an hour.
    const size_t period_len = o.per_day ? 10 : 13;

    // A cycle's look-ups in the key sets land at random places in memory: they are asked for a
    // few cycles ahead (prefetched) and made when the cycle leaves this short queue, in order.
    struct Pending {
        // The slots of the queue are used again without being cleared: id is valid only when
        // merging, monitor only when labelled, serial and the two texts only when wrote. The flags
        // and pointers are set anew for each cycle.
        uint64_t id = 0, monitor = 0, serial = 0;
        bool tested = false, labelled = false, wrote = false, ok = false;
        Count *m = nullptr, *p = nullptr, *h = nullptr;
        int* reason = nullptr;
        char verdict = 0;
        // The start is copied because the cursor will have moved on by the time the cycle is
        // settled.
        std::array<char, 24> local_start{};  // no allocation a cycle
        size_t local_len = 0;
        std::string model, serial_text;
        std::string_view start() const { return {local_start.data(), local_len}; }
    };
    constexpr size_t kAhead = 16;
    // A ring: head is the oldest cycle and queued the number waiting.
    std::array<Pending, kAhead> queue;
    size_t queued = 0, head = 0;
    // Counts one cycle. It must be called in the order the cycles were merged, because the first
    // insert of a monitor decides its first pass and the first copy of a cycle is the one that
    // counts.
    auto settle = [&](Pending& c) {
        // A copy leaves before anything is counted; otherwise it would look like a second test of
        // its monitor and a second write of its serial number.
        if (merging && !seen.insert(c.id)) {
            ++f.counted_once;
            return;
        }
        // The merge follows UTC while these are local times, so neither the first cycle nor the
        // last need have the earliest or latest one; both ends are compared for each cycle.
        if (f.first.empty() || c.start() < f.first) f.first = c.start();
        if (c.start() > f.last) f.last = c.start();
        // The same step goes to the model, the period, the hour and the total, which keeps their
        // sums equal.
        for (Count* n : {c.m, c.p, c.h, &f.total}) {
            switch (c.verdict) {
            case 'O': ++n->ok; break;
            case 'N': ++n->ng; break;
            case 'r': ++n->refused; break;
            default: ++n->cancelled; break;
            }
        }
        if (c.reason) ++*c.reason;
        // The monitor goes to the period of its first test. One that is NG at 08h and OK at 09h
        // adds a monitor without a first pass to 08h; at 09h only the OK cycle is counted.
        if (c.tested && (!c.labelled || tested.insert(c.monitor))) {
            for (Count* n : {c.m, c.p, c.h, &f.total}) {
                ++n->monitors;
                if (c.ok) ++n->first_pass;
            }
        }
        // Two serial numbers with the same hash cost no more than a needless look-up: the texts
        // are compared at the end, where a number found once is dropped.
        if (c.wrote && !written.insert(c.serial)) again.emplace(c.model, c.serial_text);
    };

    for (;;) {
        Head* next = nullptr;
        // Picks the earliest waiting cycle. On equal times the source given first wins, so the
        // result does not vary from run to run. This relies on each cursor handing out its cycles
        // in UTC order.
        for (Head& hd : heads)
            if (hd.live && (!next || hd.c.utc_start < next->c.utc_start)) next = &hd;
        if (!next) break;
        const CycleFacts& r = next->c;
        // With the ring full, the oldest cycle is settled and its slot becomes the one taken next,
        // so each cycle waits while 16 others are read.
        if (queued == kAhead) {
            settle(queue[head]);
            head = (head + 1) % kAhead;
            --queued;
        }
        Pending& c = queue[(head + queued++) % kAhead];
        // The test of m is needed for the first cycle: its model may be empty and then equals the
        // empty last_model. The period and the hour below are tested the same way.
        if (!m || r.model != last_model) {
            // A line runs a few models by turns: those are found without the map.
            auto known = std::find_if(model_cache.begin(), model_cache.end(),
                                      [&](const auto& e) { return e.first == r.model; });
            if (known != model_cache.end()) {
                m = known->second;
            } else {
                m = &models[std::string(r.model)];
                // emplace keeps the buyer of the first cycle seen with this model; later ones do
                // not replace it.
                buyers.emplace(std::string(r.model), std::string(r.buyer));
                // The cache is searched from end to end, so it stays short; models beyond sixteen
                // are found through the map.
                if (model_cache.size() < 16) model_cache.emplace_back(std::string(r.model), m);
            }
            last_model.assign(r.model);
        }
        const std::string_view period = r.local_start.substr(0, period_len), hour = r.local_start.substr(0, 13);
        if (!p || period != last_period) {
            last_period.assign(period);
            p = &periods[last_period];
        }
        if (!h || hour != last_hour) {
            last_hour.assign(hour);
            h = &hours[last_hour];
        }
        c.m = m;
        c.p = p;
        c.h = h;
        c.local_len = std::min(r.local_start.size(), c.local_start.size());
        std::memcpy(c.local_start.data(), r.local_start.data(), c.local_len);
        // Any verdict other than these three counts as cancelled.
        c.verdict = r.verdict == "OK" ? 'O' : r.verdict == "NG" ? 'N' : r.verdict == "refused" ? 'r' : 'c';
        c.ok = c.verdict == 'O';
        // The entry is made now with a count of 0 and raised in settle, so step and message need
        // not be copied into the queue.
        c.reason = c.verdict == 'N' || c.verdict == 'r' ? &reasons[{std::string(r.step), std::string(r.message)}] : nullptr;
        if (merging) {
            c.id = key_of(r.id);
            seen.prefetch(c.id);
        }
        c.tested = c.verdict == 'O' || c.verdict == 'N';
        c.labelled = c.tested && !r.label.empty();
        if (c.labelled) {
            c.monitor = key_of(scratch, r.model, r.label);
            // Only a hint to the processor: should the set grow before the insert, the wrong slot
            // was fetched and the result is the same.
            tested.prefetch(c.monitor);
        }
        // Only a good write puts a serial number on a monitor; a verify or an NG of the same
        // number is no duplicate.
        c.wrote = c.ok && r.mode == "write" && !r.serial.empty();
        if (c.wrote) {
            c.serial = key_of(scratch, r.model, r.serial);
            written.prefetch(c.serial);
            c.model.assign(r.model);
            c.serial_text.assign(r.serial);
        }
        // next writes the new cycle over r, so whatever is needed of the old one has been copied
        // or hashed by now.
        next->live = next->cursor->next(next->c);
        if (!next->live && fault(*next)) return false;
    }
    // The last cycles are still in the ring; they must be counted before the maps are copied into
    // f.
    for (; queued > 0; --queued, head = (head + 1) % kAhead) settle(queue[head]);

    for (const auto& [model, c] : models) f.models.emplace_back(visible(screen_model(model)), c);
    // The key has the same display form as in f.models, as buyer_of finds the buyer by comparing
    // these two texts.
    for (const auto& [model, b] : buyers) f.buyers.emplace_back(visible(screen_model(model)), visible(b));
    f.periods.assign(periods.begin(), periods.end());
    // Must be in order of time, which the map gives: chart_of takes the first and the last entry
    // as the ends of the record.
    f.hours.assign(hours.begin(), hours.end());
    for (const auto& [k, n] : reasons) f.reasons.push_back({visible(k.first), visible(k.second), n});
    // Stable, so reasons with equal counts stay in the order of step and message.
    std::stable_sort(f.reasons.begin(), f.reasons.end(), [](const Reason& a, const Reason& b) { return a.count > b.count; });

    chart_of(f);

    // Each serial number met twice: its good writes, each cycle once, from every source.
    for (const auto& [model, serial] : again) {
        SerialCycles s;
        // This look-up takes no filters and returns every cycle of the serial number, so the loop
        // below applies the conditions of a counted good write once more.
        if (!serial_cycles(sources, serial, s, error)) return false;
        Duplicate d;
        d.serial = visible(serial);
        d.model = visible(screen_model(model));
        for (const CycleDetail& c : s.cycles)
            if (c.verdict == "OK" && c.mode == "write" && c.serial == serial && c.model == model && passes(c, q))
                d.cycles.push_back({c.source, c.local_start, visible(c.station)});
        // A single cycle left means the hashes met by chance or a write fell outside the
        // conditions, so it is no duplicate.
        if (d.cycles.size() > 1) f.duplicates.push_back(std::move(d));
    }
    return true;
}

// Joins the hourly counts into bars. Periods without cycles get no bar, so neighbouring bars need
// not be neighbours in time. With no hours the chart stays empty.
void chart_of(Figures& f) {
    f.chart.clear();
    if (!f.hours.empty()) {
        f.chart_unit = unit_for(f.hours.front().first, f.hours.back().first);
        std::map<std::string, Count> bars;
        for (const auto& [hour, c] : f.hours) add_counts(bars[chart_period(hour, f.chart_unit)], c);
        f.chart.assign(bars.begin(), bars.end());
    }
}

bool compute_figures(const std::vector<Source*>& sources, const Options& o, Figures& f, std::string& error) {
    // Only a server on its own can count for itself. As soon as it is given with another source,
    // cycles held by both must be recognised and first tests found across them, which figures
    // does.
    if (sources.size() == 1 && is_server_url(sources[0]->name())) {
        if (!server_figures(*sources[0], query_of(o), o.per_day, f, error)) return false;
        chart_of(f);
        return true;
    }
    return figures(sources, o, f, error);
}

bool serial_cycles(const std::vector<Source*>& sources, const std::string& serial, SerialCycles& s, std::string& error) {
    s = SerialCycles{};
    s.serial = serial;
    std::vector<CycleDetail> all;
    std::set<std::string> holding;
    for (Source* src : sources) {
        // A source counts as holding the number only when its call added cycles to the common
        // list.
        const size_t before = all.size();
        if (!src->serial(serial, all, error)) return false;
        if (all.size() > before) holding.insert(src->name());
    }
    s.databases = holding.size();
    // Stable, so of copies with the same start the one from the source given first comes first and
    // is the one kept below.
    std::stable_sort(all.begin(), all.end(),
                     [](const CycleDetail& a, const CycleDetail& b) { return a.utc_start < b.utc_start; });
    std::set<std::array<uint8_t, 16>> ids;
    for (CycleDetail& c : all)
        if (ids.insert(c.id).second) s.cycles.push_back(std::move(c));
    return true;
}

namespace {

// Takes the model in its display form, as f.models has it. A model without an entry gives an empty
// text.
std::string buyer_of(const Figures& f, const std::string& model) {
    for (const auto& [m, b] : f.buyers)
        if (m == model) return b;
    return "";
}

// The widths must match those of the headings in table, which are written out there a second time.
std::string count_columns(const Count& c) {
    return format("%6d %6d %7d %9d %7s", c.ok, c.ng, c.refused, c.cancelled, yield_text(c).c_str());
}

std::string where(const Written& c) { return visible(base_name(c.source)) + " " + c.start + " " + c.station; }

const char* unit_name(ChartUnit u) {
    switch (u) {
    case ChartUnit::Hour: return "hour";
    case ChartUnit::Day: return "day";
    case ChartUnit::Week: return "week";
    case ChartUnit::Month: return "month";
    }
    return "hour";
}

}  // namespace

std::string table(const Figures& f, const Options& o) {
    std::string t;
    t += format("Production record: %zu database%s, %d cycle%s", f.databases, f.databases == 1 ? "" : "s",
                f.total.cycles(), f.total.cycles() == 1 ? "" : "s");
    // Sixteen characters are the date and time without the seconds, such as "2026-01-05 08:30".
    if (!f.first.empty()) t += format(", %s to %s", f.first.substr(0, 16).c_str(), f.last.substr(0, 16).c_str());
    t += "\n";
    if (f.counted_once > 0)
        t += format("(%lld cycle%s held by more than one database, counted once)\n", f.counted_once,
                    f.counted_once == 1 ? "" : "s");
    t += "\nYield per model\n";
    t += format("%-10s %-10s %6s %6s %7s %9s %7s %10s\n", "Model", "Buyer", "OK", "NG", "Refused", "Cancelled", "Yield",
                "First pass");
    for (const auto& [model, c] : f.models)
        t += format("%-10s %-10s %s %10s\n", fit(model, 10).c_str(), fit(buyer_of(f, model), 10).c_str(),
                    count_columns(c).c_str(), first_pass_text(c).c_str());
    // 21 is the model and buyer columns with the space between them, 10 + 1 + 10, so the counts
    // stand under the same headings; the periods below use it too.
    t += format("%-21s %s %10s\n", "All", count_columns(f.total).c_str(), first_pass_text(f.total).c_str());

    t += o.per_day ? "\nYield per day\n" : "\nYield per hour\n";
    t += format("%-21s %6s %6s %7s %9s %7s %10s\n", o.per_day ? "Day" : "Hour", "OK", "NG", "Refused", "Cancelled", "Yield",
                "First pass");
    for (const auto& [period, c] : f.periods)
        t += format("%-21s %s %10s\n", (o.per_day ? period : period + ":00").c_str(), count_columns(c).c_str(),
                    first_pass_text(c).c_str());

    t += "\nMost frequent failures\n";
    if (f.reasons.empty()) t += "  none\n";
    else t += format("%5s  %-12s %s\n", "Count", "Step", "Message");
    // The table stops at the ten most frequent, which come first by the sort in figures; CSV and
    // JSON give them all.
    for (size_t i = 0; i < f.reasons.size() && i < 10; ++i) {
        const Reason& r = f.reasons[i];
        t += format("%5d  %-12s %s\n", r.count, fit(r.step, 12).c_str(), fit(r.message, 60).c_str());
    }

    t += "\nSerial numbers written with OK more than once\n";
    if (f.duplicates.empty()) t += "  none\n";
    else t += format("%-16s %-10s %5s  %s\n", "Serial", "Model", "Times", "Where (database, start, station)");
    for (const Duplicate& d : f.duplicates) {
        t += format("%-16s %-10s %5zu\n", fit(d.serial, 16).c_str(), fit(d.model, 10).c_str(), d.cycles.size());
        for (const Written& c : d.cycles) t += "    " + fit(where(c), 76) + "\n";
    }
    return t;
}

// Writes four tables, divided by empty lines and each with its own heading: models, periods,
// failures and duplicates. A duplicate takes one line per write, with its serial number and model
// repeated.
std::string csv(const Figures& f, const Options& o) {
    std::string t = "model,buyer,ok,ng,refused,cancelled,monitors,first_pass\n";
    auto counts = [](const Count& c) {
        return format("%d,%d,%d,%d,%d,%d", c.ok, c.ng, c.refused, c.cancelled, c.monitors, c.first_pass);
    };
    for (const auto& [model, c] : f.models)
        t += csv_field(model) + "," + csv_field(buyer_of(f, model)) + "," + counts(c) + "\n";
    t += std::string("\n") + (o.per_day ? "day" : "hour") + ",ok,ng,refused,cancelled,monitors,first_pass\n";
    for (const auto& [period, c] : f.periods) t += csv_field(period) + "," + counts(c) + "\n";
    t += "\ncount,step,message\n";
    for (const Reason& r : f.reasons) t += format("%d,", r.count) + csv_field(r.step) + "," + csv_field(r.message) + "\n";
    t += "\nserial,model,database,start,station\n";
    // figures leaves the source's name as it is while the station is already made visible, hence
    // visible for the source alone.
    for (const Duplicate& d : f.duplicates)
        for (const Written& c : d.cycles)
            t += csv_field(d.serial) + "," + csv_field(d.model) + "," + csv_field(visible(c.source)) + "," +
                 csv_field(c.start) + "," + csv_field(c.station) + "\n";
    return t;
}

// Carries the same figures as the CSV, with the total and the numbers of databases and of cycles
// counted once added. The comma goes before each entry but the first, so an empty list is still
// valid JSON.
std::string json(const Figures& f, const Options& o) {
    auto counts = [](const Count& c) {
        return format("\"ok\": %d, \"ng\": %d, \"refused\": %d, \"cancelled\": %d, \"monitors\": %d, \"first_pass\": %d",
                      c.ok, c.ng, c.refused, c.cancelled, c.monitors, c.first_pass);
    };
    std::string t = "{\n  \"databases\": " + std::to_string(f.databases) +
                    ",\n  \"counted_once\": " + std::to_string(f.counted_once) + ",\n  \"total\": {" + counts(f.total) +
                    "},\n  \"models\": [";
    for (size_t i = 0; i < f.models.size(); ++i)
        t += std::string(i ? "," : "") + "\n    {\"model\": " + json_string(f.models[i].first) +
             ", \"buyer\": " + json_string(buyer_of(f, f.models[i].first)) + ", " + counts(f.models[i].second) + "}";
    t += std::string("\n  ],\n  \"per\": \"") + (o.per_day ? "day" : "hour") + "\",\n  \"periods\": [";
    for (size_t i = 0; i < f.periods.size(); ++i)
        t += std::string(i ? "," : "") + "\n    {\"period\": " + json_string(f.periods[i].first) + ", " +
             counts(f.periods[i].second) + "}";
    t += "\n  ],\n  \"failures\": [";
    for (size_t i = 0; i < f.reasons.size(); ++i)
        t += std::string(i ? "," : "") + "\n    {\"count\": " + std::to_string(f.reasons[i].count) +
             ", \"step\": " + json_string(f.reasons[i].step) + ", \"message\": " + json_string(f.reasons[i].message) + "}";
    t += "\n  ],\n  \"duplicates\": [";
    for (size_t i = 0; i < f.duplicates.size(); ++i) {
        const Duplicate& d = f.duplicates[i];
        t += std::string(i ? "," : "") + "\n    {\"serial\": " + json_string(d.serial) + ", \"model\": " +
             json_string(d.model) + ", \"cycles\": [";
        for (size_t k = 0; k < d.cycles.size(); ++k)
            t += std::string(k ? ", " : "") + "{\"database\": " + json_string(visible(d.cycles[k].source)) +
                 ", \"start\": " + json_string(d.cycles[k].start) + ", \"station\": " + json_string(d.cycles[k].station) +
                 "}";
        t += "]}";
    }
    t += "\n  ]\n}\n";
    return t;
}

std::string svg(const Figures& f) {
    // One bar per period of the chart's unit, its cycles stacked by verdict, on a scale of the
    // busiest period; every bar's label carries its date.
    struct Part {
        const char* name;
        const char* colour;
        // The member of Count that the part shows. The parts are stacked in this order, OK at the
        // bottom, and the legend lists them from the same array.
        int Count::*n;
    } const parts[] = {{"OK", "#2e7d32", &Count::ok},
                       {"NG", "#c62828", &Count::ng},
                       {"refused", "#ef6c00", &Count::refused},
                       {"cancelled", "#9e9e9e", &Count::cancelled}};
    const int left = 50, top = 40, plot_h = 240, bar_w = 28, gap = 12;
    const int n = static_cast<int>(f.chart.size());
    // Each bar takes 40 pixels with its gap: ten bars make 50 + 400 + 140 = 590. The legend starts
    // 28 pixels after the bars, which leaves it 112 of the last 140.
    const int width = std::max(360, left + n * (bar_w + gap) + 140);
    const int height = top + plot_h + 84;
    const char* unit = unit_name(f.chart_unit);
    // Starts at 1 because the heights are divided by it.
    int most = 1;
    for (const auto& [h, c] : f.chart) most = std::max(most, c.cycles());
    std::string t = format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                           "font-family=\"sans-serif\" font-size=\"11\">\n",
                           width, height, width, height);
    t += format("<title>Cycles per %s</title>\n", unit);
    t += format("<text x=\"%d\" y=\"20\" font-size=\"14\">Cycles per %s by verdict", left, unit);
    if (!f.first.empty())
        t += xml_text(", " + f.first.substr(0, 10) +
                      (f.last.substr(0, 10) != f.first.substr(0, 10) ? " to " + f.last.substr(0, 10) : ""));
    t += "</text>\n";
    t += format("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, top, left, top + plot_h);
    t += format("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, top + plot_h,
                left + n * (bar_w + gap) + gap, top + plot_h);
    t += format("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%d</text>\n", left - 4, top + 4, most);
    t += format("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">0</text>\n", left - 4, top + plot_h + 4);
    std::string last_date;
    for (int i = 0; i < n; ++i) {
        const auto& [period, c] = f.chart[static_cast<size_t>(i)];
        const int x = left + gap + i * (bar_w + gap);
        t += format("<g class=\"period\" data-period=\"%s\">\n", xml_text(period).c_str());
        // y is the lower edge of the next part and moves up the page, as SVG counts y downwards.
        int y = top + plot_h;
        for (const Part& p : parts) {
            const int v = c.*p.n;
            if (v == 0) continue;
            // With 20 cycles in the busiest period, 5 cycles make a part 240 * 5 / 20 = 60 pixels
            // high, and the busiest bar fills the plot.
            const double h = static_cast<double>(plot_h) * v / most;
            t += format("<rect class=\"%s\" x=\"%d\" y=\"%.2f\" width=\"%d\" height=\"%.2f\" fill=\"%s\"><title>%s %s: %d</title></rect>\n",
                        p.name, x, y - h, bar_w, h, p.colour, xml_text(period).c_str(), p.name, v);
            // Rounded to the nearest pixel for the start of the next part.
            y = static_cast<int>(y - h + 0.5);
        }
        // Under each bar: its hour ("08h"), day or week ("01-05") or month ("2026-01"); and the
        // date in full under the first bar of each day (hours) or of each year (days, weeks).
        std::string label, date;
        switch (f.chart_unit) {
        case ChartUnit::Hour:
            label = period.substr(11, 2) + "h";
            date = period.substr(0, 10);
            break;
        case ChartUnit::Day:
        case ChartUnit::Week:
            label = period.substr(5, 5);
            date = period.substr(0, 4);
            break;
        case ChartUnit::Month:
            label = period;
            break;
        }
        t += format("<text class=\"label\" x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x + bar_w / 2,
                    top + plot_h + 16, xml_text(label).c_str());
        t += format("<text class=\"yield\" x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x + bar_w / 2,
                    top + plot_h + 30, xml_text(yield_text(c)).c_str());
        // For bars at 22h, 23h and 00h the date stands under the first and the third. In a chart
        // of months date stays empty, as the label already has the year.
        if (!date.empty() && date != last_date)
            t += format("<text class=\"date\" x=\"%d\" y=\"%d\">%s</text>\n", x, top + plot_h + 44, xml_text(date).c_str());
        last_date = date;
        t += "</g>\n";
    }
    const int lx = left + n * (bar_w + gap) + gap + 16;
    for (int k = 0; k < 4; ++k) {
        t += format("<rect x=\"%d\" y=\"%d\" width=\"12\" height=\"12\" fill=\"%s\"/>", lx, top + k * 18, parts[k].colour);
        t += format("<text x=\"%d\" y=\"%d\">%s</text>\n", lx + 18, top + k * 18 + 10, parts[k].name);
    }
    t += format("<text x=\"%d\" y=\"%d\">%s%s (yield below)</text>\n", left, top + plot_h + 64, unit,
                f.chart_unit == ChartUnit::Week ? " from its Monday" : "");
    t += "</svg>\n";
    return t;
}

// The heading is written even when no cycle was found, so the answer is then "0 cycles in 0
// databases".
std::string serial_table(const SerialCycles& s) {
    std::string t = format("Serial number %s: %zu cycle%s in %zu database%s\n", fit(visible(s.serial), 32).c_str(),
                           s.cycles.size(), s.cycles.size() == 1 ? "" : "s", s.databases, s.databases == 1 ? "" : "s");
    if (s.cycles.empty()) return t;
    t += format("\n%-19s %-9s %-6s %-8s %-12s %s\n", "Start (local)", "Verdict", "Mode", "Model", "Station", "Database");
    for (const CycleDetail& c : s.cycles) {
        t += format("%-19s %-9s %-6s %-8s %-12s %s\n", c.local_start.c_str(), c.verdict.c_str(), fit(c.mode, 6).c_str(),
                    fit(visible(screen_model(c.model)), 8).c_str(), fit(visible(c.station), 12).c_str(),
                    fit(visible(base_name(c.source)), 20).c_str());
        // The second line appears only for a cycle that recorded a step or a message, so a plain
        // cycle takes one line.
        if (!c.message.empty() || !c.step.empty())
            t += "    " + fit(visible(c.step) + ": " + visible(c.message), 76) + "\n";
    }
    return t;
}

// Here each text is converted as it is written: serial_cycles returns the cycles as the sources
// hold them, with the stored model code and raw text. The table and the JSON of a serial number do
// the same.
std::string serial_csv(const SerialCycles& s) {
    std::string t = "start,utc_start,verdict,mode,model,buyer,station,program,release,step,message,cycle_s,database\n";
    for (const CycleDetail& c : s.cycles)
        t += csv_field(c.local_start) + "," + csv_field(c.utc_start) + "," + csv_field(c.verdict) + "," +
             csv_field(visible(c.mode)) + "," + csv_field(visible(screen_model(c.model))) + "," +
             csv_field(visible(c.buyer)) + "," + csv_field(visible(c.station)) + "," + csv_field(visible(c.program)) +
             "," + csv_field(visible(c.release)) + "," + csv_field(visible(c.step)) + "," +
             csv_field(visible(c.message)) + "," + format("%.2f", c.cycle_s) + "," + csv_field(visible(c.source)) + "\n";
    return t;
}

std::string serial_json(const SerialCycles& s) {
    std::string t = "{\n  \"serial\": " + json_string(visible(s.serial)) + ",\n  \"databases\": " +
                    std::to_string(s.databases) + ",\n  \"cycles\": [";
    for (size_t i = 0; i < s.cycles.size(); ++i) {
        const CycleDetail& c = s.cycles[i];
        t += std::string(i ? "," : "") + "\n    {\"start\": " + json_string(c.local_start) +
             ", \"utc_start\": " + json_string(c.utc_start) + ", \"verdict\": " + json_string(c.verdict) +
             ", \"mode\": " + json_string(visible(c.mode)) + ", \"model\": " + json_string(visible(screen_model(c.model))) +
             ", \"station\": " + json_string(visible(c.station)) + ", \"program\": " + json_string(visible(c.program)) +
             ", \"step\": " + json_string(visible(c.step)) + ", \"message\": " + json_string(visible(c.message)) +
             ", \"cycle_s\": " + format("%.2f", c.cycle_s) + ", \"database\": " + json_string(visible(c.source)) + "}";
    }
    t += "\n  ]\n}\n";
    return t;
}

// Returns 0 once the output asked for is written and 1 when a source, a query or the chart's file
// fails; for bad arguments it returns what tools::usage_error gives. Results go to out, errors and
// warnings to err, so out can be piped on.
int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error)) return tools::usage_error(err, "station-report", error);
    if (o.help || o.version) {
        std::fputs(o.help ? usage_text() : version_text().c_str(), out);
        return 0;
    }
    if (!check_sources(o, error)) {
        std::fprintf(err, "station-report: %s\n", visible(error).c_str());
        return 1;
    }
    if (!o.export_to.empty()) {
        // An export copies the first source given and ends the run; no figures are made.
        long long n = 0;
        if (!export_sqlite(o.files[0], o.export_to, n, error)) {
            std::fprintf(err, "station-report: %s\n", visible(error).c_str());
            return 1;
        }
        std::fprintf(out, "%s: %lld cycle%s copied to %s\n", visible(o.files[0]).c_str(), n, n == 1 ? "" : "s",
                     visible(o.export_to).c_str());
        return 0;
    }
    // One file given twice (by two names or links) is one database, read once.
    std::vector<std::unique_ptr<Source>> owned;
    std::vector<Source*> sources;
    std::map<std::pair<dev_t, ino_t>, std::string> files;
    for (const std::string& file : o.files) {
        struct stat st {};
        // Device and inode name the file itself, whatever path leads to it. A name that stat does
        // not find, such as a server's URL, skips this test and goes on to the opening below,
        // which reports what cannot be opened.
        if (::stat(file.c_str(), &st) == 0) {
            const auto [at, fresh] = files.emplace(std::make_pair(st.st_dev, st.st_ino), file);
            if (!fresh) {
                std::fprintf(err, "station-report: %s: the same file as %s, read once\n", visible(file).c_str(),
                             visible(at->second).c_str());
                continue;
            }
        }
        std::unique_ptr<Source> s = is_server_url(file) ? open_postgres_source(file, error) : open_sqlite_source(file, error);
        if (!s) {
            std::fprintf(err, "station-report: %s\n", visible(error).c_str());
            return 1;
        }
        if (!s->notice().empty()) std::fprintf(err, "station-report: warning: %s\n", visible(s->notice()).c_str());
        // The plain pointer must be taken before the move empties s. owned keeps the sources alive
        // until run returns, while sources is what the counting functions take.
        sources.push_back(s.get());
        owned.push_back(std::move(s));
    }
    // The flag decides and not the text, so an empty serial number is looked up as well and does
    // not turn into the full report.
    if (o.serial_given) {
        SerialCycles s;
        if (!serial_cycles(sources, o.serial, s, error)) {
            std::fprintf(err, "station-report: %s\n", visible(error).c_str());
            return 1;
        }
        // CSV goes before JSON should both be set; the full report below chooses the same way.
        const std::string text = o.csv ? serial_csv(s) : o.json ? serial_json(s) : serial_table(s);
        std::fputs(text.c_str(), out);
        return 0;
    }
    Figures f;
    if (!compute_figures(sources, o, f, error)) {
        std::fprintf(err, "station-report: %s\n", visible(error).c_str());
        return 1;
    }
    if (!o.model.empty() && f.total.cycles() == 0) {
        // A model or buyer no cycle has at all is most likely mistyped: say which there are.
        std::set<std::string> names;
        // Stays false only if no source knows the name. A model that merely has no cycles between
        // since and until gives no warning, just empty figures.
        bool known = false;
        for (Source* s : sources) {
            std::vector<std::pair<std::string, std::string>> pairs;
            if (!s->models(pairs, error)) {
                std::fprintf(err, "station-report: %s\n", visible(error).c_str());
                return 1;
            }
            for (const auto& [model, buyer] : pairs) {
                names.insert(screen_model(model));
                // The name is compared in the screen form and with the buyer, the two ways in
                // which query_of lets it match.
                if (screen_model(model) == o.model || buyer == o.model) known = true;
            }
        }
        if (!known) {
            std::string list;
            for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
            std::fprintf(err, "station-report: warning: no cycle of a model or buyer named \"%s\"%s%s%s\n",
                         visible(o.model).c_str(), list.empty() ? "" : " (the models: ", visible(list).c_str(),
                         list.empty() ? "" : ")");
        }
    }
    const std::string text = o.csv ? csv(f, o) : o.json ? json(f, o) : table(f, o);
    std::fputs(text.c_str(), out);
    // The chart comes after the report, so a file that cannot be written costs only the chart and
    // the exit code; the figures are already out.
    if (!o.svg.empty()) {
        std::ofstream s(o.svg, std::ios::binary);
        s << svg(f);
        // The stream buffers what it is given; without the flush a full disk would show only after
        // the test below.
        s.flush();
        if (!s) {
            std::fprintf(err, "station-report: %s: cannot be written\n", o.svg.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace station_report
