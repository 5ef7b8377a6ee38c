// The example data files: each is a well-formed EDID of a model in the table, and the model
// lookup gives the storage kind and buyer that the file stands for.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

#include "data/loaddata.h"
#include "data/model_table.h"
#include "data/modelinf.h"
#include "harness.h"

namespace {

// What the station should hold once R_file has read the file and R_Model_Info has looked it up:
// buyer is compared with WhatModel, eeprom and mcu with the two save flags, sn and cms with
// flag_SN and flag_CMS. digital stands for bit 7 of EDID byte 20.
struct Example {
    const char* file;
    int buyer, eeprom, mcu, sn, cms;
    bool digital = false;
};

constexpr int A0 = 0xA0, AF = 0xAF;
// Adding a file for a buyer not yet listed also raises the 20 that the test below expects; a
// further file of a listed buyer, such as the two for 14, does not.
const Example kExamples[] = {
    {"eeprom.hex", 4, A0, AF, 0, 0},   {"mcu.hex", 22, AF, A0, 1, 0},      {"both.hex", 9, A0, A0, 1, 0},
    {"dual_a.hex", 22, A0, AF, 1, 0},  {"dual_d.hex", 22, A0, AF, 1, 0, true}, {"colour.hex", 3, A0, AF, 1, 1},
    {"cms.hex", 1, A0, AF, 1, 1},
    {"arvelo.hex", 1, A0, AF, 1, 0},   {"tibra.hex", 4, AF, A0, 1, 0},     {"bron.hex", 5, A0, AF, 1, 0},
    {"norvile.hex", 9, A0, AF, 1, 0},  {"jx.hex", 10, A0, AF, 1, 0},       {"zel.hex", 14, A0, AF, 1, 0},
    {"zel_hy.hex", 14, A0, AF, 1, 0},  {"muv.hex", 16, A0, AF, 1, 0},      {"wintar.hex", 18, A0, AF, 1, 0},
    {"foskel.hex", 19, A0, AF, 1, 0},  {"galvor.hex", 20, A0, AF, 1, 0},   {"ruden.hex", 21, A0, AF, 1, 0},
    {"orbanex.hex", 22, A0, AF, 1, 0}, {"telvano.hex", 23, A0, AF, 1, 0},  {"kastemo.hex", 24, A0, AF, 1, 0},
    {"vek.hex", 25, A0, AF, 1, 0},     {"merax.hex", 26, A0, AF, 1, 0},    {"tft.hex", 27, A0, AF, 1, 0},
    {"peltra.hex", 28, A0, AF, 1, 0},  {"yab.hex", 30, A0, AF, 1, 0},     {"bothnosn.hex", 21, A0, A0, 0, 0},
    {"mcunosn.hex", 23, AF, A0, 0, 0},
};

TEST(Examples, EachFileIsAWellFormedEdidOfItsModel) {
    std::set<int> buyers;
    for (const Example& e : kExamples) {
        SCOPED_TRACE(e.file);
        const auto path = datatest::examples_dir() / e.file;
        EXPECT_LE(std::string(e.file).size(), 12u) << "a name the station can hold";
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.size(), 257u) << "256 digits and a line end";
        // The first character that is no upper-case hexadecimal digit has to be the line end at
        // index 256, so a lower-case digit fails here even when the length is right.
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), 256u);

        datatest::Harness h;
        station::Station& s = *h.s;
        ASSERT_EQ(station::R_file(s, path.c_str(), 0), 1);
        EXPECT_EQ(s.max_byte1, 128);
        EXPECT_EQ(s.iVeltrinus_Option, 0);
        const int header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        int sum = 0;
        for (int k = 0; k < 128; ++k) {
            if (k < 8) {
                EXPECT_EQ(s.data[k], header[k]);
            }
            sum += s.data[k];
        }
        EXPECT_EQ(sum % 256, 0) << "the file's own checksum";
        EXPECT_EQ(s.data[18], 1);
        EXPECT_EQ(s.data[19], 3);
        EXPECT_EQ((s.data[20] & 0x80) != 0, e.digital);

        // -1 marks the addresses as not filled in. The check after the lookup relies on it: a
        // first address still at -1 means that no record was found.
        for (int& a : s.Startaddr) a = -1;
        station::R_Model_Info(s);
        EXPECT_NE(s.Startaddr[0], -1) << "the model is in the table";
        EXPECT_EQ(s.WhatModel, e.buyer);
        EXPECT_EQ(s.EepromSave_FG, e.eeprom);
        EXPECT_EQ(s.McuSave_FG, e.mcu);
        EXPECT_EQ(s.flag_SN, e.sn);
        EXPECT_EQ(s.flag_CMS, e.cms);
        buyers.insert(s.WhatModel);
    }
    // Every buyer with an ID of its own has an example (NEW_ARVEL comes from the colour file).
    EXPECT_EQ(buyers.size(), 20u);
}

TEST(Examples, ZelFilesDifferInTheHyphen) {
    for (const char* f : {"zel.hex", "zel_hy.hex"}) {
        datatest::Harness h;
        ASSERT_EQ(station::R_file(*h.s, (datatest::examples_dir() / f).c_str(), 0), 1);
        bool hyphen = false;
        // The text of a display descriptor starts at its byte 5, so base + 7 is the third
        // character, for example byte 61 for the descriptor at 54.
        for (int base : {54, 72, 90, 108}) hyphen |= h.s->data[base + 7] == '-';
        EXPECT_EQ(hyphen, std::string(f) == "zel_hy.hex") << f;
    }
}

// The table's IDs must never be a real monitor's: no EDID of the corpus may carry one.
TEST(Corpus, NoTableIdOccursInRealEdids) {
    const std::filesystem::path corpus = std::filesystem::path(SHARED_DIR) / "edid-corpus";
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no EDID corpus at " << corpus;
    std::set<int> ours;
    for (size_t i = 0; i < station::kBuyerIdCount; ++i) ours.insert(station::kBuyerIds[i].id);
    // ModelInfo is one long string of fixed-length records; the first four characters of a record
    // are its ID in hexadecimal.
    const size_t records = std::strlen(station::ModelInfo) / station::kModelRecordLength;
    for (size_t i = 0; i < records; ++i) ours.insert(std::stoi(std::string(station::ModelInfo + i * 14, 4), nullptr, 16));
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".bin") continue;
        std::ifstream f(entry.path(), std::ios::binary);
        unsigned char head[10] = {};
        f.read(reinterpret_cast<char*>(head), sizeof head);
        ASSERT_EQ(f.gcount(), 10) << entry.path();
        // Bytes 8 and 9 hold the manufacturer ID with the high byte first: the letters QBS pack
        // into 0x44 and 0x53, which join to 0x4453.
        const int id = head[8] << 8 | head[9];
        EXPECT_FALSE(ours.count(id)) << entry.path() << " carries our ID " << std::hex << id;
        ++checked;
    }
    // Without this check a folder with no .bin file would pass without a single comparison.
    EXPECT_GT(checked, 0) << "the corpus has no .bin files";
}

}  // namespace
