// The model file: a model added through it is served as a built-in one is (a whole write cycle
// on the bench), a built-in model's behaviour changes only when the file names it, and entries
// the station cannot serve are refused with the file's line and the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builds/builds.h"
#include "builds/model_file.h"
#include "data/harness.h"
#include "data/model_lookup.h"
#include "data/modelinf.h"
#include "data/modelinf2.h"
#include "platform/record.h"
#include "platform/sqlite/record_store.h"
#include "support/test_machine.h"

using testing_support::ScratchDir;

namespace {

std::string read_all(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so callers notice a missing file by
    // the size or by the text they look for. Binary mode keeps the bytes as they are on disk.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search goes on one character after the last hit, so overlapping hits are counted too:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A file that adds a model to each table and replaces one built-in 1.x model (QAV 7015).
const char kModels[] =
    "# the line's new models\n"
    "[[edid1]]\n"
    "name = \"RD-19B0\"\n"
    "manufacturer = \"QRD\"\n"
    "product = \"B019\"\n"
    "store = \"both\"\n"
    "mcu_start = 0x40\n"
    "\n"
    "[[edid1]]\n"
    "manufacturer = \"4436\"\n"
    "product = \"7015\"\n"
    "store = \"both\"\n"
    "mcu_start = 0x80\n"
    "replace = true\n"
    "\n"
    "[[edid2]]\n"
    "manufacturer = \"QBS\"\n"
    "product = \"0619\"\n"
    "store = \"both\"\n"
    "mcu_blocks = [0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88]\n";

TEST(ModelFile, AModelAddedThroughTheFileRunsItsWriteCycleOnTheBench) {
    ScratchDir d("models");
    const std::string models = d.file("models.toml", kModels);
    // RD-19A1's data file with the product code of a model the built-in table does not have.
    std::string hex = read_all(std::string(STATION_SOURCE_DIR) + "/examples/bothnosn.hex");
    // 256 hex digits are the 128 bytes of an EDID 1.x block; the replacements below need all of
    // them to be there.
    ASSERT_GE(hex.size(), 256u);
    // Digit 16 is byte 8, where an EDID 1.x block holds the manufacturer ID (46 44, the letters
    // QRD packed in five bits each), followed by the product code in bytes 10 and 11. The test
    // stops here if the example file has changed, since the edit below would then hit the wrong
    // model.
    ASSERT_EQ(hex.substr(16, 8), "4644A119");
    // Digits 20 and 21 are byte 10, so the product code goes from A119 to B019, the one kModels
    // adds.
    hex.replace(20, 2, "B0");
    int sum = 0;
    // The sum of bytes 0 to 126; byte 127 is the checksum itself and is left out.
    for (int i = 0; i < 127; ++i) sum += std::stoi(hex.substr(2 * i, 2), nullptr, 16);
    char check[3];
    // The checksum brings the sum of all 128 bytes to a multiple of 256: a sum of 0x1234 leaves
    // 0x34, and the byte is 0xCC. The outer % 256 is for a remainder of 0, where 256 would print
    // as the three digits 100 and not fit the buffer.
    std::snprintf(check, sizeof check, "%02X", (256 - sum % 256) % 256);
    hex.replace(254, 2, check);
    const std::string data = d.file("newmod.hex", hex);
    const std::string script = d.file("s.txt", "key F3\nwait 50\nenter\nwait 4000\njig expect ok 1\n");
    // Both runs use the same data file and script and differ in the log's name and the extra
    // options, so a difference between the logs comes from the model file.
    auto run = [&](const std::string& log, const std::string& more) {
        std::string out;
        const int rc = testing_support::run_command(
            "cd " + d.dir.string() + " && " + testing_support::program_path("stamper") + " --sim=load=" + data +
                ",date=20040301,mcucodes=44B019,log=" + log + " --record off " + more + " --script " + script + " W 2>&1",
            out);
        return std::make_pair(rc, out);
    };
    const std::string with = d.file("with.log"), without = d.file("without.log");
    auto [rc, out] = run(with, "--models " + models);
    EXPECT_EQ(rc, 0) << out;
    const std::string log = read_all(with);
    // The replies prove that the model's record from the file was found and used: the same count
    // is 0 in the run without the file.
    EXPECT_EQ(count_of(log, "mcu: reply sent"), 8u) << "the model's EDID went to the MCU too\n" << log;
    EXPECT_NE(log.find("eeprom0: page 00 written"), std::string::npos);
    EXPECT_EQ(count_of(log, "jig: OK pulse"), 1u) << log;
    // The same file without the model file is an unknown model: EEPROM only.
    auto [rc2, out2] = run(without, "");
    EXPECT_EQ(rc2, 0) << out2;
    const std::string plain = read_all(without);
    EXPECT_EQ(count_of(plain, "mcu: reply sent"), 0u) << plain;
    // The page is written in this run too, so the missing MCU replies are not the sign of a cycle
    // that never started.
    EXPECT_NE(plain.find("eeprom0: page 00 written"), std::string::npos);
}

// What a lookup leaves for the write cycle.
struct Looked {
    int eeprom, mcu, what_model, mismatch, sn, cms;
    std::vector<int> addr;
    // The defaulted comparison takes in every field, the sixteen addresses included, so a field
    // added here is compared without further work.
    bool operator==(const Looked&) const = default;
};

Looked look_up(station::Station& s, int offset, const station::ModelFields& f, bool edid2) {
    // The manufacturer ID and the product code go into four bytes in a row from offset on, where
    // the lookup reads them: bytes 8 to 11 for the 1.x table, 1 to 4 for the EDID 2.0 table. The
    // rest of the EDID is left as the station has it.
    s.data[offset] = f.id[0];
    s.data[offset + 1] = f.id[1];
    s.data[offset + 2] = f.code[0];
    s.data[offset + 3] = f.code[1];
    // A fixed filler, so that an address the lookup leaves alone reads 0x5A in both stations, and
    // one that it sets in just one of them shows up as a difference.
    for (int k = 0; k < 16; ++k) s.Startaddr[k] = 0x5A;
    s.work_method = 1;
    if (edid2) station::R_Model_Info_edid2(s);
    else station::R_Model_Info(s);
    // The values are in the order of the fields in Looked, and five of the six could be swapped
    // without a compile error. The empty braces are addr, which the next line fills.
    Looked l{s.EepromSave_FG, s.McuSave_FG, s.WhatModel, s.MISMATCH_CHECK, s.flag_SN, s.flag_CMS, {}};
    l.addr.assign(s.Startaddr, s.Startaddr + 16);
    return l;
}

TEST(ModelFile, ABuiltInModelBehavesAsBuiltUnlessTheFileNamesIt) {
    struct Case {
        bool edid2;
        // A reference, bound here to the builds' named constants and not to a temporary, so it
        // stays valid for the whole test.
        const station::Build& build;
        int offset;  // EDID byte of the manufacturer ID
        // Compared with the start of a record, which holds the manufacturer ID and then the
        // product code: 4436 and 7015 give 44367015.
        const char* named;  // the record the file replaces ("" none)
    } const cases[] = {{false, station::kStamperBuild, 8, "44367015"}, {true, station::kStamper2Build, 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edid2 ? "EDID 2.0 table" : "1.x table");
        // read_model_text changes the table it is given, so it starts as a copy of the built-in
        // one and ends as the table a station would have in force.
        station::ModelTable file = station::builtin_model_table(c.edid2);
        std::string error;
        ASSERT_TRUE(station::read_model_text(kModels, "models.toml", c.edid2, file, error)) << error;
        // One more entry for either table: kModels has two edid1 entries, but the one with replace
        // = true takes the place of a built-in record, and it has a single edid2 entry.
        EXPECT_EQ(file.entries.size(), file.builtin_count + 1);
        auto in_force = std::make_shared<const station::ModelTable>(file);
        // A fresh built-in table to walk through, since the one above already holds the
        // replacement. The models asked for are thus those of the build, whatever the file did.
        const station::ModelTable builtin = station::builtin_model_table(c.edid2);
        size_t compared = 0;
        for (const station::ModelEntry& e : builtin.entries) {
            station::ModelFields f;
            ASSERT_TRUE(station::read_model_record(e.record, c.edid2, f));
            // New stations for each model, so that nothing left by the lookup before can make two
            // results alike or different.
            datatest::Harness plain({}, c.build), filed({}, c.build);
            // Both stations are prepared alike, and the file's table is then installed in one of
            // them: it is the single difference between the two lookups.
            if (c.edid2) {
                station::Count_ModelInfo_edid2(*plain.s);
                station::Count_ModelInfo_edid2(*filed.s);
            }
            station::install_model_table(*filed.s, in_force);
            const Looked a = look_up(*plain.s, c.offset, f, c.edid2);
            const Looked b = look_up(*filed.s, c.offset, f, c.edid2);
            // An empty text is a prefix of every record, so the test of *c.named is needed:
            // without it the EDID 2.0 case would take all its models for the replaced one.
            if (e.record.rfind(c.named, 0) == 0 && *c.named) {
                EXPECT_NE(a, b) << "the named model takes the file's record";
                EXPECT_EQ(b.mcu, 0xA0);
                // The mcu_start the file gives for QAV 7015. The check that the results differ
                // would also pass on a wrong address; this one would not.
                EXPECT_EQ(b.addr[0], 0x80);
            } else {
                EXPECT_EQ(a, b) << e.record;
                ++compared;
            }
        }
        // Guards against a loop that compares too little: all built-in models have to come out
        // equal, less one where the file names one. A prefix that matched two records would fail
        // here as well.
        EXPECT_EQ(compared, builtin.entries.size() - (*c.named ? 1 : 0));
    }
}

TEST(ModelFile, RefusesEntriesTheStationCannotServeNamingTheLineAndTheReason) {
    const std::string entry = "[[edid1]]\nmanufacturer = \"QRD\"\nproduct = \"B019\"\nstore = \"both\"\nmcu_start = 0x40\n";
    // Faults in a field name the field's line, faults of the entry as a whole the line of its
    // header. The limit on mcu_start comes from sixteen blocks of 8 bytes: from 0x80 the last byte
    // is at 0xFF, from 0x88 block 16 would start at 0x100, and from 0x90 block 15 already does.
    struct Case {
        const char* what;
        std::string text;
        bool edid2;
        const char* error;  // after "m.toml:"
    } const cases[] = {
        {"given twice", entry + "\n" + entry, false, "7: this manufacturer ID and product code are given already, at m.toml:1"},
        {"a built-in model without replace",
         "[[edid1]]\nmanufacturer = \"QAV\"\nproduct = \"7015\"\nstore = \"eeprom\"\n", false,
         "1: this manufacturer ID and product code are a built-in model; give replace = true to replace it"},
        {"replace for a model not built in",
         "[[edid1]]\nmanufacturer = \"QAV\"\nproduct = \"7099\"\nstore = \"eeprom\"\nreplace = true\n", false,
         "1: replace = true, but no built-in model has this manufacturer ID and product code"},
        {"an MCU start past 0x80", "[[edid1]]\nmanufacturer = \"QRD\"\nproduct = \"B019\"\nstore = \"mcu\"\nmcu_start = 0x88\n",
         false, "1: MCU block 16 would end past 0xFF, the MCU's last address (mcu_start is at most 0x80)"},
        {"an address past a byte", "[[edid1]]\nmanufacturer = \"QRD\"\nproduct = \"B019\"\nstore = \"mcu\"\nmcu_start = 0x100\n",
         false, "5: mcu_start: 256 is not an MCU address (0 to 0xFF)"},
        {"a block past 0xFF", "[[edid2]]\nmanufacturer = \"QBS\"\nproduct = \"0619\"\nstore = \"mcu\"\nmcu_start = 0x90\n",
         true, "1: MCU block 15 would end past 0xFF, the MCU's last address (mcu_start is at most 0x80)"},
        {"fifteen blocks", "[[edid2]]\nmanufacturer = \"QBS\"\nproduct = \"0619\"\nstore = \"mcu\"\nmcu_blocks = [0,8,16,24,32,40,48,56,64,72,80,88,96,104,112]\n",
         true, "5: mcu_blocks: sixteen addresses are needed"},
        {"an unknown field", "[[edid1]]\nmanufacturer = \"QRD\"\nproduct = \"B019\"\nstores = \"both\"\n", false,
         "4: stores: unknown field"},
        {"no store", "[[edid1]]\nmanufacturer = \"QRD\"\nproduct = \"B019\"\n", false, "1: the entry has no store"},
        {"MCU addresses for an EEPROM model", "[[edid1]]\nmanufacturer = \"QRD\"\nproduct = \"B019\"\nstore = \"eeprom\"\nmcu_start = 0\n",
         false, "1: MCU addresses given for a model kept in the EEPROM only"},
        {"an MCU model without addresses", "[[edid1]]\nmanufacturer = \"QRD\"\nproduct = \"B019\"\nstore = \"both\"\n",
         false, "1: a model kept in the MCU needs mcu_start"},
        {"a bad manufacturer", "[[edid1]]\nmanufacturer = \"Q1D\"\nproduct = \"B019\"\nstore = \"eeprom\"\n", false,
         "2: manufacturer: \"Q1D\" is neither three letters nor four hex digits"},
        {"a bad store", "[[edid1]]\nmanufacturer = \"QRD\"\nproduct = \"B019\"\nstore = \"flash\"\n", false,
         "4: store: \"flash\" is not eeprom, mcu or both"},
        {"an unknown table", "[model]\nname = \"x\"\n", false, "1: model: unknown table"},
        // The other program kind's entries are checked as well: one file serves every program.
        {"the other table's fault", "[[edid2]]\nmanufacturer = \"QBS\"\nproduct = \"0517\"\nstore = \"eeprom\"\n", false,
         "1: this manufacturer ID and product code are a built-in model"},
        {"not TOML", "[[edid1]\n", false, "1: "},
        {"a character outside ASCII", "[[edid1]]\nname = \"RD-19B0 für\"\n", false,
         "2: a character outside ASCII (the file is plain ASCII text)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table for each case, so entries taken in before a fault was met cannot turn up as
        // duplicates in the next one.
        station::ModelTable t = station::builtin_model_table(c.edid2);
        std::string error;
        EXPECT_FALSE(station::read_model_text(c.text, "m.toml", c.edid2, t, error));
        // A prefix again: where the TOML parser finds the fault, the line is fixed and its wording
        // is not.
        EXPECT_EQ(error.rfind(std::string("m.toml:") + c.error, 0), 0u) << error;
    }
}

TEST(ModelFile, ProgramsListTheTableInForceAndKeepTheFilesDigest) {
    ScratchDir d("models");
    const std::string models = d.file("models.toml", kModels);
    std::string out;
    EXPECT_EQ(testing_support::run_command(testing_support::program_path("stamper") + " --models " + models +
                                               " --list-models 2>&1",
                                           out),
              0)
        << out;
    EXPECT_EQ(out.rfind("QAV 4436  product 7015  both    mcu 0x80                     " + models +
                            ":9 (replaces the built-in record)\n",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("QAV 4436  product 7117  eeprom  mcu -                        built-in\n"), std::string::npos);
    // The added model comes last, after the built-in ones, with its name and the line of its
    // header. As above, size - 2 steps over the final newline.
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1),
              "QRD 4644  product B019  both    mcu 0x40        RD-19B0      " + models + ":2\n");
    EXPECT_EQ(testing_support::run_command(testing_support::program_path("stamper2") + " --models " + models +
                                               " --list-models 2>&1",
                                           out),
              0);
    EXPECT_NE(out.find("QBS 4453  product 0619  both    mcu 10,18,20"), std::string::npos) << out;
    EXPECT_EQ(count_of(out, "built-in\n"), 3u) << out;
    // The digest the record keeps is that of the very bytes the table was read from.
    station::ModelFile f;
    std::string error;
    ASSERT_TRUE(station::load_model_file(models, false, f, error)) << error;
    // Taken over the text in the constant, which is also what was written to the file: any change
    // to the bytes on the way, even to a line end, would give another digest.
    EXPECT_EQ(f.sha256, platform::sha256_hex(kModels));
    EXPECT_EQ(f.sha256.size(), 64u);
    EXPECT_FALSE(station::load_model_file(d.file("absent.toml"), false, f, error));
    // No line number, as with a configuration file that cannot be opened.
    EXPECT_EQ(error, d.file("absent.toml") + ": cannot be opened");
}

TEST(ModelFile, TheRecordKeepsTheModelFilesDigestAndTheConfiguredStationWithEachCycle) {
    ScratchDir d("models");
    const std::string models = d.file("models.toml", kModels);
    const std::string db = d.file("line3.db");
    // The station's name and the model file come from the configuration, which is used with --sim
    // for these two keys. A record named here would be passed over, so --record is given on the
    // command line below.
    const std::string conf = d.file("station.conf", "station = \"L3-S2\"\nmodels = \"" + models + "\"\n");
    // One right click and one expected OK pulse: a single cycle, and so the single row asserted
    // below.
    const std::string script = d.file("s.txt", "click 300 100 right\nwait 4000\njig expect ok 1\n");
    std::string out;
    EXPECT_EQ(testing_support::run_command("cd " + d.dir.string() + " && " + testing_support::program_path("stamper") +
                                               " --config " + conf + " --record " + db + " --sim=load=" + std::string(STATION_SOURCE_DIR) +
                                               "/examples/basic.hex,date=20040301 --script " + script + " W 2>&1",
                                           out),
              0)
        << out;
    std::vector<platform::StoredCycle> rows;
    std::string error;
    ASSERT_TRUE(platform::read_record(db, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].station, "L3-S2");
    // The digest ties the row to the content of the model file and not to its path, so a later
    // edit of the file can be told from the state this cycle ran with.
    EXPECT_EQ(rows[0].models_sha256, platform::sha256_hex(kModels));
}

}  // namespace
