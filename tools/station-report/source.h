#pragma once
// Where the report's cycles come from: one production record (a station's SQLite file today,
// another kind of store later) behind one interface. A source filters and orders its cycles
// itself and hands out only the few facts the report counts (never the EDID blocks); the
// report merges the sources, counts each cycle once, and renders what it computed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace station_report {

// One cycle's facts as the report counts them. The views stay valid until the cursor that gave
// them moves on. A fact that the figures do not count for the cycle's verdict may be left empty
// (a million cycles are read for one report): step and message count for NG and refused, the
// label for OK and NG, the mode and the serial number for OK.
struct CycleFacts {
    std::string_view local_start, utc_start;  // "YYYY-MM-DD hh:mm:ss"
    std::string_view model;                   // as the station stores it ("QJX 1540")
    std::string_view buyer, verdict, mode;
    std::string_view label;                   // the first label read ("" without one)
    std::string_view serial;                  // the serial number's text as written ("" for none)
    std::string_view step, message;
    std::array<uint8_t, 16> id{};             // the cycle's unique id, the same in every copy
};

// A cycle with what a look-up of one serial number shows besides the facts.
struct CycleDetail {
    std::string local_start, utc_start, station, program, release, mode, model, buyer;
    std::string labels, serial, verdict, step, message;
    double cycle_s = 0;
    std::array<uint8_t, 16> id{};
    std::string source;
};

// The filters a source applies itself (each empty for "any").
struct Query {
    std::string since, until;  // local start, "YYYY-MM-DD hh:mm:ss": since <= start < until
    std::string model;         // a model as stored; a cycle of this model or of buyer passes
    std::string buyer;
    bool ids = true;  // CycleFacts::id wanted (merging sources); false leaves it unset
};

class Cursor {
public:
    virtual ~Cursor() = default;
    // The next cycle into c; false at the end or on a fault (then error() says which).
    virtual bool next(CycleFacts& c) = 0;
    virtual std::string error() const = 0;
};

class Source {
public:
    virtual ~Source() = default;
    // As the report names it (the file's path).
    virtual const std::string& name() const = 0;
    // The cycles that pass the query, oldest first by UTC start.
    virtual std::unique_ptr<Cursor> cycles(const Query& q) = 0;
    // Every cycle whose serial number text or first label is serial, oldest first; false with
    // the reason in error.
    virtual bool serial(const std::string& serial, std::vector<CycleDetail>& out, std::string& error) = 0;
    // About how many cycles the source holds at most (to size the report's tables once).
    virtual long long size_hint() { return 0; }
    // Every (model as stored, buyer) pair the source holds.
    virtual bool models(std::vector<std::pair<std::string, std::string>>& out, std::string& error) = 0;
    // What the reader of the report should know about how this source was read ("" if nothing).
    virtual std::string notice() const { return ""; }
};

}  // namespace station_report
