// Data files as an editor may leave them, loaded by the operator's own dialogue and written to
// the bench monitor: lower-case digits are read as their values; a line end or any other
// character inside the digits refuses the file, naming it and the position, and nothing reaches
// the monitor. A file in the usual form (one line of upper-case digits) writes as it always did.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/harness.h"
#include "support/bench_station.h"

using testing_support::BenchStation;

namespace {

using Lines = std::vector<std::string>;

struct Program {
    const char* name;
    const station::Build* build;
    const char* example;  // a model the right button writes at once
    Lines after_file;     // the load dialogue after the file's name and its "y"
    size_t line;          // digits in a line of the example's own size
};

const Program kPrograms[] = {
    {"stamper", &station::kStamperBuild, "basic.hex", {"wait 10", "type 20040301", "type y", "type 1", "wait 100"},
     256},
    {"stamp440", &station::kStamp440Build, "basic.hex",
     {"type 1", "wait 10", "type 20040301", "type y", "type 1", "wait 100"}, 256},
    {"stamper2", &station::kStamper2Build, "edid2_basic.hex", {"wait 10", "type 20040601", "type y", "wait 100"},
     512},
};

std::string example_digits(const char* name) {
    std::ifstream f(std::string(STATION_SOURCE_DIR) + "/examples/" + name);
    std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
}

std::string lines_of(const std::string& digits, size_t n) {
    std::string out;
    for (size_t i = 0; i < digits.size(); i += n) out += digits.substr(i, n) + "\n";
    return out;
}

struct Written {
    std::array<uint8_t, 256> eeprom;
    size_t oks;
};

// Loads the text as FILE.HEX from a folder of its own, then clicks the right button (which
// writes a model of buyer BASIC at once). refusal: the text the file's refusal must show (the
// dialogue then ends at the file).
Written load_and_write(const Program& p, const std::string& text, const std::string& refusal = "") {
    const std::filesystem::path dir =
        std::filesystem::path(STATION_BINARY_DIR) / ("digits_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "file.hex", std::ios::binary) << text;
    Lines lines = {"key F5", "wait 10", "type file.hex", "enter", "type y"};
    if (refusal.empty()) lines.insert(lines.end(), p.after_file.begin(), p.after_file.end());
    else lines.push_back("wait 2000");
    if (p.build->program == station::Program::Stamper2) lines.insert(lines.end(), {"key F3", "wait 50"});
    lines.insert(lines.end(), {"click 300 100 right", "wait 6000"});
    BenchStation b(lines, "", *p.build);
    datatest::RowRecorder row23(23);
    b.m.front = &row23;
    std::filesystem::current_path(dir);  // the file is opened as typed
    EXPECT_EQ(b.run_program({"W"}), -1) << b.screen();
    if (!refusal.empty()) {
        bool shown = false;
        for (const std::string& r : row23.shown) shown = shown || r.find(refusal) != std::string::npos;
        EXPECT_TRUE(shown) << "\"" << refusal << "\" was not shown on row 23";
    }
    Written r{b.eeprom(), 0};
    for (const auto& pulse : b.pulses()) r.oks += pulse.line == bench::BenchJig::Pulse::OK;
    std::filesystem::remove_all(dir);
    return r;
}

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class DataFileDigits : public ::testing::TestWithParam<Program> {};

TEST_P(DataFileDigits, LowerCaseDigitsWriteTheSameMonitorAsUpperCase) {
    const Program& p = GetParam();
    const std::string digits = example_digits(p.example);
    const Written upper = load_and_write(p, digits + "\r\n");
    ASSERT_EQ(upper.oks, 1u);
    std::string lower = digits;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Written low = load_and_write(p, lower + "\n");
    EXPECT_EQ(low.oks, 1u);
    EXPECT_EQ(low.eeprom, upper.eeprom);
}

TEST_P(DataFileDigits, ACharacterInsideTheDigitsRefusesTheFileWithItsPosition) {
    const Program& p = GetParam();
    const std::string digits = example_digits(p.example);
    const struct {
        const char* what;
        std::string text;
        int at;
    } cases[] = {
        {"two lines of the file's own size", lines_of(digits, p.line / 2), static_cast<int>(p.line / 2) + 1},
        {"lines of 32 digits", lines_of(digits, 32), 33},
        {"CR LF lines of 32 digits (carriage returns are not counted)", lines_of(digits, 32).insert(32, "\r"), 33},
        {"a blank inside", std::string(digits).insert(100, " "), 101},
        {"a letter that is not a digit", std::string(digits).replace(7, 1, "G"), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Written r = load_and_write(p, c.text, "file.hex: Not a hex digit at character " + std::to_string(c.at));
        EXPECT_EQ(r.oks, 0u);
        std::array<uint8_t, 256> blank;
        blank.fill(0xFF);
        EXPECT_EQ(r.eeprom, blank) << "the monitor was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, DataFileDigits, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

}  // namespace
