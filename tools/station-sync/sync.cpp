/*
 * Ships a record's cycles to the server in a loop that survives failures on either side and runs
 * until a stop signal, or with --once until a pass finds nothing to send. Each pass opens
 * whichever of feed and server is missing, ships the rows after position, then reads the recent
 * rows again and ships those whose fingerprint changed. A failure drops the side that failed, and
 * a later pass opens it again. Position is taken from the server at each connection, so a restart
 * resumes from what the server holds. run() calls parse() and read_password_file() first, so bad
 * arguments end it before any connection.
 */
#include "station-sync/sync.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "builds/builds.h"
#include "common/command_line.h"
#include "platform/postgres/cycle_server.h"
#include "platform/sqlite/record_feed.h"
#include "platform/version.h"

namespace station_sync {

const char kUsage[] =
    "usage: station-sync [--once] [--password-file=FILE] [--source=NAME] [--timeout=SECONDS] RECORD CONNINFO\n"
    "Ships every cycle of the station's record RECORD to the PostgreSQL server of CONNINFO\n"
    "(libpq's key=value words or a postgresql:// URL, TLS as libpq offers it), each cycle once.\n"
    "  --once                 ship what is there and end (status 1 when it could not)\n"
    "  --password-file=FILE   the password, in a file that only its owner may read (mode 0600);\n"
    "                         without it libpq's own password file (~/.pgpass, PGPASSFILE) is used\n"
    "  --source=NAME          the record's name on the server (default HOST:RECORD's absolute path)\n"
    "  --timeout=SECONDS      give up an exchange with the server after this long (default 10)\n"
    "  --help, --version\n"
    "A password never goes on the command line.\n";

namespace {

// The handler does nothing but set this flag, as few calls are allowed inside a signal handler;
// the loops test it.
volatile sig_atomic_t g_stop = 0;
void on_stop(int) { g_stop = 1; }

// Sleeps ms unless a stop signal comes first.
void pause_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the time left back into t, so a signal other than a stop resumes the rest
    // of the pause instead of starting it over.
    while (!g_stop && nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// The last rows of the record may still change: the station completes a cycle's row after its
// first commit (its OK is kept before the jig's pulse, the cycle's later facts when it ends),
// before it keeps the next cycles. A row is read again, and shipped again when it changed, until
// it has been read again at a time when kTail later rows were already there.
constexpr int64_t kTail = 16;

// A row's values as one text, to tell a changed row.
std::string fingerprint(const platform::FeedRow& r) {
    std::string k;
    // A null gives "-" and a value "+" before its text, so null and empty text differ: a, null,
    // empty become +a, -, +, each followed by the separator byte.
    for (const auto& v : r.values) {
        k += v ? '+' + *v : std::string("-");
        k += '\x1f';
    }
    return k;
}

std::string host_name() {
    // The buffer is zeroed and its last byte is kept from gethostname, so a name cut short still
    // ends in a null.
    char h[HOST_NAME_MAX + 1] = {};
    if (gethostname(h, sizeof h - 1) != 0 || !h[0]) return "station";
    return h;
}

}  // namespace

// Returns 0 to go on, -1 for help, -2 for the version, or the usage status with the reason in
// error. Help and version are answered before the operands are counted, so they work without a
// record.
int parse(int argc, const char* const* argv, Options& o, std::string& error) {
    tools::CommandLine line;
    if (!line.parse(argc, argv, {{"--once", false}, {"--password-file", true}, {"--source", true}, {"--timeout", true}},
                    error))
        return tools::kUsageStatus;
    if (line.help()) return -1;
    if (line.version()) return -2;
    o.once = line.has("--once");
    o.password_file = line.value("--password-file");
    o.source = line.value("--source");
    // Without the option timeout_s keeps the default that Options gives it.
    if (line.has("--timeout")) {
        long t = 0;
        if (!tools::number_in_range("--timeout", line.value("--timeout"), 1, 3600, t, error)) return tools::kUsageStatus;
        o.timeout_s = static_cast<int>(t);
    }
    const std::vector<std::string>& positional = line.operands();
    if (positional.size() != 2) {
        error = positional.size() < 2 ? "a record and a connection string are needed" : "too many arguments";
        return tools::kUsageStatus;
    }
    o.record = positional[0];
    o.conninfo = positional[1];
    if (!platform::check_conninfo(o.conninfo, error)) return tools::kUsageStatus;
    // The server keeps the shipped position under this name, so it must be the same at each start.
    // The absolute, normalized path makes it independent of how RECORD was typed: ../rec/a.db
    // started from /data gives /rec/a.db. If the path cannot be made absolute, it is used as
    // given.
    if (o.source.empty()) {
        std::error_code ec;
        const std::filesystem::path abs = std::filesystem::absolute(o.record, ec);
        o.source = host_name() + ":" + (ec ? o.record : abs.lexically_normal().string());
    }
    return 0;
}

bool read_password_file(const std::string& path, std::string& password, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = path + ": cannot be read";
        return false;
    }
    // The checks ask the open descriptor, not the path, so they hold for the very file that is
    // read below.
    struct stat s {};
    if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        ::close(fd);
        error = path + ": not a file";
        return false;
    }
    // Any permission bit for group or others refuses the file: 0640 leaves 040 and fails, while
    // 0600 and 0400 leave 0.
    if (s.st_mode & 077) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(s.st_mode & 07777));
        error = path + ": others may read it (mode " + mode + "); a password file must be of mode 0600";
        return false;
    }
    std::string text;
    // Reading stops once 4096 bytes are held, which bounds the memory a wrong file can take.
    char buf[512];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 4096) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    // Only the first line counts, and a carriage return before its end is dropped; other spaces
    // stay part of the password.
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) {
        error = path + ": holds no password";
        return false;
    }
    password = text;
    return true;
}

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    Options o;
    std::string error;
    const int p = parse(argc, argv, o, error);
    if (p == -1) {
        std::fputs(kUsage, out);
        return 0;
    }
    if (p == -2) {
        std::fputs(platform::version_text("station-sync", station::release_number(station::kStamperBuild)).c_str(), out);
        return 0;
    }
    if (p != 0) return tools::usage_error(err, "station-sync", error);
    std::string password;
    if (!o.password_file.empty() && !read_password_file(o.password_file, password, error)) {
        std::fprintf(err, "station-sync: %s\n", error.c_str());
        return 1;
    }
    // Cleared so that a second call in the same process does not stop at once.
    g_stop = 0;
    struct sigaction sa {};
    sa.sa_handler = on_stop;  // no SA_RESTART: a sleep ends at once
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    auto say = [&](const std::string& text) {
        std::fprintf(err, "station-sync: %s\n", text.c_str());
        std::fflush(err);
    };
    std::unique_ptr<platform::RecordFeed> feed;
    std::unique_ptr<platform::CycleServer> server;
    int64_t position = 0;
    long backoff_ms = 1000;
    std::string last_trouble;
    long long shipped = 0, new_on_server = 0;
    bool server_was_down = false;
    // A trouble is said with the time of the next try, and the pause before it grows.
    auto trouble = [&](const std::string& what) {
        // With --once there is no next try: the trouble is said without a pause, and each caller
        // then returns 1.
        if (o.once) {
            say(what);
            return;
        }
        say(what + "; trying again in " + std::to_string((backoff_ms + 999) / 1000) + " s (the station goes on recording)");
        last_trouble = what;
        pause_ms(backoff_ms);
        // The pause doubles from 1 s to max_backoff_s; only a successful connection sets it back.
        backoff_ms = std::min<long>(backoff_ms * 2, o.max_backoff_s * 1000L);
    };
    // The upper bound of a batch. From 61 columns on the parameter limit lowers it: 60 columns
    // still allow 1000 rows, 100 columns allow 600.
    const int batch_limit = 1000;
    std::map<int64_t, std::string> sent;  // the rows that may still change, as last shipped
    int64_t check_from = 1;                // rows from here on are read again
    auto remember = [&](const std::vector<platform::FeedRow>& rows) {
        // Rows below check_from are not read again, so their fingerprints are dropped and the map
        // stays small. Callers that move check_from must do so before this call.
        for (const platform::FeedRow& r : rows) sent[r.id] = fingerprint(r);
        while (!sent.empty() && sent.begin()->first < check_from) sent.erase(sent.begin());
    };
    while (!g_stop) {
        // The server goes too, because connecting again compares its position with the new file;
        // the old file's fingerprints mean nothing there.
        if (feed && feed->replaced()) {
            say(o.record + " was replaced or removed; reading it again");
            feed.reset();
            server.reset();
            sent.clear();
        } else if (feed && feed->layout_changed()) {
            // Dropping the server makes the next connection call prepare() with the new columns.
            say(o.record + ": its layout changed; carrying its columns again");
            feed.reset();
            server.reset();
            sent.clear();
        }
        if (!feed) {
            feed = platform::RecordFeed::open(o.record, error);
            if (!feed) {
                trouble("cannot read the record: " + error);
                if (o.once) return 1;
                continue;
            }
        }
        if (!server) {
            server = platform::CycleServer::connect(o.conninfo, password, o.timeout_s, error);
            platform::ShippedPosition at;
            std::string id_there;
            // The chain stops at the first failure, so error holds that step's reason.
            bool ok = server && server->prepare(feed->columns(), error) && server->position(o.source, at, error) &&
                      feed->cycle_id_at(at.last_id, id_there, error);
            // A row number alone cannot tell two files apart, so the cycle id at the last shipped
            // row must match too. A server with no position yet (0) has nothing to compare.
            if (ok && at.last_id > 0 && id_there != at.last_cycle_id) {
                say("the server's position for " + o.source +
                    " does not match this record (another file at its path); shipping it from the start, each cycle still once");
                ok = server->forget(o.source, error);
                at = {};
            }
            if (!ok) {
                server.reset();
                server_was_down = true;
                trouble("server unreachable: " + error);
                if (o.once) return 1;
                continue;
            }
            position = at.last_id;
            // The tail is offered again once: what of it reached the server is not known.
            sent.clear();
            // At position 100 this gives 85, so rows 85 to 100 are offered again; at position 5 it
            // gives 1. With sent empty, each of them counts as changed.
            check_from = std::max<int64_t>(1, position - kTail + 1);
            if (server_was_down && !last_trouble.empty()) say("server reachable again; shipping from row " + std::to_string(position));
            server_was_down = false;
            last_trouble.clear();
            backoff_ms = 1000;
        }
        // Fewer rows per statement for a wide record: a statement takes at most 65535 parameters.
        const int limit = std::max(1, std::min<int>(batch_limit, 60000 / static_cast<int>(std::max<size_t>(1, feed->columns().size()))));
        std::vector<platform::FeedRow> rows;
        // Only the feed is dropped: the connection and position stay valid, and reading goes on
        // from there.
        if (!feed->read(position, limit, rows, error)) {
            feed.reset();
            trouble("cannot read the record: " + error);
            if (o.once) return 1;
            continue;
        }
        if (!rows.empty()) {
            int inserted = 0;
            // Position moves only after the server took the batch. After a failure the next
            // connection asks the server where to resume, so no row is skipped.
            if (!server->ship(o.source, rows, inserted, error)) {
                server.reset();
                server_was_down = true;
                trouble("could not ship to the server: " + error);
                if (o.once) return 1;
                continue;
            }
            position = rows.back().id;
            shipped += static_cast<long long>(rows.size());
            new_on_server += inserted;
            remember(rows);
        }
        // The rows that may have changed since they were shipped (those just shipped included:
        // the station may have completed one since the read).
        std::vector<platform::FeedRow> tail, changed;
        const int64_t settled_after = position - kTail;  // rows read before this second read
        // The read starts after check_from - 1 and asks for as many rows as there are numbers up
        // to position. An empty record (position 0, check_from 1) skips it.
        if (position >= check_from &&
            !feed->read(check_from - 1, static_cast<int>(position - check_from + 1), tail, error)) {
            feed.reset();
            trouble("cannot read the record: " + error);
            if (o.once) return 1;
            continue;
        }
        for (platform::FeedRow& r : tail) {
            const auto at = sent.find(r.id);
            // A row without a fingerprint has not been shipped over this connection, so it goes
            // again.
            if (at == sent.end() || at->second != fingerprint(r)) changed.push_back(std::move(r));
        }
        if (!changed.empty()) {
            int inserted = 0;
            if (!server->ship(o.source, changed, inserted, error)) {
                server.reset();
                server_was_down = true;
                trouble("could not ship to the server: " + error);
                if (o.once) return 1;
                continue;
            }
            // shipped is left alone, as these rows were counted before or belong to an earlier
            // run.
            new_on_server += inserted;
        }
        // Moves only once the second read and its shipping succeeded. With check_from 85 and
        // position 110, rows 85 to 110 were just read again; those up to 94 had 16 later rows and
        // are settled, so the next pass starts at 95.
        check_from = std::max(check_from, settled_after + 1);
        remember(changed);
        // Goes on without a pause while there is work, so a backlog is shipped batch after batch;
        // --once ends only after a pass that found nothing new or changed.
        if (!rows.empty() || !changed.empty()) continue;
        if (o.once) break;
        pause_ms(o.poll_ms);
    }
    if (o.once)
        say("shipped " + std::to_string(shipped) + " cycles of " + o.record + " (" + std::to_string(new_on_server) +
            " new on the server)");
    return 0;
}

}  // namespace station_sync
