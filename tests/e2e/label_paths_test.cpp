// Label paths off the main road, each through a whole cycle on the bench: a model whose labels
// are not read, keys that are not characters inside a second label, labels of another form at a
// colour-data station, the white-point bits of a 256-byte colour file, an 11-character JX label
// without its "S", and a serial-number descriptor whose byte 2 is not zero. Each ends either in
// a good result for exactly what was demanded or in a refusal with nothing written.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "colour/colour_station.h"
#include "serial_no/buyer_table.h"
#include "support/bench_station.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BenchStation;
using testing_support::load_lines;
using testing_support::operator+;
using Lines = std::vector<std::string>;
using Pulse = bench::BenchJig::Pulse;

const fs::path kExamples = fs::path(STATION_SOURCE_DIR) / "examples";

std::vector<uint8_t> read_hex(const fs::path& p) {
    std::ifstream in(p);
    std::string t;
    in >> t;
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < t.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(t.substr(i, 2), nullptr, 16)));
    return out;
}

// Each 128-byte block's checksum made again.
void checksums(std::vector<uint8_t>& b) {
    for (size_t first = 0; first + 128 <= b.size(); first += 128) {
        int sum = 0;
        for (size_t i = first; i < first + 127; ++i) sum += b[i];
        b[first + 127] = static_cast<uint8_t>((256 - sum % 256) % 256);
    }
}

void write_hex(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream out(p);
    static const char kDigits[] = "0123456789ABCDEF";
    for (uint8_t v : b) out << kDigits[v >> 4] << kDigits[v & 0xF];
    out << '\n';
}

// A scratch folder that becomes the station's current directory (data files, the CMS file),
// holding an example file changed by the test.
struct Scratch {
    fs::path dir;
    Scratch() {
        char tmpl[] = "/tmp/labelpaths.XXXXXX";
        dir = mkdtemp(tmpl);
    }
    // Declared before the bench station, which takes the current directory back first.
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The example `from` changed by `change`, checksums made again, saved as `name` beside a
    // copy of `from` itself.
    std::vector<uint8_t> variant(const char* from, const char* name, const std::function<void(std::vector<uint8_t>&)>& change) {
        fs::copy_file(kExamples / from, dir / from, fs::copy_options::skip_existing);
        std::vector<uint8_t> b = read_hex(kExamples / from);
        change(b);
        checksums(b);
        write_hex(dir / name, b);
        return b;
    }
    void enter() { fs::current_path(dir); }
};

std::string text_of(const std::array<uint8_t, 256>& e, int base) {
    std::string t;
    for (int k = 5; k <= 17; ++k) t.push_back(static_cast<char>(e[base + k]));
    return t;
}

bool all_equal(const std::array<uint8_t, 256>& e, const std::vector<uint8_t>& want, int count) {
    for (int i = 0; i < count; ++i)
        if (e[i] != want[i]) return false;
    return true;
}

// F5 for a model kept in the EEPROM alone, with its port choice; release 4.40 (and its QC build)
// first asks for the model's read-back wait (1: 1.5 s).
Lines load_for(const station::Build& build, const std::string& file) {
    Lines l = load_lines(file);
    if (build.program != station::Program::Stamper) l.insert(l.begin() + 5, "type 1");
    return l;
}

// --- a model whose labels are not read has no second label to compare ---

struct NoLabel {
    const char* name;
    const station::Build* build;
    const char* options;
    const char* file;       // an example whose serial-number descriptor loses its tag
    Lines start;            // what starts the cycle
};

const NoLabel kNoLabel[] = {
    // The mismatch check is on for every WINTAR model; F3 and an empty line start the cycle.
    {"WintarWithoutSerialDescriptor", &station::kStamperBuild, "W", "wintar.hex", {"key F3", "wait 50", "enter"}},
    // Option A puts the check on for every model; the right button starts one without labels.
    {"Release440AllMismatchModelWithoutSerials", &station::kStamp440Build, "W A", "eeprom.hex",
     {"click 300 100 right"}},
    // What was typed at the label prompt before ("3" for the menu) is no label of the monitor
    // the right button then starts.
    {"WintarRightButtonAfterTheMenuKey", &station::kStamperBuild, "W", "wintar.hex",
     {"key F3", "wait 50", "type 3", "enter", "wait 100", "click 300 100 right"}},
};

void PrintTo(const NoLabel& c, std::ostream* os) { *os << c.name; }

class WithoutLabel : public ::testing::TestWithParam<NoLabel> {};

TEST_P(WithoutLabel, TheMonitorGetsItsGoodResultWithoutAnEmptySecondReading) {
    const NoLabel& c = GetParam();
    Scratch scratch;
    const auto file = scratch.variant(c.file, "nosn.hex", [](std::vector<uint8_t>& b) {
        for (int base = 54; base <= 108; base += 18)
            if (b[base + 3] == 0xFF) b[base + 3] = 0xFE;
    });
    BenchStation b(load_for(*c.build, "nosn.hex") + c.start + Lines{"wait 4000"}, "", *c.build);
    scratch.enter();
    b.run(c.options);
    ASSERT_EQ(b.s->MISMATCH_CHECK, 1) << "the check is on for this model";
    ASSERT_EQ(b.s->flag_SN, 0);
    EXPECT_EQ(b.screen().find("MISMATCH CHECK"), std::string::npos) << "no second label asked\n" << b.screen();
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, Pulse::OK);
    std::vector<uint8_t> want = file;
    want[16] = 10, want[17] = 14;
    checksums(want);
    EXPECT_TRUE(all_equal(b.eeprom(), want, 128)) << "the monitor holds the file with its date";
}

INSTANTIATE_TEST_SUITE_P(Bench, WithoutLabel, ::testing::ValuesIn(kNoLabel),
                         [](const auto& info) { return std::string(info.param.name); });

// The QC build checks ARVELO labels after a good read once F9 has been pressed twice; a cycle
// the right button starts on a model without serial numbers has read no label, so none is
// asked for.
TEST(WithoutLabelQc, RightButtonVerifiesAnArveloModelWithoutSerialsToItsGoodResult) {
    Scratch scratch;
    std::vector<uint8_t> want = scratch.variant("arvelo.hex", "nosn.hex", [](std::vector<uint8_t>& b) {
        for (int base = 54; base <= 108; base += 18)
            if (b[base + 3] == 0xFF) b[base + 3] = 0xFE;
    });
    want[16] = 10, want[17] = 14;  // as the load dates it
    checksums(want);
    write_hex(scratch.dir / "monitor.hex", want);
    BenchStation b(load_for(station::kQcStampBuild, "nosn.hex") +
                       Lines{"key F9", "wait 10", "key F9", "wait 10", "click 300 100 right", "wait 4000"},
                   "eeprom=" + (scratch.dir / "monitor.hex").string(), station::kQcStampBuild);
    scratch.enter();
    b.run("R");
    ASSERT_EQ(b.s->MISMATCH_CHECK, 1) << "the check is on for this model";
    ASSERT_EQ(b.s->flag_SN, 0);
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, Pulse::OK);
}

// --- keys that are not characters are not part of a second label ---

struct Keys {
    const char* name;
    Lines second;  // the second reading, before its Enter
};

const Keys kKeys[] = {
    {"F1BeforeAnExtraCharacter", {"type MABC410XYZ12", "key F1", "type 3"}},
    {"ArrowBeforeAnExtraCharacter", {"type MABC410XYZ12", "key Left", "type 3"}},
    {"GreyArrowBeforeAnExtraCharacter", {"type MABC410XYZ12", "keyword 4BE0", "type 3"}},
    {"F1InsideTheLabel", {"type MABC410XY", "key F1", "type Z12"}},
    {"GreyArrowInsideTheLabel", {"type MABC410XY", "keyword 4BE0", "type Z12"}},
};

void PrintTo(const Keys& c, std::ostream* os) { *os << c.name; }

class SecondLabelKeys : public ::testing::TestWithParam<Keys> {};

TEST_P(SecondLabelKeys, AReadingWithExtraCharactersIsAMismatchAndTheKeysAreDropped) {
    const Keys& c = GetParam();
    const bool extra = std::string(c.name).find("Extra") != std::string::npos;
    Lines lines = load_lines("wintar.hex") + Lines{"key F3", "wait 50", "type MABC410XYZ12", "enter", "wait 4000"} +
                  c.second + Lines{"enter", "wait 1000"};
    // After a refused reading the right one passes.
    if (extra) lines = lines + Lines{"expect Mismatch checked", "type MABC410XYZ12", "enter", "wait 1000"};
    BenchStation b(lines);
    b.run("W");
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, Pulse::OK);
    EXPECT_STREQ(b.s->OldBarcode, "MABC410XYZ12") << "the reading that passed, without the key";
}

INSTANTIATE_TEST_SUITE_P(Bench, SecondLabelKeys, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// The EDID 2.0 build stores every key of a label up to Enter: a key without a character used
// to reach the monitor's serial string as a NUL.
TEST(LabelKeysEdid2, AKeyWithoutACharacterNeverReachesTheSerialString) {
    Scratch scratch;
    scratch.variant("edid2_basic.hex", "zel2.hex", [](std::vector<uint8_t>& b) {
        b[1] = 0x47, b[2] = 0x4C, b[3] = 0x53, b[4] = 0x20;  // the buyer ZEL's ID
    });  // (the block's checksum is made again by the station after the label)
    const Lines set_label = {"type 55-12", "key F1", "type 345", "enter", "wait 50"};
    Lines load = load_lines("zel2.hex", nullptr);
    load[6] = "type 20040601";  // the week the EDID 2.0 examples carry
    BenchStation b(load + Lines{"key F3", "wait 50"} +
                       set_label + set_label + Lines{"wait 6000", "type 1S00000005512345", "enter", "wait 3000"},
                   "", station::kStamper2Build);
    scratch.enter();
    EXPECT_EQ(b.run_program({"W"}), -1);
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, Pulse::OK);
    std::string serial;
    for (int k = 0x28; k <= 0x37; ++k) serial.push_back(static_cast<char>(b.eeprom()[k]));
    EXPECT_EQ(serial, std::string("55-12345\n       "));
}

// --- a colour-data station takes only the labels that run its colour step ---

struct OtherForm {
    const char* name;
    const station::Build* build;
    const char* label;
};

const OtherForm kOtherForms[] = {
    {"Orbanex14", &station::kStamperBuild, "ABCDHEFX312345"},
    {"Jx10", &station::kStamperBuild, "KR41012345"},
    {"JxWithS11", &station::kStamperBuild, "SKR41012345"},
    {"Release440Orbanex14", &station::kStamp440Build, "ABCDHEFX312345"},
};

void PrintTo(const OtherForm& c, std::ostream* os) { *os << c.name; }

class ColourStationOtherForm : public ::testing::TestWithParam<OtherForm> {};

TEST_P(ColourStationOtherForm, IsRefusedAndNothingIsWritten) {
    const OtherForm& c = GetParam();
    Scratch scratch;
    fs::copy_file(kExamples / "cms.hex", scratch.dir / "cms.hex");
    const Lines lines =
        load_lines("cms.hex", nullptr) + Lines{"key F3", "wait 50", std::string("type ") + c.label, "enter", "wait 3000"};
    BenchStation b(lines, "eeprom=" + (kExamples / "cms_mon.hex").string(), *c.build);
    b.clock.set_start(colourtest::noon_utc(2004, 3, 1));
    scratch.enter();
    b.run("W");
    ASSERT_EQ(b.s->flag_CMS, 1);
    EXPECT_NE(b.screen().find("Colour-data model: its 12-character label only"), std::string::npos) << b.screen();
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, Pulse::NG);
    EXPECT_EQ(b.bench->eeprom(0).pages_written(), 0u) << "nothing written";
    EXPECT_TRUE(all_equal(b.eeprom(), read_hex(kExamples / "cms_mon.hex"), 128)) << "the monitor keeps its colour data";
    EXPECT_EQ(station::buyer_of(c.build->program, b.s->WhatModel), station::Buyer::ARVELO) << "the buyer stays";
    EXPECT_FALSE(fs::exists(scratch.dir / "CMS_0301.dat")) << "no colour step ran";
}

INSTANTIATE_TEST_SUITE_P(Bench, ColourStationOtherForm, ::testing::ValuesIn(kOtherForms),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a 256-byte colour file gives the white point its own low bits ---

TEST(ColourFile256, WhitePointLowBitsAreTheFilesOwnAfterA128ByteLoad) {
    Scratch scratch;
    const auto file = scratch.variant("cms.hex", "cms256.hex", [](std::vector<uint8_t>& b) {
        b[26] = static_cast<uint8_t>(b[26] ^ 0x0F);  // other white low bits than cms.hex's
        b[126] = 1;                                   // one extension block
        std::vector<uint8_t> ext(128, 0);
        ext[0] = 0x02, ext[1] = 0x03, ext[2] = 4;
        b.insert(b.end(), ext.begin(), ext.end());
    });
    ASSERT_NE(file[26] & 0x0F, read_hex(kExamples / "cms.hex")[26] & 0x0F);
    BenchStation b(load_lines("cms.hex", nullptr) + load_lines("cms256.hex", nullptr) +
                       Lines{"key F3", "wait 50", "type 410A12345678", "enter", "wait 4000", "type 410A12345678",
                             "enter", "wait 3000"},
                   "eeprom=" + (kExamples / "cms_mon.hex").string());
    b.clock.set_start(colourtest::noon_utc(2004, 3, 1));
    scratch.enter();
    b.run("W");
    ASSERT_EQ(b.s->max_byte1, 256) << b.screen();
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, Pulse::OK);
    const auto monitor = read_hex(kExamples / "cms_mon.hex");
    EXPECT_EQ(b.eeprom()[26], (monitor[26] & 0xF0) | (file[26] & 0x0F))
        << "the monitor's blue low bits with the 256-byte file's white low bits";
    for (int i = 128; i < 256; ++i) ASSERT_EQ(b.eeprom()[i], file[i]) << "the extension block, byte " << i;
}

// --- an 11-character JX label is one led by "S" ---

struct Jx11 {
    const char* name;
    const char* label;
    bool taken;
};

const Jx11 kJx11[] = {
    {"WithoutSIsRefused", "KR410123456", false},
    {"WithSIsTakenWithoutIt", "SKR41012345", true},
};

void PrintTo(const Jx11& c, std::ostream* os) { *os << c.name; }

class Jx11Characters : public ::testing::TestWithParam<Jx11> {};

TEST_P(Jx11Characters, ByItsFirstCharacter) {
    const Jx11& c = GetParam();
    BenchStation b(load_lines("jx.hex") +
                   Lines{"key F3", "wait 50", std::string("type ") + c.label, "enter", "wait 4000"});
    b.run("W");
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    if (c.taken) {
        EXPECT_EQ(b.pulses()[0].line, Pulse::OK);
        EXPECT_EQ(text_of(b.eeprom(), 108), "KR41012345\n  ");
    } else {
        EXPECT_EQ(b.pulses()[0].line, Pulse::NG);
        EXPECT_NE(b.screen().find("Checking Barcode LABEL"), std::string::npos) << b.screen();
        EXPECT_EQ(b.bench->eeprom(0).pages_written(), 0u) << "nothing written";
    }
}

INSTANTIATE_TEST_SUITE_P(Bench, Jx11Characters, ::testing::ValuesIn(kJx11),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a serial-number descriptor is a display descriptor: bytes 0 and 1 zero ---

// A BRON file loaded and one label written with it.
Lines bron_cycle(const std::string& file) {
    return load_lines(file) + Lines{"key F3", "wait 50", "type CN0F3A000Z34", "enter", "wait 4000"};
}

TEST(SerialDescriptor, ByteTwoNotZeroStillTakesTheLabelText) {
    Scratch scratch;
    const auto file = scratch.variant("bron.hex", "bron_b2.hex", [](std::vector<uint8_t>& b) { b[108 + 2] = 0x01; });
    BenchStation b(bron_cycle("bron_b2.hex"));
    scratch.enter();
    b.run("W");
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, Pulse::OK);
    EXPECT_EQ(b.eeprom()[110], 0x01) << "the descriptor keeps its byte 2";
    EXPECT_EQ(text_of(b.eeprom(), 108), "CN0F3A000Z34\n");
    EXPECT_EQ(b.eeprom()[12], 'Z');
}

// Verifying a finished monitor, the expected EDID takes the monitor's own serial text from its
// serial-number descriptor: a detailed timing whose byte 3 is 0xFF is not one, so its bytes are
// compared as loaded (a wrong timing fails) and the serial text is still taken (a right monitor
// passes).
struct Verified {
    const char* name;
    const station::Build* build;
    bool wrong_timing;
    Pulse::Line result;
};

void PrintTo(const Verified& c, std::ostream* os) { *os << c.name; }

const Verified kVerified[] = {
    {"RightMonitorPasses", &station::kStamperBuild, false, Pulse::OK},
    {"WrongTimingFails", &station::kStamperBuild, true, Pulse::NG},
    {"QcBuildRightMonitorPasses", &station::kQcStampBuild, false, Pulse::OK},
    {"QcBuildWrongTimingFails", &station::kQcStampBuild, true, Pulse::NG},
};

class QcVerifyWithTimingByte3 : public ::testing::TestWithParam<Verified> {};

TEST_P(QcVerifyWithTimingByte3, TheTimingIsComparedAndTheSerialTextTaken) {
    const Verified& c = GetParam();
    Scratch scratch;
    std::vector<uint8_t> monitor = scratch.variant("bron.hex", "bron_ff.hex", [](std::vector<uint8_t>& b) {
        b[54 + 3] = 0xFF;  // the first detailed timing's horizontal blanking, low byte
    });
    monitor[16] = 10, monitor[17] = 14;
    monitor[12] = 'Z', monitor[13] = monitor[14] = monitor[15] = '0';
    if (c.wrong_timing) {
        // The serial text as the file has it: the timing is the only difference.
        monitor[54 + 12] = static_cast<uint8_t>(monitor[54 + 12] + 1);  // image width
    } else {
        const char text[] = "CN0F3A000Z34\n";
        for (int k = 0; k < 13; ++k) monitor[108 + 5 + k] = static_cast<uint8_t>(text[k]);
    }
    checksums(monitor);
    write_hex(scratch.dir / "monitor.hex", monitor);
    // The production station starts at the jig from its standby, the QC build at the right button
    // (its release asks for the model's read-back wait as well).
    const bool qc = c.build == &station::kQcStampBuild;
    const Lines lines = load_for(*c.build, "bron_ff.hex") + (qc ? Lines{"click 300 100 right", "wait 4000"}
                                                                 : Lines{"key F3", "wait 100", "jig start", "wait 4000"});
    BenchStation b(lines, "eeprom=" + (scratch.dir / "monitor.hex").string(), *c.build);
    scratch.enter();
    b.run("Q");
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, c.result) << b.screen();
    // The serial number the production station shows and reports for the monitor: the
    // descriptor's text, not the timing's bytes.
    if (!qc && !c.wrong_timing) {
        EXPECT_STREQ(reinterpret_cast<const char*>(b.s->szSetSerialNo), "CN0F3A000Z34");
    }
}

INSTANTIATE_TEST_SUITE_P(Bench, QcVerifyWithTimingByte3, ::testing::ValuesIn(kVerified),
                         [](const auto& info) { return std::string(info.param.name); });

// A detailed timing (a pixel clock in bytes 0 and 1) whose byte 3 is 0xFF is no descriptor for
// the label text.
TEST(SerialDescriptor, ADetailedTimingWithByteThree0xFFKeepsItsBytes) {
    Scratch scratch;
    const auto file = scratch.variant("bron.hex", "bron_dt.hex", [](std::vector<uint8_t>& b) {
        b[108] = 0x01, b[109] = 0x00;  // a pixel clock in descriptor 4
    });
    BenchStation b(bron_cycle("bron_dt.hex"));
    scratch.enter();
    b.run("W");
    ASSERT_EQ(b.pulses().size(), 1u) << b.screen();
    EXPECT_EQ(b.pulses()[0].line, Pulse::OK);
    for (int k = 108; k < 126; ++k) EXPECT_EQ(b.eeprom()[k], file[k]) << "byte " << k;
}

}  // namespace
