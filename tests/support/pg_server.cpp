/*
 * Builds a throwaway PostgreSQL cluster in a temporary folder, starts it on a loopback port and
 * creates the database that the queries then use. The constructor does the whole set-up in order;
 * a step that fails leaves its reason in why_not_ and ends the set-up there. Shell commands go
 * through one helper that switches user when the tests run as root, while SQL goes through libpq.
 * Stopping and starting again keep the port and the data folder, and freezing suspends the
 * server's processes without ending them.
 */
#include "support/pg_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>

namespace testing_support {

namespace {

const char kBin[] = "/usr/lib/postgresql/15/bin";
const char kUser[] = "nobody";  // the unprivileged user the server runs as when the tests run as root

// Binding to port 0 lets the kernel pick an unused port, which getsockname reads back; 0 means
// failure. The port is free only until another process takes it, so the constructor tries more
// than once.
int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// A file that cannot be opened gives an empty string. With the default, a log of 5000 bytes is cut
// from offset 3000.
std::string tail(const std::string& path, size_t chars = 2000) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string t = ss.str();
    return t.size() > chars ? t.substr(t.size() - chars) : t;
}

// A shell command's exit status, its output in out.
int run_command(const std::string& cmd, std::string& out) {
    out.clear();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the command and returns its wait status: exit code 3 comes back as 3, an
    // end by a signal as -1.
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

// cmd is put between single quotes, so it must contain none itself; double quotes, as in start(),
// are fine. Redirections inside cmd are done by the inner shell, so the log files belong to the
// server's user.
bool PgServer::sh(const std::string& cmd, std::string& out) const {
    return run_command(user_prefix_ + "sh -c '" + cmd + "' 2>&1", out) == 0;
}

PgServer::PgServer() {
    bin_ = kBin;
    // A password of its own: a sync of one test never reaches another test's server, should
    // that one take the port of a server this test stopped.
    std::random_device rd;
    char pw[40];
    std::snprintf(pw, sizeof pw, "line-%08x%08x", rd(), rd());
    password_ = pw;
    if (::access((bin_ + "/initdb").c_str(), X_OK) != 0 || ::access((bin_ + "/pg_ctl").c_str(), X_OK) != 0) {
        why_not_ = bin_ + "/initdb or pg_ctl is not installed (Debian package postgresql-15)";
        return;
    }
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char t[] = "/tmp/station-pg.XXXXXX";
    if (!mkdtemp(t)) {
        why_not_ = "no temporary folder";
        return;
    }
    dir_ = t;
    data_ = dir_ + "/data";
    // PostgreSQL refuses to run as root, so the folder is handed to an unprivileged user before
    // initdb creates the cluster in it.
    if (geteuid() == 0) {
        const passwd* pw = getpwnam(kUser);
        if (!pw || ::access("/usr/sbin/runuser", X_OK) != 0) {
            why_not_ = std::string("running as root, and no user \"") + kUser + "\" or no runuser to start the server as";
            return;
        }
        if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            why_not_ = "cannot hand " + dir_ + " to " + kUser;
            return;
        }
        user_prefix_ = std::string("/usr/sbin/runuser -u ") + kUser + " -- ";
    }
    ::chmod(dir_.c_str(), 0700);
    // The password for initdb, readable by the server's user only (gone after initdb); the
    // tests' own copy, of mode 0600, for the test's user.
    const passwd* owner = geteuid() == 0 ? getpwnam(kUser) : nullptr;
    auto own = [&](const std::string& path) {
        if (owner && ::chown(path.c_str(), owner->pw_uid, owner->pw_gid) != 0) return false;
        return true;
    };
    const std::string pw_init = dir_ + "/pw";
    {
        // The unnamed stream closes at the end of this statement, so the password is on disk
        // before initdb reads it.
        std::ofstream(pw_init) << password_;
        ::chmod(pw_init.c_str(), 0600);
        if (!own(pw_init)) {
            why_not_ = "cannot hand the password file to " + std::string(kUser);
            return;
        }
    }
    std::string out;
    if (!sh(bin_ + "/initdb --no-sync -D " + data_ + " -U station --pwfile=" + pw_init +
                " --auth=scram-sha-256 -E UTF8 --locale=C > " + dir_ + "/initdb.log",
            out)) {
        why_not_ = "initdb failed: " + out + tail(dir_ + "/initdb.log");
        return;
    }
    ::unlink(pw_init.c_str());
    // Kept outside dir_, which may belong to the server's user, so the destructor removes it
    // separately.
    char p[] = "/tmp/station-pgpass.XXXXXX";
    const int fd = mkstemp(p);  // mode 0600
    if (fd < 0 || ::write(fd, password_.data(), password_.size()) != static_cast<ssize_t>(password_.size())) {
        why_not_ = "cannot write the password file";
        return;
    }
    ::close(fd);
    password_file_ = p;
    // Loopback only, no Unix socket, small: several tests run servers side by side.
    std::ofstream(data_ + "/postgresql.conf", std::ios::app)
        << "listen_addresses = '127.0.0.1'\nunix_socket_directories = ''\n"
           "fsync = off\nshared_buffers = 32MB\nmax_connections = 40\n";
    // A failed start sets port_ back to 0, which asks for another try with a new port and later
    // tells the destructor that there is no server to stop.
    for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
        port_ = free_port();
        if (!start()) port_ = 0;
    }
    if (port_ == 0) {
        why_not_ = "the server did not start: " + tail(dir_ + "/server.log");
        return;
    }
    try {
        // The tests' database, as a factory's would be: owned by the sync's user.
        PGconn* c = PQconnectdb(("host=127.0.0.1 port=" + std::to_string(port_) + " dbname=postgres user=station password=" +
                                 password_).c_str());
        // Without a connection PQexec returns null, which PQresultStatus reports as a fatal error,
        // so a failed connection also ends in why_not_.
        PGresult* r = PQexec(c, "CREATE DATABASE factory");
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) why_not_ = std::string("CREATE DATABASE failed: ") + PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
    } catch (const std::exception& e) {
        why_not_ = e.what();
    }
}

PgServer::~PgServer() {
    // Suspended processes would not act on the stop request, and pg_ctl -w would wait for them.
    thaw();
    std::string out;
    if (port_) sh(bin_ + "/pg_ctl -D " + data_ + " -m immediate -w stop", out);
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    if (!password_file_.empty()) ::unlink(password_file_.c_str());
}

// Carries no password; query() appends it.
std::string PgServer::conninfo() const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=factory user=station";
}

std::string PgServer::url() const { return "postgresql://station@127.0.0.1:" + std::to_string(port_) + "/factory"; }

// -w waits up to 60 seconds for the server to be ready, so true means it can be connected to.
bool PgServer::start() {
    std::string out;
    return sh(bin_ + "/pg_ctl -D " + data_ + " -l " + dir_ + "/server.log -w -t 60 -o \"-p " + std::to_string(port_) +
                  "\" start",
              out);
}

// Immediate mode skips the clean shutdown, so the next start goes through crash recovery.
bool PgServer::stop() {
    std::string out;
    return sh(bin_ + "/pg_ctl -D " + data_ + " -m immediate -w stop", out);
}

// Unlike after stop(), the sockets stay open but nothing answers on them.
void PgServer::freeze() {
    std::ifstream f(data_ + "/postmaster.pid");
    pid_t master = 0;
    f >> master;
    // kill() with pid 0 would signal the test's own process group.
    if (master <= 0) return;
    frozen_ = {master};
    ::kill(master, SIGSTOP);  // first, so that it starts no new process meanwhile
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream st("/proc/" + std::string(e->d_name) + "/stat");
            std::string line;
            std::getline(st, line);
            // The process name stands in parentheses and may itself hold blanks or parentheses, so
            // the fields are counted from the last one. "812 (postgres) S 790" leaves "S 790",
            // hence parent 790.
            const size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            pid_t ppid = 0;
            rest >> state >> ppid;
            if (ppid == master) {
                ::kill(pid, SIGSTOP);
                frozen_.push_back(pid);
            }
        }
        closedir(d);
    }
}

void PgServer::thaw() {
    for (pid_t p : frozen_) ::kill(p, SIGCONT);
    frozen_.clear();
}

// Each call has a connection of its own, so temporary tables and session settings do not last to
// the next. A statement without rows gives an empty result; a failure throws.
std::vector<std::vector<std::string>> PgServer::query(const std::string& sql) const {
    PGconn* c = PQconnectdb((conninfo() + " password=" + password_).c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        const std::string e = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot connect: " + e);
    }
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
        // The message is copied first, since PQclear frees it.
        const std::string e = PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
        throw std::runtime_error(sql + ": " + e);
    }
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < PQntuples(r); ++i) {
        rows.emplace_back();
        // PQgetvalue gives an empty string for NULL, so the two look alike to the caller.
        for (int k = 0; k < PQnfields(r); ++k) rows.back().push_back(PQgetvalue(r, i, k));
    }
    PQclear(r);
    PQfinish(c);
    return rows;
}

std::string PgServer::scalar(const std::string& sql) const {
    const auto rows = query(sql);
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

std::string PgServer::log() const { return tail(dir_ + "/server.log"); }

}  // namespace testing_support
