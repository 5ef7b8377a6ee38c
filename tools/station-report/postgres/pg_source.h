#pragma once
// The report's source for the factory's PostgreSQL server (the cycles station-sync ships):
// the server filters and orders the cycles, and hands out only the facts the report counts.
// The only file of the report that speaks to the server.
#include <memory>
#include <string>

#include "station-report/source.h"

namespace station_report {

// A source name the server's source takes: a postgresql:// (or postgres://) URL.
bool is_server_url(const std::string& name);

// Connects to the server of url (its password from libpq's password file, ~/.pgpass or
// PGPASSFILE, never in the URL); nullptr with the reason in error.
std::unique_ptr<Source> open_postgres_source(const std::string& url, std::string& error);

}  // namespace station_report
