// The production record of whole cycles on the bench: every program and mode keeps one row per
// cycle, with its verdict (OK, NG, refused, cancelled), its step and message, and what was
// written and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sqlite/record_store.h"
#include "platform/version.h"
#include "serial_no/barcode2.h"
#include "station/record.h"
#include "support/bench_station.h"
#include "support/test_machine.h"

using testing_support::BenchStation;
using testing_support::operator+;

namespace {

// 32 lower-case hex digits, as a cycle id is.
bool is_cycle_id(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// F5 for one example file as the operator answers it in each program (2004/03/01; the EDID
// 2.0 build 2004/06/01, the week its examples carry).
Lines load(const station::Build& build, const std::string& file) {
    if (build.program == station::Program::Stamper2)
        return {"key F5", "wait 10", "type " + file, "enter", "type y", "wait 10", "type 20040601", "type y", "wait 100"};
    Lines l = {"key F5", "wait 10", "type " + file, "enter", "type y"};
    if (build.program != station::Program::Stamper) l.push_back("type 1");
    for (const char* x : {"wait 10", "type 20040301", "type y", "type 1", "wait 100"}) l.push_back(x);
    return l;
}

std::string written_monitor(const std::string& file, const std::string& label = "") {
    return testing_support::written_monitor("record_", file, label);
}

// An EDID 2.0 monitor that carries the example block with its own serial string.
std::string edid2_monitor(const std::string& serial) {
    std::ifstream f(std::string(STATION_SOURCE_DIR) + "/examples/edid2_basic.hex");
    std::string hex((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::array<uint8_t, 256> b{};
    for (int k = 0; k < 256; ++k) b[k] = static_cast<uint8_t>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
    for (int k = 0; k < 16; ++k) b[40 + k] = k < int(serial.size()) ? serial[k] : k == int(serial.size()) ? 0x0A : 0x20;
    int sum = 0;
    for (int k = 0; k < 255; ++k) sum += b[k];
    b[255] = static_cast<uint8_t>((256 - sum % 256) % 256);
    const std::string path = testing_support::scratch_file("record_edid2_" + serial + ".hex");
    std::FILE* out = std::fopen(path.c_str(), "w");
    for (uint8_t v : b) std::fprintf(out, "%02X", v);
    std::fclose(out);
    return path;
}

std::string hex_of(const std::array<uint8_t, 256>& e, int n) {
    std::string t;
    char two[3];
    for (int k = 0; k < n; ++k) {
        std::snprintf(two, sizeof two, "%02X", e[k]);
        t += two;
    }
    return t;
}

struct Recorded {
    std::vector<platform::StoredCycle> rows;
    std::array<uint8_t, 256> eeprom{};
    std::string screen;
};

// One whole program run on the bench with the record kept in a scratch database.
// shut_down: run the program's shut-down before the rows are read (else they are read while the
// program still waits where the script left it).
Recorded run_recorded(const station::Build& build, std::vector<const char*> args, const std::string& settings,
                      const Lines& lines, bool shut_down = true) {
    const std::string db = testing_support::scratch_file(std::string("record_") + build.name + ".db");
    std::remove(db.c_str());
    Recorded r;
    {
        std::unique_ptr<platform::RecordStore> store = platform::RecordStore::open(db);
        EXPECT_EQ(store->trouble(), "");
        BenchStation b(lines, settings, build);
        b.m.record = store.get();
        b.run_program(args);
        if (!shut_down) {
            std::string error;
            EXPECT_TRUE(platform::read_record(db, r.rows, error)) << error;
        }
        station::shut_down_once(*b.s);
        r.eeprom = b.eeprom();
        r.screen = b.screen();
    }
    std::string error;
    if (shut_down) {
        EXPECT_TRUE(platform::read_record(db, r.rows, error)) << error;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
    return r;
}

struct ModeCase {
    const char* name;
    const station::Build* build;
    const char* option;
    const char* mode;  // as the row keeps it
    const char* file;
    enum Monitor { Blank, Written, Edid2, File } monitor;  // File: the data file as it is
    Lines cycle;       // after the load
};

// The production loops start a model without labels at the right button; the EDID 2.0
// build's at its label prompt.
const Lines kRightButton = {"click 300 100 right", "wait 8000"};
const Lines kRightButton2 = {"key F3", "wait 50", "click 300 100 right", "wait 8000"};
const Lines kJigStart = {"key F3", "wait 200", "jig start", "wait 200", "enter", "wait 4000"};

const ModeCase kModes[] = {
    {"StamperWrite", &station::kStamperBuild, "W", "write", "basic.hex", ModeCase::Blank, kRightButton},
    {"StamperRead", &station::kStamperBuild, "R", "read", "eeprom.hex", ModeCase::Written, kJigStart},
    {"StamperVideoCard", &station::kStamperBuild, "V", "video card", "basic.hex", ModeCase::Written, kJigStart},
    {"StamperQc", &station::kStamperBuild, "Q", "QC", "eeprom.hex", ModeCase::Written, kJigStart},
    {"Stamp440Write", &station::kStamp440Build, "W", "write", "basic.hex", ModeCase::Blank, kRightButton},
    {"Stamp440Read", &station::kStamp440Build, "R", "read", "eeprom.hex", ModeCase::Written,
     {"key F3", "wait 200", "jig start", "wait 4000"}},
    {"QcstampWrite", &station::kQcStampBuild, "W", "write", "basic.hex", ModeCase::Blank, kRightButton},
    {"QcstampRead", &station::kQcStampBuild, "R", "read", "basic.hex", ModeCase::Written, kRightButton},
    {"QcstampVideoCard", &station::kQcStampBuild, "V", "video card", "basic.hex", ModeCase::Written, kRightButton},
    {"QcstampQc", &station::kQcStampBuild, "Q", "QC", "basic.hex", ModeCase::Written, kRightButton},
    {"Stamper2Write", &station::kStamper2Build, "W", "write", "edid2_basic.hex", ModeCase::Blank, kRightButton2},
    {"Stamper2Read", &station::kStamper2Build, "R", "read", "edid2_basic.hex", ModeCase::File, kRightButton2},
    {"Stamper2VideoCard", &station::kStamper2Build, "V", "video card", "edid2_basic.hex", ModeCase::Edid2, kRightButton2},
    {"Stamper2Qc", &station::kStamper2Build, "Q", "QC", "edid2_basic.hex", ModeCase::Edid2, kRightButton2},
};

class RecordEveryMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RecordEveryMode, AGoodCycleKeepsItsRow) {
    const ModeCase& c = GetParam();
    std::string settings;
    if (c.monitor == ModeCase::Written) settings = "eeprom=" + written_monitor(c.file);
    if (c.monitor == ModeCase::Edid2) settings = "eeprom=" + edid2_monitor("RC0001");
    if (c.monitor == ModeCase::File) settings = "eeprom=" + std::string(STATION_SOURCE_DIR) + "/examples/" + c.file;
    const Recorded r = run_recorded(*c.build, {c.option}, settings, load(*c.build, c.file) + c.cycle);
    ASSERT_EQ(r.rows.size(), 1u) << r.screen;
    const platform::StoredCycle& row = r.rows[0];
    EXPECT_EQ(row.verdict, "OK") << row.step << ": " << row.message << "\n" << r.screen;
    EXPECT_EQ(row.program, c.build->name);
    EXPECT_EQ(row.mode, c.mode);
    EXPECT_EQ(row.options, "");  // the launcher fills it; a station run here has none
    EXPECT_EQ(row.data_file, c.file);
    EXPECT_EQ(row.data_sha256.size(), 64u);
    EXPECT_EQ(row.step, "");
    EXPECT_FALSE(row.station.empty());
    EXPECT_EQ(row.local_start.size(), 19u) << row.local_start;
    EXPECT_LE(row.local_start, row.local_end);
    EXPECT_GT(row.cycle_s, 0.0);
    const int size = c.build->program == station::Program::Stamper2 ? 256 : 128;
    // What the monitor holds is what was read back; a write mode wrote exactly that.
    EXPECT_EQ(row.edid_read, hex_of(r.eeprom, size));
    if (std::string(c.mode) == "write") EXPECT_EQ(row.edid_written, hex_of(r.eeprom, size));
    else EXPECT_EQ(row.edid_written, "");
    // Layout 2: the cycle's own id, the build, the zone (the bench's clock reads UTC), the week
    // stamped, the bus at full speed without a retry.
    EXPECT_TRUE(is_cycle_id(row.cycle_id)) << row.cycle_id;
    EXPECT_EQ(row.build_id, platform::build_id());
    EXPECT_EQ(row.utc_offset_min, 0);
    EXPECT_EQ(row.utc_start, row.local_start);
    const bool write = std::string(c.mode) == "write";
    EXPECT_EQ(row.production_date, !write ? "" : c.build->program == station::Program::Stamper2 ? "2004-W23" : "2004-W10");
    EXPECT_EQ(row.retries, 0);
    EXPECT_EQ(row.bus_speed, 1);
    EXPECT_EQ(row.pqs_label, "");
    EXPECT_EQ(row.models_sha256, "");
    // The EDID 2.0 example is a model without serial numbers: its serial field holds the data
    // file's filler, and no serial number was written.
    if (c.build->program == station::Program::Stamper2) {
        EXPECT_EQ(row.serial_text, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Bench, RecordEveryMode, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// One run of the production station through each kind of end: a good monitor, a label refused,
// a write that fails, and a monitor whose cycle the run leaves before its result.
TEST(RecordVerdicts, ProductionStationKeepsOkRefusedNgAndCancelledInOrder) {
    const Lines lines = load(station::kStamperBuild, "jx.hex") +
                        Lines{"key F3", "wait 50", "type KR41012345", "enter", "wait 4000",
                              // a label of another form
                              "type KRX1012345", "enter", "wait 3000", "jig reset", "wait 1000",
                              // a monitor that does not take writes
                              "monitor new", "monitor fault wp", "type KR41012346", "enter", "wait 4000", "jig reset",
                              "wait 2000", "monitor fault none",
                              // the good monitor's label again: the duplicate question is left open
                              "type KR41012345", "enter", "wait 1000", "expect Duplication Serial No."};
    const Recorded r = run_recorded(station::kStamperBuild, {"W"}, "", lines);
    ASSERT_EQ(r.rows.size(), 4u) << r.screen;
    const char* verdicts[] = {"OK", "refused", "NG", "cancelled"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.rows[i].verdict, verdicts[i]) << i;

    const platform::StoredCycle& ok = r.rows[0];
    EXPECT_EQ(ok.labels, "KR41012345");
    EXPECT_EQ(ok.serial_hex, "79CC7102");
    EXPECT_EQ(ok.serial_text, "KR41012345");
    EXPECT_EQ(ok.buyer, "JX");
    EXPECT_EQ(ok.edid_read, ok.edid_written);

    const platform::StoredCycle& refused = r.rows[1];
    EXPECT_EQ(refused.labels, "KRX1012345");
    EXPECT_EQ(refused.step, "label");
    EXPECT_FALSE(refused.message.empty());
    EXPECT_EQ(refused.edid_written, "") << "nothing was written";

    const platform::StoredCycle& ng = r.rows[2];
    EXPECT_EQ(ng.labels, "KR41012346");
    EXPECT_EQ(ng.step, "write");
    EXPECT_EQ(ng.message, "..! COMM. ERROR: Write to EEPROM in Analog..!");
    EXPECT_EQ(ng.serial_text, "KR41012346");
    EXPECT_FALSE(ng.edid_written.empty());

    const platform::StoredCycle& cancelled = r.rows[3];
    EXPECT_EQ(cancelled.labels, "KR41012345");
    EXPECT_EQ(cancelled.step, "label");
    EXPECT_EQ(cancelled.edid_written, "");
}

// A cycle's row is kept by the time the station waits for the next monitor, or for the operator at
// a failure picture: a program killed there has it.
TEST(RecordVerdicts, EachRowIsKeptBeforeThePromptForTheNextMonitor) {
    struct Case {
        const char* what;
        Lines cycle;
        const char* verdict;
        const char* waits_at;
    } const cases[] = {
        {"a good monitor", {"type KR41012345", "enter", "wait 4000"}, "OK", "Wait Rating label..."},
        {"a refused label", {"type KRX1012345", "enter", "wait 3000", "jig reset", "wait 1000"}, "refused",
         "Wait Rating label..."},
        {"a failed write", {"monitor fault wp", "type KR41012346", "enter", "wait 4000", "jig reset", "wait 2000"}, "NG",
         "Wait Rating label..."},
        // The failure picture holds until the jig is reset: the row is kept before that.
        {"a failed write, its picture held", {"monitor fault wp", "type KR41012346", "enter", "wait 4000"}, "NG",
         "Any key to continue."},
    };
    for (const Case& c : cases) {
        const Recorded r = run_recorded(station::kStamperBuild, {"W"}, "",
                                        load(station::kStamperBuild, "jx.hex") + Lines{"key F3", "wait 50"} + c.cycle +
                                            Lines{std::string("expect ") + c.waits_at},
                                        false);
        ASSERT_EQ(r.rows.size(), 1u) << c.what << "\n" << r.screen;
        EXPECT_EQ(r.rows[0].verdict, c.verdict) << c.what;
    }
}

TEST(RecordVerdicts, ProductCodeRefusalIsRefusedBeforeWriting) {
    const std::string path = testing_support::scratch_file("record_pcode_monitor.hex");
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("00DDC003" "E24501" "E24502" "E24503", f);
        std::fclose(f);
    }
    Lines l = load(station::kStamperBuild, "mcu.hex");
    l.pop_back();  // no port choice for this model
    l.pop_back();
    const Recorded r = run_recorded(station::kStamperBuild, {"W"}, "eeprom=" + path,
                                    l + Lines{"wait 100", "key F3", "wait 50", "type ABCDHEFX312345", "enter", "wait 3000"});
    ASSERT_EQ(r.rows.size(), 1u) << r.screen;
    EXPECT_EQ(r.rows[0].verdict, "refused");
    EXPECT_EQ(r.rows[0].step, "product code");
    EXPECT_EQ(r.rows[0].message, "ERROR: Different Prod Code between MCU and file");
    EXPECT_EQ(r.rows[0].edid_written, "");
}

TEST(RecordVerdicts, ReadModeStartedOnTheJigAndLeftAtTheLabelIsCancelled) {
    const Recorded r = run_recorded(station::kStamperBuild, {"R"}, "eeprom=" + written_monitor("eeprom.hex"),
                                    load(station::kStamperBuild, "eeprom.hex") +
                                        Lines{"key F3", "wait 200", "jig start", "wait 200", "expect Wait Rating label"});
    ASSERT_EQ(r.rows.size(), 1u) << r.screen;
    EXPECT_EQ(r.rows[0].verdict, "cancelled");
    EXPECT_EQ(r.rows[0].mode, "read");
    EXPECT_EQ(r.rows[0].edid_read, "");
}

TEST(RecordVerdicts, ReadModeMonitorThatDiffersIsNgWithWhatWasRead) {
    const Recorded r = run_recorded(station::kStamperBuild, {"R"}, "",
                                    load(station::kStamperBuild, "eeprom.hex") + kJigStart + Lines{"jig reset", "wait 500"});
    ASSERT_EQ(r.rows.size(), 1u) << r.screen;
    EXPECT_EQ(r.rows[0].verdict, "NG");
    EXPECT_EQ(r.rows[0].step, "read back");
    EXPECT_EQ(r.rows[0].edid_read, hex_of(r.eeprom, 128));
    EXPECT_FALSE(r.rows[0].message.empty());
}

// The PQS host took the good monitor's frames, or stayed silent ("PQS not Connect."): the jig's
// start, the monitor's PQS label, its rating label, the verified read.
TEST(RecordVerdicts, ReadModeWithPqsKeepsWhetherTheHostTookTheFrames) {
    const std::string monitor = written_monitor("bron.hex", "CN0F3A000Z34");
    for (const char* host : {"", ",host=silent"}) {
        const Recorded r = run_recorded(station::kStamperBuild, {"R", "P"}, "eeprom=" + monitor + host,
                                        load(station::kStamperBuild, "bron.hex") +
                                            Lines{"key F3", "wait 300", "jig start", "wait 300", "type AB12C5CDEF6789",
                                                  "enter", "wait 500", "type CN0F3A000Z34", "enter", "wait 8000"});
        ASSERT_EQ(r.rows.size(), 1u) << host << "\n" << r.screen;
        EXPECT_EQ(r.rows[0].verdict, "OK") << host << "\n" << r.screen;
        EXPECT_EQ(r.rows[0].labels, "CN0F3A000Z34");
        EXPECT_EQ(r.rows[0].pqs_delivered, *host == 0) << host << "\n" << r.screen;
        EXPECT_FALSE(r.rows[0].cms_written);
    }
}

// A colour-data monitor's CMS line is written in the working folder (a scratch one here).
TEST(RecordVerdicts, ColourModelKeepsThatItsCmsLineWasWritten) {
    const fs::path examples = fs::path(STATION_SOURCE_DIR) / "examples";
    testing_support::ScratchDir scratch("record_cms");
    fs::copy_file(examples / "colour.hex", scratch.dir / "colour.hex");
    const Lines lines = Lines{"key F5", "wait 10", "type colour.hex", "enter", "type y", "wait 10", "type 20040301",
                              "type y", "wait 100", "key F3", "wait 50", "type 410CA70BD000", "enter", "wait 4000",
                              "type 410CA70BD000", "enter", "wait 4000"};
    const std::string db = scratch.file("cms.db");
    {
        std::unique_ptr<platform::RecordStore> store = platform::RecordStore::open(db);
        BenchStation b(lines, "eeprom=" + (examples / "colour_mon.hex").string());
        fs::current_path(scratch.dir);
        b.m.record = store.get();
        b.run_program({"W"});
        station::shut_down_once(*b.s);
    }
    std::vector<platform::StoredCycle> rows;
    std::string error;
    ASSERT_TRUE(platform::read_record(db, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].verdict, "OK");
    EXPECT_TRUE(rows[0].cms_written);
    EXPECT_FALSE(rows[0].pqs_delivered);
    bool cms_file = false;
    for (const auto& e : fs::directory_iterator(scratch.dir)) cms_file |= e.path().filename().string().rfind("CMS_", 0) == 0;
    EXPECT_TRUE(cms_file);
}

// The QC build: a write that fails waits for Esc (NG), a label of another form is asked again
// (refused).
TEST(RecordVerdicts, QcBuildKeepsNgAndRefused) {
    const Lines lines = load(station::kQcStampBuild, "jx.hex") +
                        Lines{"key F3", "wait 50", "monitor fault wp", "type KR41012345", "enter", "wait 50",
                              "type KR41012345", "enter", "wait 8000", "key Esc", "wait 500", "monitor fault none",
                              "key F3", "wait 50", "type KRX1012345", "enter", "wait 50", "type KRX1012345", "enter",
                              "wait 3000"};
    const Recorded r = run_recorded(station::kQcStampBuild, {"W"}, "", lines);
    ASSERT_GE(r.rows.size(), 2u) << r.screen;
    EXPECT_EQ(r.rows[0].verdict, "NG");
    EXPECT_EQ(r.rows[0].step, "write");
    EXPECT_EQ(r.rows[0].labels, "KR41012345") << "a label read twice is one label";
    EXPECT_EQ(r.rows[1].verdict, "refused");
    EXPECT_EQ(r.rows[1].step, "label");
}

// The QC build and the EDID 2.0 build hold a failed write's picture until Esc: the row is kept
// before that.
TEST(RecordVerdicts, QcAndEdid2BuildsKeepTheRowWhileTheirPictureWaitsForEsc) {
    const Recorded qc = run_recorded(station::kQcStampBuild, {"W"}, "fault=wp",
                                     load(station::kQcStampBuild, "basic.hex") +
                                         Lines{"click 300 100 right", "wait 8000", "expect ESC key to continue."},
                                     false);
    ASSERT_EQ(qc.rows.size(), 1u) << qc.screen;
    EXPECT_EQ(qc.rows[0].verdict, "NG");
    const Recorded e2 = run_recorded(station::kStamper2Build, {"W"}, "fault=wp",
                                     load(station::kStamper2Build, "edid2_basic.hex") +
                                         Lines{"key F3", "wait 50", "click 300 100 right", "wait 20000",
                                               "expect ESC key to continue."},
                                     false);
    ASSERT_EQ(e2.rows.size(), 1u) << e2.screen;
    EXPECT_EQ(e2.rows[0].verdict, "NG");
    EXPECT_NE(e2.rows[0].message.find("Write error to EEPROM"), std::string::npos) << e2.rows[0].message;
}

// The EDID 2.0 build's failure picture names its failure in its lines only.
TEST(RecordVerdicts, Stamper2FailedWriteKeepsTheLinesOfItsPicture) {
    const Recorded r = run_recorded(station::kStamper2Build, {"W"}, "fault=wp",
                                    load(station::kStamper2Build, "edid2_basic.hex") +
                                        Lines{"key F3", "wait 50", "click 300 100 right", "wait 20000", "key Esc",
                                              "wait 100"});
    ASSERT_EQ(r.rows.size(), 1u) << r.screen;
    EXPECT_EQ(r.rows[0].verdict, "NG");
    EXPECT_EQ(r.rows[0].step, "write");
    EXPECT_NE(r.rows[0].message.find("Write error to EEPROM"), std::string::npos) << r.rows[0].message;
}

// The jig's line as the station drives it, watched: told when the OK line rises (the pulse
// begins), before the jig has seen anything of it.
class PulseWatch final : public platform::Uart {
public:
    PulseWatch(platform::Uart& jig, std::function<void()> ok_begins) : jig_(jig), ok_begins_(std::move(ok_begins)) {}
    uint16_t bios_init(uint8_t p) override { return jig_.bios_init(p); }
    void write_data(uint8_t v) override { jig_.write_data(v); }
    uint8_t read_data() override { return jig_.read_data(); }
    void write_mcr(uint8_t v) override {
        if ((v & platform::mcr::DTR) && !(jig_.read_mcr() & platform::mcr::DTR)) ok_begins_();
        jig_.write_mcr(v);
    }
    uint8_t read_mcr() override { return jig_.read_mcr(); }
    uint8_t read_lsr() override { return jig_.read_lsr(); }
    uint8_t read_msr() override { return jig_.read_msr(); }
    bool receive_quiet() override { return jig_.receive_quiet(); }

private:
    platform::Uart& jig_;
    std::function<void()> ok_begins_;
};

struct PulseCase {
    const char* name;
    const station::Build* build;
    const char* settings;
    Lines cycle;
};

// A good monitor in each build: the QC build and the EDID 2.0 build give the OK seconds after
// the verdict, the production build at once.
const PulseCase kPulseCases[] = {
    {"Stamper", &station::kStamperBuild, "", Lines{"key F3", "wait 50", "type KR41012345", "enter", "wait 4000"}},
    {"QcStamp", &station::kQcStampBuild, "", Lines{"click 300 100 right", "wait 8000"}},
    {"Stamper2", &station::kStamper2Build, "", kRightButton2},
};

void PrintTo(const PulseCase& c, std::ostream* os) { *os << c.name; }

const char* pulse_file(const PulseCase& c) {
    return c.build->program == station::Program::Stamper ? "jx.hex"
           : c.build->program == station::Program::Stamper2 ? "edid2_basic.hex" : "basic.hex";
}

class RecordPulse : public ::testing::TestWithParam<PulseCase> {};

TEST_P(RecordPulse, TheOkRowIsInTheFileWhenTheOkPulseBegins) {
    const PulseCase& c = GetParam();
    const std::string db = testing_support::scratch_file(std::string("record_pulse_") + c.name + ".db");
    std::remove(db.c_str());
    std::vector<std::vector<platform::StoredCycle>> seen;  // the file as another reader saw it, at each OK
    {
        auto store = platform::RecordStore::open(db);
        BenchStation b(load(*c.build, pulse_file(c)) + c.cycle, c.settings, *c.build);
        b.m.record = store.get();
        PulseWatch watch(*b.m.com1, [&] {
            std::vector<platform::StoredCycle> rows;
            std::string error;
            EXPECT_TRUE(platform::read_record(db, rows, error)) << error;
            seen.push_back(rows);
        });
        b.m.com1 = &watch;
        b.run_program({"W"});
        station::shut_down_once(*b.s);
        ASSERT_FALSE(b.pulses().empty()) << b.screen();
    }
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].size(), 1u) << "the row is committed before the jig hears the OK";
    EXPECT_EQ(seen[0][0].verdict, "OK");
    std::vector<platform::StoredCycle> after;
    std::string error;
    ASSERT_TRUE(platform::read_record(db, after, error)) << error;
    ASSERT_EQ(after.size(), 1u) << "completed in place at the cycle's end, not kept twice";
    EXPECT_EQ(after[0].cycle_id, seen[0][0].cycle_id);
    EXPECT_EQ(after[0].verdict, "OK");
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
}

// The station is killed (SIGKILL) the moment its OK line rises: the monitor that gets the OK
// has its row.
TEST_P(RecordPulse, KilledAsTheOkPulseBeginsTheRowIsKept) {
    const PulseCase& c = GetParam();
    const std::string db = testing_support::scratch_file(std::string("record_kill_") + c.name + ".db");
    std::remove(db.c_str());
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(90);
        auto store = platform::RecordStore::open(db);
        BenchStation b(load(*c.build, pulse_file(c)) + c.cycle, c.settings, *c.build);
        b.m.record = store.get();
        PulseWatch watch(*b.m.com1, [] { kill(getpid(), SIGKILL); });
        b.m.com1 = &watch;
        b.run_program({"W"});
        _exit(3);  // no OK pulse began
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status) << ": the OK pulse never began";
    std::string error;
    EXPECT_TRUE(platform::record_intact(db, error)) << error;
    std::vector<platform::StoredCycle> rows;
    ASSERT_TRUE(platform::read_record(db, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].verdict, "OK");
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
}

INSTANTIATE_TEST_SUITE_P(Builds, RecordPulse, ::testing::ValuesIn(kPulseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A cycle whose verdict was OK but that ended before its pulse (a signal in the QC build's
// pause, the end of a script) gave the monitor no OK: it is kept as cancelled, and says why.
TEST(RecordPulseMissed, AnOkThatEndsBeforeItsPulseIsKeptAsCancelled) {
    const std::string db = testing_support::scratch_file("record_missed.db");
    std::remove(db.c_str());
    auto store = platform::RecordStore::open(db);
    for (bool pulsed : {false, true}) {
        platform::IdleMachine idle;
        idle.m.record = store.get();
        station::Station s(idle.m, station::kQcStampBuild);
        station::Record_Start(s);
        station::Record_Ok(s);
        if (pulsed) station::Record_Ok_Pulse(s);
        station::Record_Finish(s);  // the shut-down's part
    }
    std::vector<platform::StoredCycle> rows;
    std::string error;
    ASSERT_TRUE(platform::read_record(db, rows, error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].verdict, "cancelled");
    EXPECT_EQ(rows[0].message, "ended before the OK pulse");
    EXPECT_EQ(rows[1].verdict, "OK");
    EXPECT_EQ(rows[1].message, "");
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
}

struct BusCase {
    const char* name;
    const char* fault;  // of the bench's EEPROM
    int retries, bus_speed;
};

// A page write lost twice is written again twice at full speed; an EEPROM that takes writes
// only from the third speed level on brings the bus down to it (each level's first page tried
// five times: four retries at levels 1 and 2, then every page at level 3 at the first try).
const BusCase kBusCases[] = {
    {"Clean", "none", 0, 1},
    {"TwoPagesLost", "lose:2", 2, 1},
    {"SlowEeprom", "slow:20", 8, 3},
};

void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }

class RecordBus : public ::testing::TestWithParam<BusCase> {};

TEST_P(RecordBus, TheRowKeepsTheRetriesAndTheSpeedLevelTheWriteTook) {
    const BusCase& c = GetParam();
    const Recorded r = run_recorded(station::kStamperBuild, {"W"}, std::string("fault=") + c.fault,
                                    load(station::kStamperBuild, "basic.hex") + kRightButton);
    ASSERT_EQ(r.rows.size(), 1u) << r.screen;
    EXPECT_EQ(r.rows[0].verdict, "OK") << r.rows[0].message;
    EXPECT_EQ(r.rows[0].retries, c.retries);
    EXPECT_EQ(r.rows[0].bus_speed, c.bus_speed);
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordBus, ::testing::ValuesIn(kBusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The serial text a row keeps is the serial-number descriptor's (bytes 0 and 1 zero, tag 0xFF):
// a detailed timing whose byte 3 happens to be 0xFF stands before it in this file, and every
// monitor of such a lot would carry the timing's bytes as its serial otherwise.
TEST(RecordVerdicts, TheSerialTextComesFromTheSerialDescriptorNotATimingWithByte3Ff) {
    const fs::path examples = fs::path(STATION_SOURCE_DIR) / "examples";
    testing_support::ScratchDir scratch("record_dt");
    std::ifstream f(examples / "bron.hex");
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> b;
    for (size_t k = 0; k + 1 < text.size() && b.size() < 256; k += 2)
        b.push_back(static_cast<uint8_t>(std::stoi(text.substr(k, 2), nullptr, 16)));
    ASSERT_GE(b.size(), 128u);
    ASSERT_NE(b[54] | b[55], 0) << "the first descriptor is a detailed timing";
    b[54 + 3] = 0xFF;  // its horizontal blanking, low byte
    int sum = 0;
    for (int k = 0; k < 127; ++k) sum += b[k];
    b[127] = static_cast<uint8_t>((256 - sum % 256) % 256);
    {
        std::FILE* out = std::fopen(scratch.file("bron_ff.hex").c_str(), "w");
        ASSERT_TRUE(out);
        for (uint8_t v : b) std::fprintf(out, "%02X", v);
        std::fclose(out);
    }
    const std::string db = scratch.file("dt.db");
    {
        std::unique_ptr<platform::RecordStore> store = platform::RecordStore::open(db);
        BenchStation bs(load(station::kStamperBuild, "bron_ff.hex") +
                            Lines{"key F3", "wait 50", "type CN0F3A000Z34", "enter", "wait 4000"});
        fs::current_path(scratch.dir);
        bs.m.record = store.get();
        bs.run_program({"W"});
        station::shut_down_once(*bs.s);
        ASSERT_EQ(bs.pulses().size(), 1u) << bs.screen();
        EXPECT_EQ(bs.pulses()[0].line, bench::BenchJig::Pulse::OK);
    }
    std::vector<platform::StoredCycle> rows;
    std::string error;
    ASSERT_TRUE(platform::read_record(db, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].verdict, "OK");
    EXPECT_EQ(rows[0].serial_text, "CN0F3A000Z34");
}

// Forwards to a store and runs an action as the nth cycle starts: the cause that kept the store
// from its file goes away between two monitors.
class ChangeAtCycle final : public platform::CycleSink {
public:
    ChangeAtCycle(platform::CycleSink& to, int nth, std::function<void()> action)
        : to_(to), nth_(nth), action_(std::move(action)) {}
    void cycle_started(const platform::CycleStart& c) override {
        if (++started_ == nth_) action_();
        to_.cycle_started(c);
    }
    void label(const std::string& t) override { to_.label(t); }
    void written(const platform::CycleWritten& w) override { to_.written(w); }
    void read_back(const std::string& h) override { to_.read_back(h); }
    bool verdict(const platform::CycleEnd& e) override {
        if (on_verdict) on_verdict();
        return to_.verdict(e);
    }
    std::string trouble() const override { return to_.trouble(); }
    std::string where() const override { return to_.where(); }
    std::function<void()> on_verdict;  // as the row is closed

private:
    platform::CycleSink& to_;
    int nth_, started_ = 0;
    std::function<void()> action_;
};

// A failed or refused cycle's time ends at its verdict, not when its row is closed: the NG
// pulse and the picture that the operator looks at before the row is kept are not part of it.
TEST(RecordVerdicts, ACycleTimeEndsAtTheVerdictNotWhenItsRowIsClosed) {
    struct Case {
        const char* what;
        Lines cycle;
        const char* verdict;
    } const cases[] = {
        {"a failed write", {"monitor fault wp", "type KR41012346", "enter", "wait 4000", "jig reset", "wait 2000"}, "NG"},
        {"a refused label", {"type KRX1012345", "enter", "wait 3000", "jig reset", "wait 2000"}, "refused"},
    };
    for (const Case& c : cases) {
        testing_support::ScratchDir scratch("record_time");
        const std::string db = scratch.file("time.db");
        std::unique_ptr<platform::RecordStore> store = platform::RecordStore::open(db);
        BenchStation b(load(station::kStamperBuild, "jx.hex") + Lines{"key F3", "wait 50"} + c.cycle);
        uint64_t started_ns = 0, closed_ns = 0;
        ChangeAtCycle sink(*store, 1, [&] { started_ns = b.clock.now_ns(); });
        sink.on_verdict = [&] { closed_ns = b.clock.now_ns(); };
        b.m.record = &sink;
        b.run_program({"W"});
        station::shut_down_once(*b.s);
        ASSERT_EQ(b.pulses().size(), 1u) << c.what << "\n" << b.screen();
        const uint64_t pulse_ns = b.pulses()[0].start_ns;
        std::vector<platform::StoredCycle> rows;
        std::string error;
        ASSERT_TRUE(platform::read_record(db, rows, error)) << error;
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].verdict, c.verdict) << c.what;
        ASSERT_GT(closed_ns, pulse_ns + 400000000) << c.what << ": the row is closed after the NG pulse";
        // The verdict comes before its NG pulse; the row's time stops there.
        EXPECT_LE(rows[0].cycle_s, (pulse_ns - started_ns) / 1e9 + 0.001) << c.what;
    }
}

// A record file that could not be opened at start-up (its folder not there yet, or another
// program holding it locked) is tried again at every cycle: once the cause is gone, the next
// monitor's row is kept.
TEST(RecordVerdicts, AFileThatCouldNotBeOpenedAtStartUpIsTriedAgainAtEachCycle) {
    struct Case {
        const char* what;
        bool locked;  // else the folder is missing
    } const cases[] = {{"a folder made later", false}, {"a lock released later", true}};
    for (const Case& c : cases) {
        testing_support::ScratchDir scratch("record_retry");
        const fs::path folder = c.locked ? scratch.dir : scratch.dir / "later";
        const std::string db = (folder / "station.db").string();
        sqlite3* holder = nullptr;
        if (c.locked) {
            // A database of the station's own layout, held by another program's exclusive lock.
            platform::RecordStore::open(db);
            ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        {
            std::unique_ptr<platform::RecordStore> store = platform::RecordStore::open(db);
            EXPECT_NE(store->trouble(), "") << c.what << ": the file could not be used at start-up";
            ChangeAtCycle sink(*store, 2, [&] {
                if (holder) {
                    sqlite3_close(holder);
                    holder = nullptr;
                } else {
                    fs::create_directory(folder);
                }
            });
            BenchStation b(load(station::kStamperBuild, "jx.hex") +
                           Lines{"key F3", "wait 50", "type KR41012345", "enter", "wait 4000", "type KR41012346",
                                 "enter", "wait 4000"});
            b.m.record = &sink;
            b.run_program({"W"});
            station::shut_down_once(*b.s);
            EXPECT_EQ(b.bench->jig().count(bench::BenchJig::Pulse::OK), 2u) << c.what << "\n" << b.screen();
        }
        if (holder) sqlite3_close(holder);
        std::vector<platform::StoredCycle> rows;
        std::string error;
        ASSERT_TRUE(platform::read_record(db, rows, error)) << c.what << ": " << error;
        ASSERT_FALSE(rows.empty()) << c.what;
        EXPECT_EQ(rows.back().labels, "KR41012346") << c.what << ": the monitor after the cause went away";
        EXPECT_EQ(rows.back().verdict, "OK") << c.what;
    }
}

// The EDID 2.0 build's serial field holds a serial number only when a label's went into it; a
// model without serial numbers keeps its data file's filler there ("NONE" and control bytes),
// which is no serial number and is not kept as one.
TEST(RecordVerdicts, Stamper2KeepsASerialTextOnlyWhereALabelsWasWritten) {
    const std::string db = testing_support::scratch_file("record_serial2.db");
    std::remove(db.c_str());
    auto store = platform::RecordStore::open(db);
    for (bool label : {false, true}) {
        platform::IdleMachine idle;
        idle.m.record = store.get();
        station::Station s(idle.m, station::kStamper2Build);
        const char filler[] = "NONE\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01";
        for (int k = 0; k < 16; ++k) s.data[40 + k] = static_cast<uint8_t>(filler[k]);
        station::Record_Start(s);
        if (label) {
            std::snprintf(s.barbuff, sizeof s.barbuff, "AB12345");
            station::InsertSerialNo(s, 7);
        }
        station::Record_Written(s);
        station::Record_Ng(s, "");
        station::Record_End(s);
    }
    std::vector<platform::StoredCycle> rows;
    std::string error;
    ASSERT_TRUE(platform::read_record(db, rows, error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].serial_text, "");
    EXPECT_EQ(rows[1].serial_text, "AB12345");
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
}

}  // namespace
