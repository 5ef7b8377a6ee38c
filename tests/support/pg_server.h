#pragma once
// A PostgreSQL server of the test's own: the packaged initdb and pg_ctl in a temporary folder,
// run as an unprivileged user (the server refuses to run as root), on a free port of
// 127.0.0.1 only, with password authentication. A test that cannot have one skips with the
// reason (PG_SERVER_OR_SKIP). Shared by the tests and the benchmarks.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    bool up() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    int port() const { return port_; }

    // The connection string of the test database, without the password, and a 0600 file that
    // holds it.
    std::string conninfo() const;
    std::string url() const;
    const std::string& password_file() const { return password_file_; }
    const std::string& password() const { return password_; }

    // Stops the server at once (as a crash does) and starts it again on the same port.
    bool stop();
    bool start();
    // Freezes every process of the server (SIGSTOP), and lets them go on (SIGCONT).
    void freeze();
    void thaw();

    // Runs SQL on the test database; its rows as text ("" for NULL). Throws on an error.
    std::vector<std::vector<std::string>> query(const std::string& sql) const;
    std::string scalar(const std::string& sql) const;

    // The server's log, for a failing test's message.
    std::string log() const;

private:
    bool sh(const std::string& cmd, std::string& out) const;  // as the server's user
    std::string dir_, data_, bin_, user_prefix_, password_file_, password_;
    std::string why_not_;
    int port_ = 0;
    std::vector<pid_t> frozen_;
};

}  // namespace testing_support

#define PG_SERVER_OR_SKIP(pg)                                                         \
    do {                                                                              \
        if (!(pg).up()) GTEST_SKIP() << "no PostgreSQL server for this test: " << (pg).why_not(); \
    } while (0)
