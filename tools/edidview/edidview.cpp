#include "edidview/edidview.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "builds/builds.h"
#include "common/command_line.h"
#include "data/loaddata.h"
#include "data/modelinf.h"
#include "data/modelinf2.h"
#include "data/param.h"
#include "data/param2.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/version.h"
#include "station/video.h"
#include "station/station.h"
#include "viewer/decoding.h"

namespace station::edidview {

namespace {

// An EDID file is at most 256 bytes, and a dump with the text around it a few pages.
constexpr size_t kMostInputBytes = 1u << 20;

constexpr uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

bool has_header(const uint8_t* p) { return std::memcmp(p, kHeader, 8) == 0; }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int hex_value(char c) {
    if (c <= '9') return c - '0';
    if (c >= 'a') return c - 'a' + 10;
    return c - 'A' + 10;
}

// 256 bytes when there are that many and the base block announces an extension.
size_t edid_size(const uint8_t* p, size_t available) { return (available >= 256 && p[126] != 0) ? 256 : 128; }

// An EDID 2.0 block: 256 bytes without the 1.x header, its first byte the version 2.
bool is_edid2(const uint8_t* p, size_t available) { return available >= 256 && !has_header(p) && (p[0] >> 4) == 2; }

bool looks_binary(std::string_view c) {
    for (unsigned char ch : c)
        if ((ch < 0x20 && ch != '\n' && ch != '\r' && ch != '\t' && ch != 0x1A && ch != '\f') || ch >= 0x7F)
            return true;
    return false;
}

// The text as the station's reader sees it: carriage returns dropped, Ctrl-Z ends the file.
std::string text_mode(std::string_view c) {
    std::string t;
    for (char ch : c) {
        if (ch == 0x1A) break;
        if (ch != '\r') t.push_back(ch);
    }
    return t;
}

// What the station's reader takes for a data file: hex digits and line ends only (carriage
// returns and a Ctrl-Z end are text mode's). The reader refuses line ends inside the digits.
bool data_file_form(const std::string& t) {
    bool digit = false;
    for (char c : t) {
        if (c == '\n') continue;
        if (!is_hex(c)) return false;
        digit = true;
    }
    return digit;
}

// The station's reading of a data file: the reading its reader makes of the characters.
DataFileReading station_reading(const std::string& t, size_t file_size) {
    DataFileReading r;
    for (char c : t)
        if (!r.take(static_cast<unsigned char>(c))) break;
    r.file_bytes = static_cast<long long>(file_size);
    return r;
}

// The checksum byte at the end of [from, to] made as the station makes it.
void make_checksum(std::vector<uint8_t>& b, size_t from, size_t to) {
    unsigned sum = 0;
    for (size_t k = from; k < to; ++k) sum += b[k];
    b[to] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

// A data file's digits read as a plain hex dump: digit pairs in either case, line ends
// skipped, a digit left over at the end dropped. The block size by the EDID's own rule (256
// bytes for an EDID 2.0 block or a base block that announces an extension); a missing last
// pair, the checksum, is made as the station makes it. digits: those the block holds from the
// file.
bool parse_digit_dump(const std::string& t, Input& in, std::string& why) {
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : t) {
        if (!is_hex(c)) continue;
        if (high < 0) {
            high = hex_value(c);
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | hex_value(c)));
            high = -1;
        }
    }
    if (bytes.size() < 127) {
        why = "too short: " + std::to_string(2 * bytes.size() + (high >= 0)) +
              " of 256 digits as a hex dump (only the checksum pair may be missing)";
        return false;
    }
    const bool edid2 = bytes.size() >= 255 && !has_header(bytes.data()) && (bytes[0] >> 4) == 2;
    const size_t size = edid2 || (bytes.size() >= 255 && bytes[126] != 0) ? 256 : 128;
    if (!edid2 && !has_header(bytes.data())) {
        why = "not an EDID: the data does not begin with the EDID header 00 FF FF FF FF FF FF 00";
        return false;
    }
    const size_t given = std::min(bytes.size(), size);
    bytes.resize(size);
    if (given < size) make_checksum(bytes, size == 256 && !edid2 ? 128 : 0, size - 1);
    in.bytes = std::move(bytes);
    in.form = Input::Form::HexDump;
    in.edid2 = edid2;
    in.digits = static_cast<int>(2 * given);
    return true;
}

bool parse_station_hex(const std::string& t, size_t file_size, Input& in, std::string& why) {
    const DataFileReading r = station_reading(t, file_size);
    const bool wide = r.count > 258;
    std::vector<uint8_t> bytes(wide ? 256 : 128);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(r.assembled[k]);
    // The block's version byte picks the build that reads it: EDID 2.0 the EDID 2.0 build.
    in.edid2 = wide && is_edid2(bytes.data(), bytes.size());
    if (const int at = r.not_hex_at()) {
        why = "the station refuses this data file: not a hex digit at character " + std::to_string(at) +
              " (a line end inside the digits; --dump reads it as a hex dump)";
        return false;
    }
    const int digits = r.digits();
    const int wanted = 2 * static_cast<int>(bytes.size());
    if (digits < wanted - 2) {
        why = "too short: " + std::to_string(digits) + " of " + std::to_string(wanted) + " digits";
        if (wide)
            why += " (the station reads " + std::to_string(r.count) +
                   " characters, line ends counted, and more than 258 make a 256-byte EDID)";
        else
            why += " (only the checksum pair may be missing)";
        return false;
    }
    // Every other refusal of the station's reader, in its words.
    if (std::string refusal = Data_File_Refusal(nullptr, r, in.edid2); !refusal.empty()) {
        refusal[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(refusal[0])));
        why = "the station refuses this data file: " + refusal;
        return false;
    }
    in.bytes = std::move(bytes);
    in.form = Input::Form::StationHex;
    in.digits = digits;
    in.text = t;
    // The hex-dump reading of the same digits takes a block size of its own.
    Input dump;
    std::string ignored;
    if (parse_digit_dump(t, dump, ignored) && dump.bytes.size() != in.bytes.size())
        in.note = "the station reads this data file otherwise than a hex dump reads it: it takes all " +
                  std::to_string(in.bytes.size()) + " bytes, where the base block announces " +
                  (dump.bytes.size() == 128 ? "no extension" : "an extension") + " (--dump shows the hex-dump reading)";
    return true;
}

// A line of a dump: only whitespace-separated tokens of hex digit pairs.
bool dump_line(const std::string& line, std::vector<uint8_t>& out) {
    std::istringstream ss(line);
    std::string tok;
    std::vector<uint8_t> bytes;
    while (ss >> tok) {
        if (tok.size() % 2 != 0) return false;
        for (char c : tok)
            if (!is_hex(c)) return false;
        for (size_t i = 0; i < tok.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(hex_value(tok[i]) << 4 | hex_value(tok[i + 1])));
    }
    if (bytes.empty()) return false;
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

bool parse_dump(const std::string& t, Input& in, std::string& why) {
    std::istringstream lines(t);
    std::string line;
    std::vector<uint8_t> run;
    bool short_edid = false;
    auto take = [&]() -> bool {
        for (size_t i = 0; i + 8 <= run.size(); ++i) {
            if (!has_header(run.data() + i)) continue;
            size_t available = run.size() - i;
            if (available < 128) {
                short_edid = true;
                return false;
            }
            size_t size = edid_size(run.data() + i, available);
            in.bytes.assign(run.begin() + static_cast<long>(i), run.begin() + static_cast<long>(i + size));
            in.form = Input::Form::HexDump;
            return true;
        }
        if (is_edid2(run.data(), run.size())) {
            in.bytes.assign(run.begin(), run.begin() + 256);
            in.form = Input::Form::HexDump;
            in.edid2 = true;
            return true;
        }
        return false;
    };
    while (std::getline(lines, line)) {
        if (line.find_first_not_of(" \t") == std::string::npos) continue;  // blank lines do not end a dump
        if (dump_line(line, run)) continue;
        if (take()) return true;
        run.clear();
    }
    if (take()) return true;
    why = short_edid ? "too short: the hex dump holds less than 128 bytes after the EDID header"
                     : "not an EDID: no EDID header (00 FF FF FF FF FF FF 00) found";
    return false;
}

// The checksum bytes the file holds against the ones its blocks need: EDID 1.x byte 127 over
// block 0 and byte 255 over block 1, EDID 2.0 byte 255 over all 256 bytes. checked: how many
// leading bytes the file really holds (a data file may leave out its last pair).
void check_checksums(Input& in, size_t checked) {
    const std::vector<uint8_t>& b = in.bytes;
    auto check = [&](size_t from, size_t to, const char* what) {
        if (to >= b.size() || to >= checked) return;
        unsigned sum = 0;
        for (size_t k = from; k < to; ++k) sum += b[k];
        const unsigned need = (256 - sum % 256) % 256;
        if (b[to] == need) return;
        char line[160];
        std::snprintf(line, sizeof line,
                      "checksum of %s wrong: byte %zu is %02Xh in the file, the block needs %02Xh (the screen "
                      "shows the checksum the station computes)",
                      what, to, b[to], need);
        in.notes.emplace_back(line);
    };
    if (in.edid2) {
        check(0, 255, "the EDID 2.0 block");
        return;
    }
    check(0, 127, "block 0");
    check(128, 255, "block 1");
}

// A raw file holds more than the EDID read from it.
void note_leftover(Input& in, size_t file_size) {
    if (file_size <= in.bytes.size()) return;
    const std::string read = in.edid2 ? "256 bytes, an EDID 2.0 block"
                             : in.bytes.size() == 256 ? "256 bytes, the base block and one extension"
                                                      : "128 bytes, the base block (it announces no extension)";
    in.notes.push_back("read " + read + "; the " + std::to_string(file_size - in.bytes.size()) +
                       " bytes after them are left over (not shown)");
}

bool parse_any(std::string_view content, Input& in, std::string& why, bool as_dump) {
    in = Input{};
    if (content.empty()) {
        why = "empty file";
        return false;
    }
    if (looks_binary(content)) {
        if (content.size() < 128) {
            why = "too short: " + std::to_string(content.size()) + " bytes, an EDID has at least 128";
            return false;
        }
        const auto* p = reinterpret_cast<const uint8_t*>(content.data());
        if (is_edid2(p, content.size())) {
            in.bytes.assign(p, p + 256);
            in.form = Input::Form::Binary;
            in.edid2 = true;
            return true;
        }
        if (!has_header(p)) {
            why = "not an EDID: the file does not begin with the EDID header 00 FF FF FF FF FF FF 00"
                  " (nor is it a 256-byte EDID 2.0 block)";
            return false;
        }
        in.bytes.assign(p, p + edid_size(p, content.size()));
        in.form = Input::Form::Binary;
        return true;
    }
    std::string t = text_mode(content);
    if (data_file_form(t)) return as_dump ? parse_digit_dump(t, in, why) : parse_station_hex(t, content.size(), in, why);
    return parse_dump(t, in, why);
}

}  // namespace

bool parse_input(std::string_view content, Input& in, std::string& why, bool as_dump) {
    if (!parse_any(content, in, why, as_dump)) return false;
    if (in.form == Input::Form::Binary) note_leftover(in, content.size());
    // A data file may leave out its last pair (the station makes the checksum again).
    check_checksums(in, in.digits ? static_cast<size_t>(in.digits / 2) : in.bytes.size());
    return true;
}

bool read_input(const std::string& path, Input& in, std::string& why, bool as_dump) {
    std::string content, reason;
    if (!platform::read_regular_file(path, kMostInputBytes, content, reason)) {
        why = "cannot read: " + reason;
        return false;
    }
    return parse_input(content, in, why, as_dump);
}

std::string to_station_hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

struct Viewer::Impl {
    platform::IdleMachine idle;
    std::unique_ptr<Station> s;

    explicit Impl(const Build& build) {
        s = std::make_unique<Station>(idle.m, build);
        s->work_method = 1;
        if (build.program == Program::Stamper2) Count_ModelInfo_edid2(*s);
        else Count_ModelInfo(*s);
    }
};

Viewer::Viewer(const Build& build) : impl_(std::make_unique<Impl>(build)) {}
Viewer::~Viewer() = default;
Station& Viewer::station() { return *impl_->s; }

bool Viewer::load(const std::string& path, const Input& in, std::string& why) {
    Station& s = *impl_->s;
    std::memset(s.data, 0, sizeof s.data);
    std::memset(s.tmp_data, 0, sizeof s.tmp_data);
    try {
        // A data file goes through the station's own reader; other forms are put into the
        // buffer as that reader would leave them.
        if (in.form == Input::Form::StationHex) {
            DataFileReading r;
            for (char c : in.text)
                if (!r.take(static_cast<unsigned char>(c))) break;
            Store_Data_File(s, r, 0);
        } else {
            for (size_t k = 0; k < in.bytes.size(); ++k) s.data[k] = in.bytes[k];
            s.max_byte1 = static_cast<int>(in.bytes.size());
        }
        std::string base = path.substr(path.find_last_of('/') + 1);
        // The title shows a data file name as the program holds one (8.3 in the production
        // builds).
        std::snprintf(s.szDataFileName, sizeof s.szDataFileName, "%.*s", s.build.data_file_name_max, base.c_str());
        s.szDataFileName2[0] = 0;
        s.nUseJigPortNo = 0;
        s.analog_digital = 0;
        // What the lookup leaves for a model it does not know.
        s.EepromSave_FG = 0xA0;
        s.McuSave_FG = 0xAF;
        s.WhatModel = 0;
        // The EDID 2.0 build's lookup refuses a model it does not know, with a question.
        if (s.build.program != Program::Stamper2) R_Model_Info(s);
    } catch (const platform::ScriptFinished&) {
        why = "the station asked a question while loading it (edidview cannot answer)";
        return false;
    } catch (const platform::ProgramExit&) {
        why = "the station ended while loading it";
        return false;
    }
    return true;
}

std::string Viewer::main_screen(int tno) {
    Station& s = *impl_->s;
    s.tno = tno;
    s.old_tno = s.tno;  // an ordinary refresh: the screen is cleared first
    if (s.build.program == Program::Stamper2) {
        // The EDID 2.0 build's screen: the identification block and page tno.
        clrscr(s);
        Display_data_edid2(s, tno);
    } else {
        Display_data(s, 0);
    }
    return s.m.screen.dump_utf8();
}

std::string Viewer::standard_screen(int tno) {
    main_screen(tno);
    D_stn_timing(*impl_->s);
    return impl_->s->m.screen.dump_utf8();
}

namespace {

const char kUsage[] =
    "Usage: edidview [--tno N | --std | --all | --to-hex] [--dump] FILE...\n"
    "Shows each EDID file as the station shows it after loading it as a data file.\n"
    "  --tno N   the main screen with descriptor N (1-4, default 1); for an EDID 2.0\n"
    "            block (256 bytes, version byte 2x) page N of the EDID 2.0 build's screen\n"
    "  --std     the standard-timing view instead of the main screen\n"
    "  --all     descriptors 1 to 4, then the standard-timing view\n"
    "  --to-hex  write each file's bytes in the station's data-file form instead\n"
    "            (a data file's bytes as a hex dump reads them)\n"
    "  --dump    read a data file as a plain hex dump, not as the station reads it\n"
    "  --version the release and the build\n"
    "  --help    this text\n"
    "FILE: a raw EDID (128 bytes, 256 with an extension), a station data file, or a\n"
    "hex dump (edid-decode, xrandr --verbose).\n";

}  // namespace

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    tools::CommandLine line;
    std::string error;
    if (!line.parse(argc, argv, {{"--tno", true}, {"--std", false}, {"--all", false}, {"--to-hex", false}, {"--dump", false}},
                    error))
        return tools::usage_error(err, "edidview", error);
    if (line.help()) {
        std::fputs(kUsage, out);
        return 0;
    }
    if (line.version()) {
        std::fputs(platform::version_text("edidview", release_number(kStamperBuild)).c_str(), out);
        return 0;
    }
    long tno = 1;
    if (line.has("--tno") && !tools::number_in_range("--tno", line.value("--tno"), 1, 4, tno, error))
        return tools::usage_error(err, "edidview", error);
    const bool std_view = line.has("--std"), all = line.has("--all"), to_hex = line.has("--to-hex"),
               as_dump = line.has("--dump");
    const std::vector<std::string>& files = line.operands();
    if (files.empty()) return tools::usage_error(err, "edidview", "no file given");

    int status = 0;
    bool separators = all || files.size() > 1;
    Viewer viewer1(kStamperBuild), viewer2(kStamper2Build);
    for (const std::string& f : files) {
        Input in;
        std::string why;
        if (!read_input(f, in, why, as_dump || to_hex)) {
            std::fprintf(err, "edidview: %s: %s\n", f.c_str(), why.c_str());
            status = 1;
            continue;
        }
        if (!in.note.empty()) std::fprintf(err, "edidview: %s: %s\n", f.c_str(), in.note.c_str());
        for (const std::string& n : in.notes) std::fprintf(err, "edidview: %s: %s\n", f.c_str(), n.c_str());
        if (to_hex) {
            std::fprintf(out, "%s\n", to_station_hex(in.bytes).c_str());
            continue;
        }
        // The block's version byte picks the screens: EDID 2.0 has the EDID 2.0 build's.
        Viewer& viewer = in.edid2 ? viewer2 : viewer1;
        if (in.edid2 && std_view) {
            std::fprintf(err, "edidview: %s: an EDID 2.0 block has no standard timings (--tno 1 to 4 shows its pages)\n",
                         f.c_str());
            status = 1;
            continue;
        }
        if (!viewer.load(f, in, why)) {
            std::fprintf(err, "edidview: %s: %s\n", f.c_str(), why.c_str());
            status = 1;
            continue;
        }
        auto print = [&](const std::string& screen) {
            std::fputs(screen.c_str(), out);
            if (separators) std::fputs("----\n", out);
        };
        if (all) {
            for (int n = 1; n <= 4; ++n) print(viewer.main_screen(n));
            if (!in.edid2) print(viewer.standard_screen(1));
        } else if (std_view) {
            print(viewer.standard_screen(static_cast<int>(tno)));
        } else {
            print(viewer.main_screen(static_cast<int>(tno)));
        }
    }
    // Output that did not arrive whole (a full disk, a closed pipe, the size limit) fails the run.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        const int error = errno ? errno : EIO;
        std::fprintf(err, "edidview: cannot write the output: %s\n", std::strerror(error));
        status = 1;
    }
    return status;
}

}  // namespace station::edidview
