// Labels of every buyer family through the whole write cycle on the bench, in the production
// station, release 4.40 and its QC build: the example data file is loaded (production date
// 2004-03-01, week 10), a real label is typed at the prompt (twice in the QC build; and the
// second label of the mismatch check where the buyer has one, except in the QC build), and the
// monitor's EEPROM then holds the ID serial bytes and the descriptor text the buyer's rule gives.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial_no/buyer_table.h"
#include "support/bench_station.h"

namespace {

using station::Buyer;
using testing_support::BenchStation;

enum Programs { Both, Only445 };

struct Case {
    const char* name;
    Programs programs;
    const char* file;
    std::vector<std::string> labels;  // the label, then the mismatch check's readings
    std::array<int, 4> bytes;         // EEPROM bytes 12 to 15
    const char* text;                 // bytes 5 to 17 of descriptor 4; nullptr: as in the file
    Buyer after;
    // A colour-data model: the bench monitor carrying its own colour data, which descriptor 4
    // then holds in place of a text (bytes 114 to 125, as the monitor has them).
    const char* colour_monitor = nullptr;
    bool qc_keeps_bytes = false;  // the QC build's rule leaves bytes 12-15 as the file has them
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::array<int, 4> chars(const char (&c)[5]) { return {c[0], c[1], c[2], c[3]}; }

const Case kCases[] = {
    {"Arvelo", Both, "arvelo.hex", {"410ABC123456", "410ABC123456"}, chars("6543"), "410ABC123456\n", Buyer::ARVELO},
    {"NewArvelColourModel", Both, "colour.hex", {"410CA70BD000", "410CA70BD000"}, {0x08, 0x89, 0x11, 0x70},
     nullptr, Buyer::NEW_ARVEL, "colour_mon.hex"},
    {"Bron", Both, "bron.hex", {"CN0F3A000Z34"}, chars("Z000"), "CN0F3A000Z34\n", Buyer::BRON},
    {"NewBron", Both, "bron.hex", {"ABC123456789043QW0HZ"}, chars("ZH0W"), "1234543QW0HZ\n", Buyer::BRON_New},
    {"Jx", Both, "jx.hex", {"KR41012345"}, {0x79, 0xCC, 0x71, 0x02}, "KR41012345\n  ", Buyer::JX},
    {"NewJx", Both, "jx.hex", {"KRAIJ12345"}, {0, 0, 0, 0}, "KRAIJ12345\n  ", Buyer::JX_New},
    {"JxNewForm", Only445, "jx.hex", {"KR410AB123"}, chars("321B"), "KR410AB123\n  ", Buyer::JX_ARVELO},
    {"ZelSetThenBox", Only445, "zel.hex", {"SQ12345", "1S0000000SQ12345"}, {0, 0, 0, 0}, "SQ12345\n     ",
     Buyer::ZEL},
    {"ZelHyphenSetThenBox", Both, "zel_hy.hex", {"SQ-12345", "1S0000000SQ12345"}, {0, 0, 0, 0},
     "SQ-12345\n    ", Buyer::ZEL},
    {"ZelHyphenBoxThenSet", Both, "zel_hy.hex", {"1S0000000SQ12345", "SQ-12345"}, {0, 0, 0, 0},
     "SQ-12345\n    ", Buyer::ZEL},
    {"Muv", Both, "muv.hex", {"SQ41012AF"}, {0xAF, 0x12, 0, 'Q'}, "Q41012AF\n    ", Buyer::MUV},
    {"WedaKasThroughMuv", Both, "muv.hex", {"AB12123456"}, {0x40, 0xE2, 0x01, 0}, "AB12123456\n  ",
     Buyer::WEDA_KAS},
    {"Wintar", Both, "wintar.hex", {"MABC410XYZ12", "MABC410XYZ12"}, chars("CBAM"), "MABC410XYZ12\n",
     Buyer::WINTAR, nullptr, true},
    {"Foskel", Both, "foskel.hex", {"SABC1004XY12345678"}, {0x4E, 0x61, 0xBC, 0}, nullptr, Buyer::FOSKEL},
    {"Galvorinex", Both, "galvor.hex", {"403E12345"}, {0x39, 0x30, 0, 0}, "403E12345\n   ", Buyer::GALVORINE},
    {"Ruden", Both, "ruden.hex", {"ABCDEFG-X410123456"}, {0x40, 0xE2, 0x01, 0}, "X410123456\n  ", Buyer::RUDEN},
    {"Quanderix", Both, "ruden.hex", {"ABCDEFG-31A041012345"}, {0x39, 0x30, 0, 0}, "31A041012345\n",
     Buyer::QUANDERIX},
    {"Orbanex", Both, "orbanex.hex", {"ABCDHEFX312345"}, chars("DCBA"), "HEFX312345\n  ", Buyer::ORBANEX},
    {"Poldare", Both, "orbanex.hex", {"ABCDEFGH12345"}, {0, 0, 0, 0}, "ABCDEFGH12345", Buyer::POLDARE},
    {"NorvileByTheOrbanexRule", Both, "norvile.hex", {"ABCDHEFX312345"}, chars("DCBA"), "HEFX312345\n  ",
     Buyer::NORVILE},
    {"Kastemo", Both, "kastemo.hex", {"AB12123456"}, {0x40, 0xE2, 0x01, 0}, "AB12123456\n  ", Buyer::KASTEMO},
    {"Vek", Both, "vek.hex", {"XY410AB1234"}, {'A', 'B', 0xD2, 0x04}, "Y410AB1234\n  ", Buyer::VEK},
    {"Merax", Both, "merax.hex", {"SA041012345R"}, {0x39, 0x30, 0, 0}, "SA041012345R\n", Buyer::MERAX},
    {"Peltra", Both, "peltra.hex", {"123456789"}, {0x15, 0xCD, 0x5B, 0x07}, "123456789\n   ", Buyer::PELTRA},
    {"Yab", Both, "yab.hex", {"X04M567890A123M"}, chars("0987"), "X04M56A123M  ", Buyer::YAB},
};

// F5 for one file as the operator answers it; release 4.40 also asks for the read-back wait
// of models kept in the EEPROM alone (all examples but the colour model, which also has no
// port choice).
std::vector<std::string> load(const station::Build& build, const std::string& file) {
    const bool plain = file != "colour.hex";
    std::vector<std::string> l = {"key F5", "wait 10", "type " + file, "enter", "type y"};
    if (plain && build.program != station::Program::Stamper) l.push_back("type 1");
    for (const char* x : {"wait 10", "type 20040301", "type y"}) l.push_back(x);
    if (plain) l.push_back("type 1");
    l.push_back("wait 100");
    return l;
}

const std::filesystem::path kExamples = std::filesystem::path(STATION_SOURCE_DIR) / "examples";

// Descriptor 4's text as an example file has it (hex digit pairs, byte 0 first).
std::string file_text(const char* file) {
    std::ifstream in(kExamples / file);
    std::string hex;
    in >> hex;
    std::string t;
    for (int k = 108 + 5; k <= 108 + 17 && 2 * k + 1 < static_cast<int>(hex.size()); ++k)
        t.push_back(static_cast<char>(std::stoi(hex.substr(2 * k, 2), nullptr, 16)));
    return t;
}

std::string text_of(const std::array<uint8_t, 256>& e, int base) {
    std::string t;
    for (int k = 5; k <= 17; ++k) t.push_back(static_cast<char>(e[base + k]));
    return t;
}

// The bytes 12 to 15 of an example file.
std::array<int, 4> file_bytes(const char* file) {
    std::ifstream in(kExamples / file);
    std::string hex;
    in >> hex;
    std::array<int, 4> b{};
    for (int k = 0; k < 4; ++k) b[k] = std::stoi(hex.substr(2 * (12 + k), 2), nullptr, 16);
    return b;
}

void run_case(const Case& c, const station::Build& build) {
    SCOPED_TRACE(build.name);
    const bool qc = build.program == station::Program::QcStamp;
    std::vector<std::string> lines = load(build, c.file);
    lines.insert(lines.end(), {"key F3", "wait 50"});
    // The QC build reads each label twice and has no check of a second label after the write.
    const std::vector<std::string> readings = qc ? std::vector<std::string>{c.labels[0], c.labels[0]} : c.labels;
    for (const std::string& label : readings) lines.insert(lines.end(), {"type " + label, "enter", "wait 4000"});
    const std::string settings = c.colour_monitor ? "eeprom=" + (kExamples / c.colour_monitor).string() : "";
    BenchStation b(lines, settings, build);
    std::filesystem::path scratch;
    if (c.colour_monitor) {
        // Write mode records each colour-data monitor in the current directory: a scratch one.
        char tmpl[] = "/tmp/labelcycle.XXXXXX";
        scratch = mkdtemp(tmpl);
        std::filesystem::copy_file(kExamples / c.file, scratch / c.file);
        std::filesystem::current_path(scratch);
    }
    b.run("W");
    if (c.colour_monitor) {
        std::filesystem::current_path(kExamples);
        std::filesystem::remove_all(scratch);
    }

    const auto& e = b.eeprom();
    const std::array<int, 4> bytes = qc && c.qc_keeps_bytes ? file_bytes(c.file) : c.bytes;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e[12 + k], bytes[k]) << "byte " << 12 + k;
    if (c.colour_monitor) {
        const std::string monitor = file_text(c.colour_monitor);
        for (int k = 114; k <= 125; ++k) EXPECT_EQ(e[k], static_cast<uint8_t>(monitor[k - 113])) << "byte " << k;
    } else {
        EXPECT_EQ(text_of(e, 108), c.text ? c.text : file_text(c.file));
    }
    int sum = 0;
    for (int k = 0; k < 128; ++k) sum += e[k];
    EXPECT_EQ(sum % 256, 0) << "the block's checksum";
    for (int k = 0; k < 128; ++k) ASSERT_EQ(e[k], b.s->data[k] & 0xFF) << "the EEPROM holds what the station shows, byte " << k;
    EXPECT_EQ(station::buyer_of(build.program, b.s->WhatModel), c.after) << "index " << b.s->WhatModel;
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
    // The QC build has no sequence rules: its good result keeps no label.
    EXPECT_STREQ(b.s->OldBarcode, qc ? "" : c.labels[0].c_str()) << "the next monitor's sequence starts here";
}

class BuyerLabels : public ::testing::TestWithParam<Case> {};

TEST_P(BuyerLabels, WrittenToTheMonitor) {
    const Case& c = GetParam();
    run_case(c, station::kStamperBuild);
    if (c.programs == Both) {
        run_case(c, station::kStamp440Build);
        run_case(c, station::kQcStampBuild);
    }
}

INSTANTIATE_TEST_SUITE_P(Bench, BuyerLabels, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Release 4.40 with option A checks every buyer's labels twice, except VEK's, which it knows
// by name in its own numbering.
TEST(BuyerLabelsMore, Release440AllMismatchOptionSkipsVek) {
    std::vector<std::string> lines = load(station::kStamp440Build, "vek.hex");
    lines.insert(lines.end(), {"key F3", "wait 50", "type XY410AB1234", "enter", "wait 4000"});
    BenchStation b(lines, "", station::kStamp440Build);
    b.run("W A");
    ASSERT_EQ(b.s->nAllMismatchCheck, 1);
    EXPECT_EQ(b.s->MISMATCH_CHECK, 1);
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::OK);
}

// A second label that never matches: the fourth reading gives NG and no OK.
TEST(BuyerLabelsMore, MismatchedSecondLabelGivesNoGoodResult) {
    std::vector<std::string> lines = load(station::kStamperBuild, "wintar.hex");
    lines.insert(lines.end(), {"key F3", "wait 50", "type MABC410XYZ12", "enter", "wait 4000"});
    for (int i = 0; i < 4; ++i) lines.insert(lines.end(), {"type MABC410XYZ13", "enter", "wait 1000"});
    lines.insert(lines.end(), {"expect Any(Reset) key to continue.", "jig reset", "wait 1000"});
    BenchStation b(lines);
    b.run("W");
    ASSERT_EQ(b.pulses().size(), 1u);
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::NG);
    EXPECT_STREQ(b.s->OldBarcode, "") << "no good monitor, no sequence from it";
}

}  // namespace
