#pragma once
// The factory's record on a PostgreSQL server: every station's cycles in one table of a schema
// of its own (made and upgraded on first use), each cycle once by its cycle id, and for each
// record that ships to it the position up to which it has shipped, kept in the same
// transaction as the rows. The only file that speaks to the server; values always travel as
// bound parameters.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cycle_rows.h"

namespace platform {

// The schema's version on the server (factory.schema_version).
constexpr int kServerSchemaVersion = 2;

// The connection string (key=value words or a postgresql:// URL) is one libpq reads and holds
// no password (a command line is seen by every user of the machine); false with the reason.
bool check_conninfo(const std::string& conninfo, std::string& error);

struct ShippedPosition {
    int64_t last_id = 0;        // the record's rows up to this id are on the server
    std::string last_cycle_id;  // the cycle id of that row, to tell a replaced file
};

class CycleServer {
public:
    // Connects (password "" leaves it to libpq: its password file, or none); every exchange,
    // the connection's included, is given up after timeout_s seconds without an answer.
    // nullptr with the reason in error.
    static std::unique_ptr<CycleServer> connect(const std::string& conninfo, const std::string& password,
                                                int timeout_s, std::string& error);
    ~CycleServer();

    // Makes or upgrades the schema, adds every column of the station's record the table does
    // not have yet, and the report's indexes; false with the reason.
    bool prepare(const std::vector<FeedColumn>& columns, std::string& error);
    // Where the record known by source has shipped to (0 when it has not shipped yet).
    bool position(const std::string& source, ShippedPosition& p, std::string& error);
    // Forgets the position of source (its file was replaced): it ships from the start again.
    bool forget(const std::string& source, std::string& error);
    // Ships rows (those of the columns given to prepare) and moves the position of source on to
    // the last of them, in one transaction: both or neither. A cycle already on the server takes
    // the row's values when they are a later state of it (its utc_end not earlier) and differ;
    // otherwise it is left as it is. inserted is how many were new.
    bool ship(const std::string& source, const std::vector<FeedRow>& rows, int& inserted, std::string& error);

    struct Conn;

private:
    CycleServer() = default;
    std::unique_ptr<Conn> c_;
    std::vector<FeedColumn> columns_;
    std::string insert_head_, upsert_tail_;
};

}  // namespace platform
