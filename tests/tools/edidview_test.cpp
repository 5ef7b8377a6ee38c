// edidview: the input forms it reads, its messages and exit status, and that its data-file
// output loads in the station with the same screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "builds/builds.h"
#include "data/loaddata.h"
#include "station/station.h"
#include "support/test_machine.h"
#include "edidview/edidview.h"

namespace fs = std::filesystem;
using namespace station::edidview;

namespace {

std::string corpus_file(const std::string& name) { return (fs::path(SHARED_DIR) / "edid-corpus" / name).string(); }

// A file that cannot be opened gives an empty string, not an error, so callers notice it only
// through their comparisons.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Each 128-byte block's last byte made to sum it to 0.
std::vector<uint8_t> with_checksums(std::vector<uint8_t> e) {
    // Only whole blocks are touched; a shorter tail would stay as it is.
    for (size_t block = 0; block + 128 <= e.size(); block += 128) {
        unsigned sum = 0;
        for (size_t k = block; k < block + 127; ++k) sum += e[k];
        // The outer remainder turns 256 into 0 when the sum is already a multiple of 256. A sum of
        // 5306 leaves 186, so the byte becomes 70 and the block adds up to 5376, which is 21 times
        // 256.
        e[block + 127] = static_cast<uint8_t>((256 - sum % 256) % 256);
    }
    return e;
}

// Filler 20h everywhere except the header, the extension count in byte 126 and the checksums. The
// count has to be set before the checksums are made, because block 0's sum includes it. With 128
// bytes the checksum comes out as 46h, with 256 bytes block 0 ends in 45h and block 1 in 20h.
std::vector<uint8_t> sample_edid(size_t size = 128) {
    std::vector<uint8_t> e(size, 0x20);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(header, header + 8, e.begin());
    e[126] = size == 256 ? 1 : 0;
    return with_checksums(e);
}

using Result = testing_support::ToolResult;

// The arguments go in without a program name before them, so an empty list reaches the tool as
// argc 0.
Result run_tool(std::vector<std::string> args) { return testing_support::run_tool_main(run, args); }

// A name used before is overwritten, which the tests that loop over one name rely on. A folder
// inside the name must exist already, since the stream does not create it and a failed open goes
// unreported.
std::string temp_file(const std::string& name, const std::string& content) {
    std::string p = ::testing::TempDir() + name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

TEST(EdidviewInput, ReadsEveryForm) {
    std::vector<uint8_t> e = sample_edid();
    // These two bytes change after the checksum was made, so the block now sums to 7 instead of 0
    // (04h + 43h is 71, the filler was 64). Reading is expected to succeed all the same.
    e[8] = 0x04;
    e[9] = 0x43;
    std::string raw(e.begin(), e.end());
    std::string hex = to_station_hex(e);
    std::string spaced;
    for (size_t i = 0; i < e.size(); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02x", e[i]);
        spaced += b;
        spaced += (i % 16 == 15) ? "\n" : " ";
    }
    std::string packed;  // the way xrandr --verbose prints it, sixteen bytes to a line
    // Two digits to a byte: the line for byte 16 starts at digit 32 and takes 32 digits.
    for (size_t i = 0; i < e.size(); i += 16) packed += "\t\t" + hex.substr(2 * i, 32) + "\n";
    const std::pair<std::string, Input::Form> cases[] = {
        {raw, Input::Form::Binary},
        {hex, Input::Form::StationHex},
        {hex + "\r\n", Input::Form::StationHex},
        {"edid-decode (hex):\n\n" + spaced + "\n----------------\n\nBlock 0, Base EDID:\n  Checksum: 0x00\n",
         Input::Form::HexDump},
        {"Screen 0: minimum 8 x 8\nDP-1 connected\n\tEDID: \n" + packed + "\tBrightness: 1.0\n", Input::Form::HexDump},
    };
    // Each form must give back the same 128 bytes, so the text around a dump, such as the 0x00 of
    // the checksum line, must not leak into them.
    for (const auto& [content, form] : cases) {
        Input in;
        std::string why;
        ASSERT_TRUE(parse_input(content, in, why)) << why;
        EXPECT_EQ(in.form, form);
        EXPECT_EQ(in.bytes, e);
    }
}

// Byte 126 is 1 here, and that is what keeps the second block; a file of the same length with 0
// there is cut to 128 bytes in a later test.
TEST(EdidviewInput, TwoBlocksWhenTheBaseBlockAnnouncesAnExtension) {
    std::vector<uint8_t> e = sample_edid(256);
    Input in;
    std::string why;
    ASSERT_TRUE(parse_input(std::string(e.begin(), e.end()), in, why)) << why;
    EXPECT_EQ(in.bytes.size(), 256u);
    ASSERT_TRUE(parse_input(to_station_hex(e), in, why)) << why;
    EXPECT_EQ(in.bytes.size(), 256u);
}

TEST(EdidviewInput, RefusesWithTheReason) {
    std::vector<uint8_t> e = sample_edid();
    std::vector<uint8_t> not_edid = e;
    // Only the header is broken and the length stays right, so the refusal has to come from the
    // header and not from the size.
    not_edid[1] = 0x12;
    const std::pair<std::string, const char*> cases[] = {
        {"", "empty"},
        {std::string(e.begin(), e.begin() + 100), "too short"},
        {std::string(not_edid.begin(), not_edid.end()), "not an EDID"},
        {to_station_hex(std::vector<uint8_t>(e.begin(), e.begin() + 64)), "too short"},
        {to_station_hex(not_edid), "not an EDID"},
        {"hello world\nno dump here\n", "not an EDID"},
        {"00 ff ff ff ff ff ff 00 01 02\n", "too short"},
    };
    // The reason is searched for as a part of the message, so the wording around it may change
    // without breaking the test.
    for (const auto& [content, reason] : cases) {
        Input in;
        std::string why;
        EXPECT_FALSE(parse_input(content, in, why));
        EXPECT_NE(why.find(reason), std::string::npos) << why;
    }
}

TEST(EdidviewTool, BadFilesAreNamedAndTheOthersStillShown) {
    std::vector<uint8_t> e = sample_edid();
    std::string good = temp_file("good.bin", std::string(e.begin(), e.end()));
    std::string short_file = temp_file("short.bin", std::string(e.begin(), e.begin() + 20));
    // The good file comes last, so its screen shows that the run went on after two failures. The
    // status still tells that something failed.
    Result r = run_tool({"/nonexistent/edid.bin", short_file, good});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/nonexistent/edid.bin: cannot read"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(short_file + ": too short"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("[DATA FILE: good.bin]"), std::string::npos);

    r = run_tool({good});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // One file and one view print a bare 25-line screen; the ---- separator belongs to output of
    // several screens.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 25);
    EXPECT_EQ(r.out.find("----"), std::string::npos);

    // Wrong usage has its own status, 2: a page number beyond the four detail pages, or no file at
    // all. A file that cannot be shown gives 1.
    EXPECT_EQ(run_tool({"--tno", "5", good}).status, 2);
    EXPECT_EQ(run_tool({}).status, 2);
}

TEST(EdidviewTool, AllPrintsFiveScreens) {
    std::string f = corpus_file("a0000-PKB0386.bin");
    if (!fs::exists(f)) GTEST_SKIP() << "no EDID corpus at " << f;
    Result r = run_tool({"--all", f});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> screens;
    // The separator is six characters long with its two line ends. Taking end + 1 keeps the first
    // of them as the screen's own last line end, and end + 6 starts the next screen after the
    // second. Text behind the last separator would not be collected.
    for (size_t at = 0, end; (end = r.out.find("\n----\n", at)) != std::string::npos; at = end + 6)
        screens.push_back(r.out.substr(at, end + 1 - at));
    ASSERT_EQ(screens.size(), 5u);
    // Each screen is 25 lines and is followed by a separator line, the last one too, which makes
    // 26 for each of the five.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5 * 26);
    EXPECT_NE(screens[0].find("Detailed timing #1"), std::string::npos);
    EXPECT_NE(screens[1].find("Range   Limit   #2"), std::string::npos);
    EXPECT_NE(screens[2].find("Monitor  Name   #3"), std::string::npos);
    EXPECT_NE(screens[3].find("Serial  Number  #4"), std::string::npos);
    // The standard timings come last, after the four detail pages. The comparison with a single
    // view is exact because the split above left each screen its closing line end.
    EXPECT_EQ(screens[4], run_tool({"--std", f}).out);
    EXPECT_EQ(screens[1], run_tool({"--tno", "2", f}).out);
}

TEST(EdidviewTool, DataFileFormLoadsWithTheSameScreen) {
    std::string bin = corpus_file("d0003-DELD0E5.bin");
    if (!fs::exists(bin)) GTEST_SKIP() << "no EDID corpus at " << bin;
    Result hex = run_tool({"--to-hex", bin});
    // The corpus file holds the digits without a line end, while the tool closes its output with
    // one; hence the added line end in the comparison.
    ASSERT_EQ(hex.status, 0);
    // The station's form: the corpus keeps it beside each EDID.
    EXPECT_EQ(hex.out, slurp(corpus_file("d0003-DELD0E5.hex")) + "\n");
    // Same 12-character name on the title row, so the screens compare whole.
    std::string dir = ::testing::TempDir() + "hexform/";
    // The folder must be there before temp_file writes into it. The stem d0003-DELD0E5 has 13
    // characters, so a title of 12 shows neither .bin nor .hex, and the two outputs can be equal.
    fs::create_directories(dir);
    std::string data_file = temp_file("hexform/d0003-DELD0E5.hex", hex.out);
    for (const char* view : {"--all"}) {
        Result a = run_tool({view, bin});
        Result b = run_tool({view, data_file});
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(a.out, b.out);
    }
}

// Lines of n characters each, as an editor would break a data file.
std::string broken_into_lines(const std::string& digits, size_t n) {
    std::string out;
    // substr stops at the end of the digits, so a last line may be shorter. 256 digits in lines of
    // 32 give eight full lines, with the first line end as character 33.
    for (size_t i = 0; i < digits.size(); i += n) out += digits.substr(i, n) + "\n";
    return out;
}

std::string lower(std::string t) {
    // tolower is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

TEST(EdidviewDataFile, ReadAsTheStationReadsIt) {
    std::vector<uint8_t> e = sample_edid(256);
    e[126] = 0;  // 512 digits, but the base block announces no extension
    // Clearing byte 126 lowers the sum of block 0 by 1. With the old checksum the tool would
    // report that as well, and the count of one line on standard error below would fail.
    e = with_checksums(e);
    std::vector<uint8_t> ext = sample_edid(256);
    const std::string hex128 = to_station_hex(std::vector<uint8_t>(e.begin(), e.begin() + 128));
    // clean.hex and opt.hex are both 258 characters long, 256 digits and two more, which is the
    // longest content still taken as a 128-byte EDID. The next test goes one character further and
    // is refused as an incomplete 256-byte one.
    struct Case {
        std::string name, content;
        const char* note;  // nullptr: the station reads it as a hex dump does
    } const cases[] = {
        {"clean.hex", hex128 + "\r\n", nullptr},
        {"opt.hex", hex128 + "FF", nullptr},
        {"lower.hex", lower(hex128), nullptr},  // lower-case digits are read as their values
        {"noext.hex", to_station_hex(e), "it takes all 256 bytes, where the base block announces no extension"},
    };
    testing_support::TestMachine tm;
    // The station is here only for its file reader, on a machine with idle ports. It serves all
    // the cases, so its data is compared right after each load.
    station::Station st(tm.m, station::kStamperBuild);
    for (const Case& c : cases) {
        const std::string path = temp_file(c.name, c.content);
        Input in;
        std::string why;
        ASSERT_TRUE(read_input(path, in, why)) << c.name << ": " << why;
        EXPECT_EQ(in.form, Input::Form::StationHex) << c.name;
        if (c.note) {
            EXPECT_NE(in.note.find(c.note), std::string::npos) << c.name << ": " << in.note;
            // The message must also name the option that reads the file the other way.
            EXPECT_NE(in.note.find("--dump"), std::string::npos) << in.note;
        } else {
            EXPECT_EQ(in.note, "") << c.name;
        }
        // The bytes shown are the station's reader's, entry for entry.
        ASSERT_EQ(station::R_file(st, path.c_str(), 0), 1) << c.name;
        // The sizes are asserted first, so the byte loop below compares exactly the entries the
        // station loaded.
        ASSERT_EQ(in.bytes.size(), static_cast<size_t>(st.max_byte1)) << c.name;
        for (size_t k = 0; k < in.bytes.size(); ++k) ASSERT_EQ(in.bytes[k], st.data[k]) << c.name << " byte " << k;
        // The tool says it once on standard error and still shows the screen.
        Result r = run_tool({path});
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        // A file read without a remark must leave standard error silent; one with a remark gets a
        // single line, not one for each view or block.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.note ? 1 : 0) << c.name << ": " << r.err;
        EXPECT_NE(r.out.find("[DATA FILE: " + c.name + "]"), std::string::npos) << c.name;
    }
    // --dump reads the same files as a plain hex dump.
    for (const char* name : {"lower.hex", "noext.hex"}) {
        // These files were written by the loop above, so this part has to stay after it. Read as a
        // dump, noext.hex brings no remark, since there the extension count decides the length.
        Result r = run_tool({"--dump", ::testing::TempDir() + name});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, "") << name;
    }
    Input in;
    std::string why;
    // The last argument asks for the hex dump reading, as --dump does on the command line. The 512
    // digits of the second file then give 128 bytes, where the station's own reading took all 256.
    ASSERT_TRUE(read_input(temp_file("lower2.hex", lower(hex128)), in, why, true)) << why;
    EXPECT_EQ(in.bytes, std::vector<uint8_t>(e.begin(), e.begin() + 128));
    ASSERT_TRUE(read_input(temp_file("noext2.hex", to_station_hex(e)), in, why, true)) << why;
    EXPECT_EQ(in.bytes.size(), 128u);
}

TEST(EdidviewDataFile, DataFilesTheStationRefusesAreRefusedWithOneReason) {
    std::vector<uint8_t> e = sample_edid();
    const std::string hex = to_station_hex(e);
    // A data file may lack only its checksum pair, so 254 digits are the least that load;
    // nopair.hex in the checksum test has exactly that many. The last case, with 253, is one digit
    // below the limit.
    const std::pair<std::string, const char*> cases[] = {
        // 258 digits and a line end: 259 characters, which the station reads as 256 bytes.
        {hex + "FF\n", "too short: 258 of 512 digits (the station reads 259 characters, line ends counted, and more "
                       "than 258 make a 256-byte EDID)"},
        // Line ends inside the digits: the station refuses the file at the first of them.
        {broken_into_lines(hex, 32), "the station refuses this data file: not a hex digit at character 33 (a line "
                                     "end inside the digits; --dump reads it as a hex dump)"},
        {hex.substr(0, 128) + "\n" + hex.substr(128) + "\n", "not a hex digit at character 129"},
        {hex.substr(0, 200), "too short: 200 of 256 digits (only the checksum pair may be missing)"},
        {hex.substr(0, 253) + "\n", "too short: 253 of 256 digits"},
    };
    for (const auto& [content, message] : cases) {
        Result r = run_tool({temp_file("len.hex", content)});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // One line means one reason: a file with several things against it must not be given a
        // list of them.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // As a hex dump the same file is a 128-byte EDID.
        Result d = run_tool({"--dump", temp_file("len.hex", content)});
        // The first three contents are 259, 264 and 258 characters long and hold at least the 256
        // digits of a base block. The last two, with 200 and 254 characters, are too short as a
        // dump too, so nothing is asked of them.
        if (content.size() >= 256) {
            EXPECT_EQ(d.status, 0) << d.err;
        }
    }
}

// Every data file the station takes is read alike in every mode: without its checksum pair
// (254 digits), with half of it (255), with half an option pair (257). The checksum is the one
// the station makes, --to-hex writes the whole block, --dump finds the header.
TEST(EdidviewDataFile, EveryFileTheStationTakesIsReadInEveryMode) {
    const std::vector<uint8_t> e = sample_edid();
    const std::string hex = to_station_hex(e);
    struct Case { const char* what; std::string content; } const cases[] = {
        {"254 digits", hex.substr(0, 254)},
        {"254 digits and a line end", hex.substr(0, 254) + "\n"},
        {"255 digits", hex.substr(0, 255)},
        {"256 digits", hex},
        {"257 digits", hex + "F"},
        {"258 digits", hex + "FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp_file("every.hex", c.content);
        const Result shown = run_tool({path});
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.err, "");
        EXPECT_NE(shown.out.find("Checksum " + std::string(hex.substr(254, 2)) + "h"), std::string::npos) << shown.out;
        const Result as_hex = run_tool({"--to-hex", path});
        EXPECT_EQ(as_hex.status, 0) << as_hex.err;
        EXPECT_EQ(as_hex.out, hex + "\n");
        EXPECT_EQ(as_hex.err, "");
        const Result dumped = run_tool({"--dump", path});
        EXPECT_EQ(dumped.status, 0) << dumped.err;
        EXPECT_EQ(dumped.err, "");
        EXPECT_EQ(dumped.out, shown.out);
    }
}

// What the station refuses, edidview refuses with the station's reason.
TEST(EdidviewDataFile, TheStationsRefusalsOfADataFileAreEdidviews) {
    std::vector<uint8_t> no_header = sample_edid();
    no_header[0] = 0x01;
    std::vector<uint8_t> e = sample_edid();
    const std::pair<std::string, const char*> cases[] = {
        {to_station_hex(no_header), "the station refuses this data file: not an EDID (no header 00 FF FF FF FF FF FF 00)"},
        {to_station_hex(e) + std::string(70000, '0'), "the station refuses this data file: too long for a data file (70256 bytes)"},
    };
    for (const auto& [content, message] : cases) {
        const Result r = run_tool({temp_file("refused.hex", content)});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "edidview: " + ::testing::TempDir() + "refused.hex: " + message + "\n");
    }
}

TEST(EdidviewInput, A256ByteBinaryWithoutExtensionIsCutTo128) {
    std::vector<uint8_t> e = sample_edid(256);
    e[126] = 0;
    Input in;
    std::string why;
    ASSERT_TRUE(parse_input(std::string(e.begin(), e.end()), in, why)) << why;
    EXPECT_EQ(in.bytes.size(), 128u);
}

// readelf -d lists the libraries the program names directly. NEEDED is looked for first, because
// output without any such entry would pass the two checks for absence without proving anything.
// tinfo is the terminal part that curses is often split into.
TEST(EdidviewTool, LinksNoCurses) {
    std::string out;
    ASSERT_EQ(testing_support::run_command("readelf -d '" + testing_support::program_path("edidview") + "'", out), 0);
    EXPECT_NE(out.find("NEEDED"), std::string::npos) << out;
    EXPECT_EQ(out.find("curses"), std::string::npos) << out;
    EXPECT_EQ(out.find("tinfo"), std::string::npos) << out;
}

}  // namespace

namespace {

// An EDID 2.0 block (version byte 2x, no 1.x header) gets the EDID 2.0 build's screen and
// pages, in every input form.
TEST(EdidviewEdid2, TheVersionByteChoosesTheEdid2PagesInEveryForm) {
    const std::string hex = slurp(std::string(STATION_SOURCE_DIR) + "/examples/edid2_basic.hex");
    std::string bin, dump;
    // The loop ends at the line end of the example file, because stoi would throw on a pair
    // without digits.
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) {
        bin.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        dump += hex.substr(i, 2) + ((i / 2) % 16 == 15 ? "\n" : " ");
    }
    // The three names are all six characters long, so swapping one for another leaves the rest of
    // the title row in place.
    const std::string files[] = {temp_file("e2.hex", hex), temp_file("e2.bin", bin), temp_file("e2.txt", "EDID:\n" + dump)};
    // Page 4 of the data file is the reference: its content is checked here once, and the other
    // forms only have to match it.
    const std::string first = run_tool({"--tno", "4", files[0]}).out;
    EXPECT_NE(first.find("Week 23rd OF 2004"), std::string::npos) << first;
    EXPECT_NE(first.find(" Detail Data #4 "), std::string::npos);
    EXPECT_NE(first.find("PIXEL Clock=94MHz"), std::string::npos);
    EXPECT_NE(first.find("Load File[F5]"), std::string::npos);
    for (const std::string& f : files) {
        Result r = run_tool({"--tno", "4", f});
        ASSERT_EQ(r.status, 0) << f << ": " << r.err;
        const std::string name = f.substr(f.find_last_of('/') + 1);
        std::string expected = first;
        // The file's name is the one difference allowed between the forms; everything else on the
        // screen must agree character for character.
        expected.replace(expected.find("e2.hex"), 6, name);
        EXPECT_EQ(r.out, expected) << f;
    }
    Result all = run_tool({"--all", files[1]});
    ASSERT_EQ(all.status, 0) << all.err;
    size_t screens = 0;
    // A separator follows each screen, the last one included, so counting separators counts
    // screens.
    for (size_t at = 0; (at = all.out.find("\n----\n", at)) != std::string::npos; ++at) ++screens;
    EXPECT_EQ(screens, 4u) << "four pages and no standard-timing view";
    for (int n = 1; n <= 4; ++n) EXPECT_NE(all.out.find(" Detail Data #" + std::to_string(n) + " "), std::string::npos);
    EXPECT_NE(all.out.find("Physical Connector Type : 15 pin VGA"), std::string::npos);
    Result std_view = run_tool({"--std", files[0]});
    // Asking for a view this kind of EDID lacks counts as a failure of the file, status 1, and not
    // as wrong usage, status 2.
    EXPECT_EQ(std_view.status, 1);
    EXPECT_NE(std_view.err.find("no standard timings"), std::string::npos);
}

}  // namespace

namespace {

// The EDID 2.0 example's 256 bytes.
std::vector<uint8_t> edid2_bytes() {
    const std::string hex = slurp(std::string(STATION_SOURCE_DIR) + "/examples/edid2_basic.hex");
    std::vector<uint8_t> b;
    // Stopping at 256 bytes keeps a line end after the last digit pair away from stoi, which would
    // throw on it.
    for (size_t i = 0; i + 1 < hex.size() && b.size() < 256; i += 2)
        b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

// Built from the range, so the zero bytes inside an EDID do not cut the string short.
std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The screen shows the checksum the station computes; the file's own byte, when it does not
// make its block sum to 0, is told on standard error, as an EDID checker tells it.
TEST(EdidviewChecksum, TheFilesByteIsToldWhenItDoesNotMakeItsBlockSumToZero) {
    std::vector<uint8_t> base = sample_edid(), two = sample_edid(256), e2 = edid2_bytes();
    // The bytes needed are the ones already in place: sample_edid computes its own, and the
    // example's is taken to be right, which the case right2.bin confirms by expecting no message.
    const uint8_t need0 = base[127], need1 = two[255], need2 = e2[255];
    std::vector<uint8_t> bad0 = base, bad1 = two, bad2 = e2;
    // XOR with a value other than 0 always changes the byte, so the checksum cannot stay right by
    // chance. Here 46h becomes 1Ch, and the message must read 1Ch in the file and 46h needed.
    bad0[127] ^= 0x5A;
    bad1[255] ^= 0x11;
    bad2[255] ^= 0x01;
    char want0[128], want1[128], want2[128];
    std::snprintf(want0, sizeof want0, "checksum of block 0 wrong: byte 127 is %02Xh in the file, the block needs %02Xh",
                  bad0[127], need0);
    std::snprintf(want1, sizeof want1, "checksum of block 1 wrong: byte 255 is %02Xh in the file, the block needs %02Xh",
                  bad1[255], need1);
    std::snprintf(want2, sizeof want2,
                  "checksum of the EDID 2.0 block wrong: byte 255 is %02Xh in the file, the block needs %02Xh",
                  bad2[255], need2);
    const std::string hex0 = to_station_hex(base);
    struct Case {
        const char* name;
        std::string content;
        const char* note;  // nullptr: none
    } const cases[] = {
        {"right.bin", text(base), nullptr},
        {"right2.bin", text(e2), nullptr},
        {"bad0.bin", text(bad0), want0},
        {"bad1.bin", text(bad1), want1},
        {"bad2.bin", text(bad2), want2},
        {"bad0.hex", to_station_hex(bad0), want0},
        {"bad0.txt", "EDID:\n" + to_station_hex(bad0) + "\n", want0},
        // A data file without its last pair: the station makes the checksum, there is none to tell.
        {"nopair.hex", hex0.substr(0, 254), nullptr},
    };
    // The same wrong byte in block 0 is tried as raw bytes, as a data file and as a dump, and the
    // message has to be the same for all three.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = run_tool({temp_file(c.name, c.content)});
        // A wrong checksum is only a remark: the status stays 0.
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.note) {
            EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        } else {
            EXPECT_EQ(r.err.find("checksum"), std::string::npos) << r.err;
        }
        EXPECT_NE(r.out.find(c.name), std::string::npos) << "the screen is still shown";
    }
}

// A raw file longer than the EDID taken from it says what was read and how much was left.
TEST(EdidviewInput, ARawFileLongerThanItsEdidSaysWhatWasReadAndWhatWasLeftOver) {
    std::vector<uint8_t> e2 = edid2_bytes(), two = sample_edid(256), noext = sample_edid(256);
    noext[126] = 0;
    noext = with_checksums(noext);
    auto longer = [](std::vector<uint8_t> b, size_t n) {
        // resize fills up with zeros; 300 bytes behind a 256-byte EDID leave the 44 that the
        // messages name.
        b.resize(n, 0x00);
        return b;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        size_t read;
        const char* note;  // nullptr: none
    } const cases[] = {
        {longer(e2, 300), 256, "read 256 bytes, an EDID 2.0 block; the 44 bytes after them are left over"},
        {longer(two, 300), 256, "read 256 bytes, the base block and one extension; the 44 bytes after them are left over"},
        {noext, 128, "read 128 bytes, the base block (it announces no extension); the 128 bytes after them are left over"},
        {e2, 256, nullptr},
        {two, 256, nullptr},
        {sample_edid(), 128, nullptr},
    };
    // The three cases with a remark are followed by three of exact length, which must bring none;
    // 256 bytes are complete or too many depending on what the base block announces.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        Input in;
        std::string why;
        ASSERT_TRUE(parse_input(text(c.bytes), in, why)) << why;
        EXPECT_EQ(in.bytes.size(), c.read);
        if (c.note) {
            // Asserted before the first entry is used, since an empty list has none.
            ASSERT_EQ(in.notes.size(), 1u);
            EXPECT_NE(in.notes[0].find(c.note), std::string::npos) << in.notes[0];
        } else {
            // The message after << is evaluated only when the check fails, and then the list has a
            // first entry to print.
            EXPECT_TRUE(in.notes.empty()) << in.notes[0];
        }
    }
}

}  // namespace
