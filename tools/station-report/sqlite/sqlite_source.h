#pragma once
// The report's source for a station's SQLite record file (row layouts 1 and 2), and the
// consistent copy of such a file. The only file of the report that speaks SQL.
#include <memory>
#include <string>
#include <vector>

#include "station-report/source.h"

namespace station_report {

// Opens the record at path for reading; nullptr with the reason in error. The file is never
// created or changed, except that a reader allowed to write it adds the indexes the report
// reads by when they are missing and no station has the file open (report_indexes). A reader
// that may not write is read-only, and on read-only media (where SQLite cannot make its
// shared-memory file) the file is read as it lies on the medium. No -wal or -shm file is left
// behind by this reader.
std::unique_ptr<Source> open_sqlite_source(const std::string& path, std::string& error);

// The indexes the report reads by, as SQL for a record of row layout 1 or 2: the cycles in
// UTC order with every column the figures count (so that a report reads the index alone,
// never the rows with their EDID blocks), and the look-ups by serial number, label and model.
std::vector<std::string> report_indexes(int layout);

// The SQL a report reads a record's cycles with, and the SQL of the look-up of one serial
// number (for a look at their plans).
std::string facts_query(int layout, const Query& q);
std::string serial_query(int layout);

// Copies the record at path to the new file to, consistent at one moment, through SQLite's
// online backup API (the station may go on writing meanwhile). The copy keeps its journal in
// the file itself (no -wal beside it), so it can be read anywhere, read-only media included.
// to must not exist. cycles gets the number of cycles copied; false with the reason.
bool export_sqlite(const std::string& path, const std::string& to, long long& cycles, std::string& error);

}  // namespace station_report
