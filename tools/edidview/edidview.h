#pragma once
// edidview: an EDID file shown as the station shows it after loading it as a data file, on a
// headless machine, with the screens printed as text. The tool's main is run(); the pieces
// are here so that tests and benchmarks use them in one process.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "station/build.h"

namespace station {
struct Station;
}

namespace station::edidview {

struct Input {
    enum class Form { Binary, StationHex, HexDump };
    Form form = Form::Binary;
    // 128 or 256 bytes: as the station's reader assembles them for a data file, else the file's.
    std::vector<uint8_t> bytes;
    std::string text;  // a data file's characters (text mode), for the station's reader
    int digits = 0;    // a data file's digits (line ends after them not counted)
    std::string note;  // one line when the station reads a data file otherwise than a hex dump
    // More lines for standard error: a checksum byte that does not make its block sum to 0
    // (the screen shows the one the station computes), bytes of a raw file left over.
    std::vector<std::string> notes;
    bool edid2 = false;  // a 256-byte EDID 2.0 block (version byte 2x, no 1.x header)
};

// Reads an EDID from file contents: raw bytes (128, or 256 when the base block announces an
// extension), a data file as the station's reader takes it (hex digits and line ends only), or
// a whitespace-separated hex dump inside other text. as_dump: a data file too is read as a
// plain hex dump. false with the reason when it is none of these or not an EDID.
bool parse_input(std::string_view content, Input& in, std::string& why, bool as_dump = false);
bool read_input(const std::string& path, Input& in, std::string& why, bool as_dump = false);

// The station's data-file form: upper-case digit pairs, no separators.
std::string to_station_hex(const std::vector<uint8_t>& bytes);

// A headless station holding one loaded EDID.
class Viewer {
public:
    explicit Viewer(const Build& build);
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Loads the EDID as the station loads a data file: the data file through the station's
    // reader when it is in the station's form, then the model lookup. false with the reason.
    bool load(const std::string& path, const Input& in, std::string& why);
    // The main screen with descriptor tno, and the standard-timing view over it.
    std::string main_screen(int tno);
    std::string standard_screen(int tno);
    Station& station();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The whole tool: arguments without the program name; returns the exit status.
int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace station::edidview
