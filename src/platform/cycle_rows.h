#pragma once
// A station's cycles as rows to carry from one store to another: the columns as the station's
// record declares them and each row's values as text, so that a column the station adds later
// is carried without a change here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FeedColumn {
    std::string name;
    std::string type;  // "INTEGER", "REAL" or "TEXT": the column's declared affinity
};

struct FeedRow {
    int64_t id = 0;          // the row's place in its file (rowid), increasing in commit order
    std::string cycle_id;    // the cycle's own id, the same in every copy of the file
    std::vector<std::optional<std::string>> values;  // one per column, as text (nullopt: NULL)
};

}  // namespace platform
