#pragma once
// The report's source for the factory's PostgreSQL server (the cycles station-sync ships):
// the server filters and orders the cycles, and hands out only the facts the report counts.
// The only file of the report that speaks to the server.
#include <memory>
#include <string>

#include "station-report/report.h"
#include "station-report/source.h"

namespace station_report {

// A source name the server's source takes: a postgresql:// (or postgres://) URL.
bool is_server_url(const std::string& name);

// Connects to the server of url (its password from libpq's password file, ~/.pgpass or
// PGPASSFILE, never in the URL); nullptr with the reason in error.
std::unique_ptr<Source> open_postgres_source(const std::string& url, std::string& error);

// The figures of a server's source (one opened by open_postgres_source) counted by the server
// itself: the filters, the counts per model, period and hour, each monitor's first test, the
// failure reasons and the serial numbers written twice, each a query grouped there; the same
// figures as figures() makes of the source's cycles. The chart is left to chart_of. False with
// the reason in error.
bool server_figures(Source& s, const Query& q, bool per_day, Figures& f, std::string& error);

}  // namespace station_report
