// The tests' own PostgreSQL server: it runs as a user that is not root, listens on 127.0.0.1
// only, asks for the password, and can be stopped, started again and frozen.
#include "support/pg_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace {

using testing_support::PgServer;

bool answers(const PgServer& pg, const std::string& extra = "") {
    PGconn* c = PQconnectdb((pg.conninfo() + " connect_timeout=2 password=" + pg.password() + extra).c_str());
    const bool ok = PQstatus(c) == CONNECTION_OK;
    PQfinish(c);
    return ok;
}

TEST(PgServerHarness, RunsUnprivilegedOnLoopbackWithPasswords) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    EXPECT_EQ(pg.scalar("SELECT current_setting('listen_addresses')"), "127.0.0.1");
    EXPECT_EQ(pg.scalar("SELECT current_setting('server_version_num')").substr(0, 2), "15");
    // The server process's owner, as the data folder's: never root.
    const std::string dir = pg.scalar("SELECT current_setting('data_directory')");
    std::ifstream pidfile(dir + "/postmaster.pid");
    int pid = 0;
    pidfile >> pid;
    ASSERT_GT(pid, 0);
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line, uid;
    while (std::getline(status, line))
        if (line.rfind("Uid:", 0) == 0) uid = line;
    EXPECT_EQ(uid.find("\t0\t"), std::string::npos) << uid;
    // A wrong password is refused.
    PGconn* c = PQconnectdb((pg.conninfo() + " connect_timeout=2 password=wrong").c_str());
    EXPECT_NE(PQstatus(c), CONNECTION_OK);
    EXPECT_NE(std::string(PQerrorMessage(c)).find("password authentication failed"), std::string::npos)
        << PQerrorMessage(c);
    PQfinish(c);
}

TEST(PgServerHarness, StopsStartsFreezesAndThaws) {
    PgServer pg;
    PG_SERVER_OR_SKIP(pg);
    pg.query("CREATE TABLE kept (n INTEGER); INSERT INTO kept VALUES (7)");
    ASSERT_TRUE(pg.stop());
    EXPECT_FALSE(answers(pg));
    ASSERT_TRUE(pg.start()) << pg.log();
    EXPECT_EQ(pg.scalar("SELECT n FROM kept"), "7");
    pg.freeze();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(answers(pg));  // the connection's time-out, not a refusal
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
    pg.thaw();
    EXPECT_TRUE(answers(pg));
}

}  // namespace
