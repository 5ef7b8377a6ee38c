// The colour flow of a whole write cycle on the bench: a colour-data monitor arrives with its own
// chromaticity and coefficients; the label step reads them, checks them and carries them into
// the EDID, the CMS line is written, and the EEPROM ends up with the merged block.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "colour/colour_station.h"
#include "support/bench_station.h"

namespace station {
// Present once the ARVELO label analyser is built in.
int Analysis_Barcode_ARVELO(Station& s, int n) __attribute__((weak));
}  // namespace station

namespace {

using testing_support::BenchStation;

std::vector<uint8_t> hex_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string t;
    std::getline(in, t);
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < t.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(t.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(ColourCycle, TheMonitorsColourDataIsCheckedRecordedAndWrittenBack) {
    if (!station::Analysis_Barcode_ARVELO) GTEST_SKIP() << "the ARVELO label analyser is not built in yet";
    const auto examples = std::filesystem::path(STATION_SOURCE_DIR) / "examples";
    BenchStation b({"key F5", "wait 10", "type cms.hex", "enter", "type y", "wait 10", "type 20040301", "type y",
                    "wait 100", "key F3", "wait 50", "type 410A12345678", "enter", "wait 4000",
                    // the set label again for the mismatch check
                    "type 410A12345678", "enter", "wait 3000"},
                   "eeprom=" + (examples / "cms_mon.hex").string());
    b.clock.set_start(colourtest::noon_utc(2004, 3, 1));
    // The station's current directory takes the CMS file: a scratch copy of the examples' one.
    char tmpl[] = "/tmp/colourcycle.XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    std::filesystem::copy_file(examples / "cms.hex", dir / "cms.hex");
    std::filesystem::current_path(dir);
    const std::vector<uint8_t> file = hex_file(examples / "cms.hex");
    const std::vector<uint8_t> monitor = hex_file(examples / "cms_mon.hex");

    b.run("W");

    ASSERT_FALSE(b.pulses().empty()) << b.screen();
    EXPECT_EQ(b.pulses().back().line, bench::BenchJig::Pulse::OK) << b.screen();
    // The merged block: the file, its week, the label's serial number, the monitor's colour.
    std::vector<uint8_t> want = file;
    want[12] = '8', want[13] = '7', want[14] = '6', want[15] = '5';
    want[16] = 10, want[17] = 14;
    for (int i : {25, 27, 28, 29, 30, 31, 32}) want[i] = monitor[i];
    want[26] = static_cast<uint8_t>((monitor[26] & 0xF0) | (file[26] & 0x0F));
    for (int i = 78; i <= 83; ++i) want[i] = monitor[i];
    for (int i = 84; i <= 89; ++i) want[i] = 0x20;
    for (int i = 96; i <= 107; ++i) want[i] = monitor[i];
    int sum = 0;
    for (int i = 0; i < 127; ++i) sum += want[i];
    want[127] = static_cast<uint8_t>((256 - sum % 256) % 256);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(b.eeprom()[i], want[i]) << "byte " << i;

    std::ifstream cms(dir / "CMS_0301.dat");
    std::string line;
    std::getline(cms, line);
    EXPECT_EQ(line,
              "410A12345678, 18.52, 11.37,  2.41, 57.80, 28.64,  4.75,  9.12,  5.58,  1.07, 644,334,293,604,146,63,  OK");
    std::filesystem::current_path(examples);
    std::filesystem::remove_all(dir);
}

TEST(ColourCycle, AMonitorOutOfLimitsIsRefusedAndNotWritten) {
    if (!station::Analysis_Barcode_ARVELO) GTEST_SKIP() << "the ARVELO label analyser is not built in yet";
    const auto examples = std::filesystem::path(STATION_SOURCE_DIR) / "examples";
    char tmpl[] = "/tmp/colourcycle.XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    std::filesystem::copy_file(examples / "cms.hex", dir / "cms.hex");
    std::vector<uint8_t> monitor = hex_file(examples / "cms_mon.hex");
    monitor[102] = 0x10;  // blue c3 0x1090: 42.40, far over its limit
    {
        std::ofstream out(dir / "monitor.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(monitor.data()), static_cast<std::streamsize>(monitor.size()));
    }
    BenchStation b({"key F5", "wait 10", "type cms.hex", "enter", "type y", "wait 10", "type 20040301", "type y",
                    "wait 100", "key F3", "wait 50", "type 410A12345678", "enter", "wait 2000"},
                   "eeprom=" + (dir / "monitor.bin").string());
    b.clock.set_start(colourtest::noon_utc(2004, 3, 1));
    std::filesystem::current_path(dir);

    b.run("W");

    EXPECT_NE(b.screen().find("BLUE Coeff. SPEC OVER"), std::string::npos) << b.screen();
    ASSERT_EQ(b.pulses().size(), 1u);
    EXPECT_EQ(b.pulses()[0].line, bench::BenchJig::Pulse::NG);
    EXPECT_EQ(b.bench->eeprom(0).pages_written(), 0u) << "nothing written";
    for (int i = 0; i < 128; ++i) EXPECT_EQ(b.s->data[i], b.s->data3[i]) << "the loaded EDID is back, byte " << i;
    std::ifstream cms(dir / "CMS_0301.dat");
    std::string line;
    std::getline(cms, line);
    EXPECT_EQ(line.substr(line.size() - 4), "  NG") << line;
    std::filesystem::current_path(examples);
    std::filesystem::remove_all(dir);
}

}  // namespace
