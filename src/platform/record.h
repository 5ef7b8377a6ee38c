#pragma once
// The production record: what the station says about each cycle, told to one sink as the
// cycle goes (started, label, written, read back, verdict). A store behind it keeps one row per
// cycle; the null sink keeps nothing (--record off, unit tests).
#include <string>
#include <vector>

namespace platform {

enum class Verdict { Ok, Ng, Refused, Cancelled };

// "OK", "NG", "refused", "cancelled": the words the store and the report use.
const char* verdict_name(Verdict v);

struct CycleStart {
    std::string local_start, utc_start;  // "YYYY-MM-DD hh:mm:ss"; UTC from the clock's epoch
    int utc_offset_min = 0;              // local time minus UTC at the start, minutes
    std::string station;                 // the station's name ("" the host name)
    std::string program, release;        // "stamper", "4.45.11"
    std::string build_id;                // the build as --version names it
    std::string mode, options;           // "write", the station's command-line arguments
    std::string data_file, data_sha256;  // the loaded file(s) ("A.HEX+D.HEX" for two) and hex digests
    std::string models_sha256;           // digest of the model file in force ("" the built-in table only)
    std::string buyer, model;            // the buyer row's name; manufacturer and product code
};

struct CycleWritten {
    std::string serial_hex;       // ID serial number bytes 12 to 15, as hex ("" none written)
    std::string descriptor;       // the serial-number descriptor's text ("" none)
    std::string production_date;  // the week and year written ("2026-W05", "2026"; "" none)
    std::string edid_hex;         // every byte written (both EDIDs of a dual monitor, one after the other)
};

struct CycleEnd {
    std::string local_end, utc_end;
    Verdict verdict = Verdict::Cancelled;
    std::string step;        // the step that failed or refused ("" for OK)
    std::string message;     // its message as the screen showed it
    double cycle_s = 0;      // from the cycle's start to its verdict
    bool pqs_delivered = false;
    bool cms_written = false;
    std::string pqs_label, box_label;  // the PQS label; the second (box) label of the check ("" none)
    int retries = 0;                   // bus tries beyond the first (pages, reads, MCU frames)
    int bus_speed = 0;                 // the slowest bus speed level used (the delay multiplier, 1 full speed)
    bool completed_later = false;      // the OK row before the pulse: the cycle's end completes it
};

class CycleSink {
public:
    virtual ~CycleSink() = default;
    virtual void cycle_started(const CycleStart& c) = 0;
    // Each label read in the cycle (a set and a box label are two).
    virtual void label(const std::string& text) = 0;
    virtual void written(const CycleWritten& w) = 0;
    // What the cycle has read back so far (both EDIDs of a dual monitor, one after the other).
    virtual void read_back(const std::string& edid_hex) = 0;
    // Keeps the cycle's row (committed) before this returns. Called again for the same cycle
    // (the OK row is kept before the jig's pulse, its later facts when the cycle ends) it
    // replaces that row. False when it could not be kept now; trouble() then says why (a row
    // held back by a busy file is kept in memory and written at the next chance).
    virtual bool verdict(const CycleEnd& e) = 0;
    // Why the record is not being kept ("" while it is).
    virtual std::string trouble() const { return {}; }
    // Something the operator is told once (the file was replaced, rows written late); "" none.
    virtual std::string take_notice() { return {}; }
    // The program ends: rows still held are written (waiting a while for a busy file); what
    // could not be kept, one line per cycle.
    virtual std::vector<std::string> finish() { return {}; }
    // Where it is kept ("" nowhere).
    virtual std::string where() const { return {}; }
};

class NullSink final : public CycleSink {
public:
    void cycle_started(const CycleStart&) override {}
    void label(const std::string&) override {}
    void written(const CycleWritten&) override {}
    void read_back(const std::string&) override {}
    bool verdict(const CycleEnd&) override { return true; }
};

// A new cycle's id: 128 random bits from the kernel, as 32 lower-case hex digits.
std::string new_cycle_id();

// The PC's host name ("station" when it has none).
std::string host_name();

// SHA-256 of bytes, as 64 lower-case hex digits.
std::string sha256_hex(const std::string& bytes);

}  // namespace platform
