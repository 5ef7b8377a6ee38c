// The model lookup, the buyer rules and the product-code list.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "data/loaddata.h"
#include "data/model_table.h"
#include "data/modelinf.h"
#include "harness.h"

namespace {

// The value is larger than 0xFF, so it cannot be confused with a one-byte bus address.
constexpr int kNoAddress = 0x5A5;  // Startaddr before a lookup that finds no record

// The defaults describe a plain monitor: range limits, a name, two descriptors with tag 0x10 that
// trigger no rule, and no ID serial number. A case states only what differs, in the order of the
// fields.
struct Edid {
    int id;             // EDID bytes 8 and 9
    int code;           // product code (byte 10 low, byte 11 high)
    int option = 0;     // iVeltrinus_Option
    int tags[4] = {0xFD, 0xFC, 0x10, 0x10};
    const char* name = "MODEL";  // monitor name of the 0xFC descriptor (if any)
    const char* serial12 = nullptr;  // EDID bytes 12-15
};

// Writes just the bytes the lookup tests depend on and leaves the rest of the buffer alone. The ID
// goes in high byte first and the product code low byte first: 0x45E2 and 0x17B0 become 45 E2 B0
// 17 in bytes 8 to 11.
void put(station::Station& s, const Edid& e) {
    s.data[8] = static_cast<int16_t>(e.id >> 8);
    s.data[9] = static_cast<int16_t>(e.id & 0xFF);
    s.data[10] = static_cast<int16_t>(e.code & 0xFF);
    s.data[11] = static_cast<int16_t>(e.code >> 8);
    s.iVeltrinus_Option = e.option;
    for (int i = 0; i < 4; ++i) {
        // The four 18-byte descriptors start at 54, 72, 90 and 108. The tag is at offset 3 and the
        // name at offsets 5 to 17, so a name in the last descriptor fills bytes 113 to 125, padded
        // with blanks.
        const int base = 54 + 18 * i;
        s.data[base + 3] = static_cast<int16_t>(e.tags[i]);
        if (e.tags[i] == 0xFC)
            for (size_t k = 0; k < 13; ++k)
                s.data[base + 5 + static_cast<int>(k)] = k < std::strlen(e.name) ? e.name[k] : ' ';
    }
    for (int k = 0; k < 4; ++k) s.data[12 + k] = e.serial12 ? e.serial12[k] : 0;
    // Without this mark, addresses left from before could pass for ones the lookup had set.
    for (int& a : s.Startaddr) a = kNoAddress;
}

struct LookupCase {
    const char* what;
    Edid edid;
    const station::Build* build;
    // The expected results. buyer is a row number of the case's own build, so one buyer can have
    // different numbers in two builds. first_address is kNoAddress when the lookup must leave the
    // addresses alone.
    int buyer, eeprom, mcu, first_address, cms, sn, mismatch;
};

// GoogleTest calls this to name the parameter in a failure message; without it the structure would
// be printed as raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FlagsBuyerAndAddresses) {
    const LookupCase& c = GetParam();
    datatest::Harness h({"type 1"}, *c.build);  // release 4.40 asks for the MORVAT wait
    station::Station& s = *h.s;
    put(s, c.edid);
    // 7 is neither 0 nor 1, so a flag the lookup fails to set shows up even where 0 is expected.
    s.MISMATCH_CHECK = s.flag_CMS = s.flag_SN = 7;
    // The result is 1 for an unknown ID as well, so it does not tell whether a record was found;
    // the addresses do.
    ASSERT_EQ(station::R_Model_Info(s), 1);
    EXPECT_EQ(s.WhatModel, c.buyer);
    EXPECT_EQ(s.EepromSave_FG, c.eeprom);
    EXPECT_EQ(s.McuSave_FG, c.mcu);
    EXPECT_EQ(s.Startaddr[0], c.first_address);
    // A record gives one start address and the other fifteen follow 8 apart: from 0x40 the last is
    // 0x40 + 120 = 0xB8.
    for (int k = 1; k < 16; ++k)
        EXPECT_EQ(s.Startaddr[k], c.first_address == kNoAddress ? kNoAddress : c.first_address + 8 * k) << k;
    EXPECT_EQ(s.flag_CMS, c.cms);
    EXPECT_EQ(s.flag_SN, c.sn);
    EXPECT_EQ(s.MISMATCH_CHECK, c.mismatch);
}

const station::Build* const S445 = &station::kStamperBuild;
const station::Build* const S440 = &station::kStamp440Build;
const station::Build* const QC = &station::kQcStampBuild;
constexpr int A0 = 0xA0, AF = 0xAF;
constexpr int kSerialTags[4] = {0xFD, 0xFC, 0x10, 0xFF};

// Neighbouring cases differ in as little as possible, so a failure points at one rule. Option 0xFF
// turns the A0 AF record of 0x17B0 into AF A0, and for ZEL also lowers 0x80 to 0x00. An unknown ID
// gives buyer 0, while a known buyer keeps its row even if the product has no record. ARVELO moves
// to row 3 for tag 0x0D, but stays in row 1 when 0x0E is present too. Test names come from the
// position in the list, so inserting a case renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Models, Lookup,
    ::testing::Values(
        LookupCase{"EEPROM only", {0x45E2, 0x17B0}, S445, 22, A0, AF, 0x00, 0, 0, 0},
        LookupCase{"both stores from 0x40", {0x45D6, 0x1731}, S445, 9, A0, A0, 0x40, 0, 0, 0},
        LookupCase{"MCU only", {0x45E2, 0x22B3}, S445, 22, AF, A0, 0x00, 0, 0, 0},
        LookupCase{"option 0xFF over an A0 AF record", {0x45E2, 0x17B0, 0xFF}, S445, 22, AF, A0, 0x00, 0, 0, 0},
        LookupCase{"option 0xFF of a ZEL model: addresses 0x80 lower", {0x474C, 0x1750, 0xFF}, S445, 14, AF, A0, 0x00, 0, 0, 1},
        LookupCase{"ZEL both stores", {0x474C, 0x1750}, S445, 14, A0, A0, 0x80, 0, 0, 1},
        LookupCase{"ZEL Q37 name keeps the EDID out of the MCU", {0x474C, 0x1751, 0, {0xFD, 0xFC, 0x10, 0x10}, "ZEL Q37 17"}, S445, 14, A0, AF, 0x80, 0, 0, 1},
        LookupCase{"ZEL Q31 name in the last descriptor", {0x474C, 0x1750, 0, {0xFD, 0x10, 0x10, 0xFC}, "ZEL Q31"}, S445, 14, A0, AF, 0x80, 0, 0, 1},
        LookupCase{"ZEL Q52 name is not one of them", {0x474C, 0x1750, 0, {0xFD, 0xFC, 0x10, 0x10}, "ZEL Q52"}, S445, 14, A0, A0, 0x80, 0, 0, 1},
        LookupCase{"unknown ID", {0x1234, 0x17B0}, S445, 0, A0, AF, kNoAddress, 0, 0, 0},
        LookupCase{"known buyer, product not in the table", {0x45E2, 0x0001}, S445, 22, A0, AF, kNoAddress, 0, 0, 0},
        LookupCase{"serial descriptor", {0x45E2, 0x17B0, 0, {0xFD, 0xFC, 0x10, 0xFF}}, S445, 22, A0, AF, 0x00, 0, 1, 0},
        LookupCase{"ARVELO", {0x4436, 0x1570}, S445, 1, A0, AF, 0x00, 0, 0, 1},
        LookupCase{"ARVELO without the mismatch check", {0x4436, 0x1773}, S445, 1, A0, AF, 0x00, 0, 0, 0},
        LookupCase{"ARVELO colour data 0x0D", {0x4436, 0x1771, 0, {0xFD, 0xFC, 0x10, 0x0D}}, S445, 3, A0, AF, 0x00, 1, 1, 1},
        LookupCase{"ARVELO colour data 0x0E", {0x4436, 0x1771, 0, {0xFD, 0x0E, 0x10, 0x0D}}, S445, 1, A0, AF, 0x00, 1, 1, 1},
        LookupCase{"ARVELO colour data 0x0F", {0x4436, 0x1771, 0, {0xFD, 0xFC, 0x10, 0x0F}}, S445, 1, A0, AF, 0x00, 1, 1, 1},
        LookupCase{"colour tags count only for ARVELO", {0x45E2, 0x17B0, 0, {0xFD, 0xFC, 0x10, 0x0D}}, S445, 22, A0, AF, 0x00, 0, 0, 0},
        LookupCase{"WINTAR", {0x46F4, 0x1770}, S445, 18, A0, AF, 0x00, 0, 0, 1},
        LookupCase{"FOSKEL carries a serial number", {0x44CB, 0x1780}, S445, 19, A0, AF, 0x00, 0, 1, 0},
        LookupCase{"VEK", {0x46CB, 0x17E0}, S445, 25, A0, AF, 0x00, 0, 1, 0},
        LookupCase{"VEK with serial 0000", {0x46CB, 0x17E0, 0, {0xFD, 0xFC, 0x10, 0x10}, "", "0000"}, S445, 25, A0, AF, 0x00, 0, 0, 0},
        LookupCase{"PELTRA", {0x4614, 0x1711}, S445, 28, A0, AF, 0x00, 0, 0, 0},
        LookupCase{"PELTRA sold as YAB", {0x4614, 0x1913}, S445, 30, A0, AF, 0x00, 0, 0, 0},
        LookupCase{"YAB", {0x4722, 0x1720}, S445, 30, A0, AF, 0x00, 0, 0, 0},
        LookupCase{"second MUV ID", {0x45B6, 0x1961}, S445, 16, A0, A0, 0x40, 0, 0, 0},
        LookupCase{"fourth KASTEMO ID", {0x4564, 0x19D3}, S445, 24, A0, AF, 0x00, 0, 0, 0},
        LookupCase{"4.40: ZEL one row lower", {0x474C, 0x1753}, S440, 13, A0, AF, 0x00, 0, 0, 1},
        LookupCase{"4.40: PELTRA as YAB", {0x4614, 0x1914}, S440, 29, A0, A0, 0x40, 0, 0, 0},
        LookupCase{"4.40: no FOSKEL serial rule", {0x44CB, 0x1780}, S440, 18, A0, AF, 0x00, 0, 0, 0},
        LookupCase{"4.40: VEK", {0x46CB, 0x17E0}, S440, 24, A0, AF, 0x00, 0, 1, 0},
        LookupCase{"QC: TELVANO", {0x468C, 0x17C0, 0, {0xFD, 0xFC, 0x10, 0xFF}}, QC, 22, A0, AF, 0x00, 0, 1, 0},
        LookupCase{"QC: NEW_ARVEL stays row 3", {0x4436, 0x1771, 0, {0x0D, 0xFC, 0x10, 0x10}}, QC, 3, A0, AF, 0x00, 1, 1, 1}),
    [](const ::testing::TestParamInfo<LookupCase>& i) { return "case" + std::to_string(i.index); });

TEST(LookupOptions, Release440AppliesTheCommandLineMismatchOptionsToEveryBuyer) {
    struct Case { int id, code, no_mismatch, all_mismatch, want; };
    // The first case switches the check on for a buyer that does not have it, the second switches
    // it off for ZEL, and the third shows that ZEL has it when neither option is given.
    const Case cases[] = {{0x45E2, 0x17B0, 0, 1, 1}, {0x474C, 0x1753, 1, 0, 0}, {0x474C, 0x1753, 0, 0, 1}};
    for (const Case& c : cases) {
        datatest::Harness h({"type 1"}, station::kStamp440Build);
        put(*h.s, Edid{c.id, c.code});
        // The option and the station's variable have opposite senses: no_mismatch = 1 means
        // nUseMismatch = 0.
        h.s->nUseMismatch = c.no_mismatch ? 0 : 1;
        h.s->nAllMismatchCheck = c.all_mismatch;
        station::R_Model_Info(*h.s);
        EXPECT_EQ(h.s->MISMATCH_CHECK, c.want) << std::hex << c.id;
    }
    datatest::Harness h;  // release 4.45 leaves the options to the label check
    put(*h.s, Edid{0x45E2, 0x17B0});
    h.s->nAllMismatchCheck = 1;
    station::R_Model_Info(*h.s);
    EXPECT_EQ(h.s->MISMATCH_CHECK, 0);
}

TEST(LookupOptions, MorvatQuestionForEepromOnlyModelsOfRelease440) {
    struct Case { const station::Build* build; int id, code; bool asked; };
    // The question needs both conditions: a build that asks, S440 or QC, and a model with EEPROM
    // A0 and MCU AF. MCU-only models, models with both stores and release 4.45 go without it.
    const Case cases[] = {{S440, 0x468C, 0x17C0, true},  {QC, 0x45E2, 0x17B0, true},   {S440, 0x45E2, 0x22B3, false},
                          {S440, 0x45D6, 0x1731, false}, {S445, 0x468C, 0x17C0, false}};
    for (const Case& c : cases) {
        // x is not one of the two answers, so it has to be passed over and the 2 after it taken.
        datatest::Harness h({"expect-row 13 What do you want delay time for MORVAT chass.?( 1 or 2 )",
                             "expect-row 14 Ex) 1: 1.5 sec for Any model / 2: 3.0 sec for Old MORVAT", "type x", "type 2"},
                            *c.build);
        put(*h.s, Edid{c.id, c.code});
        // Starting from 9 separates three outcomes: an answer stores 2, the asking builds store 0
        // when they skip the question, and release 4.45 leaves the 9 alone.
        h.s->flag_Morvat = 9;
        station::R_Model_Info(*h.s);
        EXPECT_EQ(h.s->flag_Morvat, c.asked ? 2 : (c.build == S445 ? 9 : 0)) << std::hex << c.id << " " << c.build->name;
        EXPECT_EQ(h.row(13), "") << "the question is taken away";
    }
}

// --- the product-code list ---

TEST(ProductCodeList, EntriesAreComparedWithBytes9To11) {
    // A list is the header 00 DD C0, a count, and then three bytes per entry. The result is 0 when
    // there is no usable list, -1 when there is one without the monitor, and 1 on a match. The
    // cases with count 16 and with the wrong header contain a matching entry, so they prove that
    // header and count are checked first.
    struct Case { const char* what; std::vector<int> list; int want; };
    const Case cases[] = {
        {"count 0", {0x00, 0xDD, 0xC0, 0}, 0},
        {"count 16", {0x00, 0xDD, 0xC0, 16, 0xE2, 0xB0, 0x17}, 0},
        {"wrong header", {0x00, 0xDD, 0xC1, 1, 0xE2, 0xB0, 0x17}, 0},
        {"three entries, none matches", {0x00, 0xDD, 0xC0, 3, 0xE2, 0xB1, 0x17, 0xE3, 0xB0, 0x17, 0xE2, 0xB0, 0x18}, -1},
        {"third entry matches", {0x00, 0xDD, 0xC0, 3, 0xE2, 0xB1, 0x17, 0xE3, 0xB0, 0x17, 0xE2, 0xB0, 0x17}, 1},
        {"an entry past the count does not count", {0x00, 0xDD, 0xC0, 1, 0xE2, 0xB1, 0x17, 0xE2, 0xB0, 0x17}, -1},
    };
    for (const Case& c : cases) {
        datatest::Harness h;
        put(*h.s, Edid{0x45E2, 0x17B0});  // bytes 9-11: E2 B0 17
        // Entry n, counted from 0, starts at index 4 + 3 * n. The third one is therefore at 10 to
        // 12, and a search that stops early would miss it.
        for (size_t i = 0; i < c.list.size(); ++i) h.s->data1[i] = static_cast<int16_t>(c.list[i]);
        EXPECT_EQ(station::Product_Code_In_List(*h.s), c.want) << c.what;
    }
}

TEST(ProductCodeList, NoListToCompareWith) {
    struct Case { int eeprom, mcu; };
    // The four pairs cover each combination of stores, including a model that has neither.
    for (const Case& c : {Case{0xA0, 0xAF}, Case{0xAF, 0xAF}, Case{0xA0, 0xA0}, Case{0xAF, 0xA0}}) {
        for (const station::Build* b : {S445, S440}) {
            datatest::Harness h({}, *b);
            station::Station& s = *h.s;
            s.EepromSave_FG = c.eeprom;
            s.McuSave_FG = c.mcu;
            // An old list in data1 must not answer for the monitor.
            const int old[] = {0x00, 0xDD, 0xC0, 1, 0, 0, 0};
            // The single entry 0, 0, 0 would match a data buffer of zeros, so an answer taken from
            // this old list would be 1 and not 0.
            for (int i = 0; i < 7; ++i) s.data1[i] = static_cast<int16_t>(old[i]);
            // Until the bus modules land, the MCU does not answer and the EEPROM reads 0xFF.
            EXPECT_EQ(station::ComapreProductCode(s), 0) << std::hex << c.eeprom << " " << c.mcu;
            EXPECT_EQ(h.row(9), "");
        }
    }
}

// --- the tables ---

TEST(ModelTable, RecordsAreWellFormedAndEveryBuyerHasAModel) {
    datatest::Harness h;
    // ModelInfo is one unbroken string, so a single missing character would shift the records
    // after it. The remainder is checked for that reason.
    const size_t records = std::strlen(station::ModelInfo) / station::kModelRecordLength;
    EXPECT_EQ(std::strlen(station::ModelInfo) % station::kModelRecordLength, 0u);
    // ModelCount is one less than the number of records.
    EXPECT_EQ(h.s->ModelCount, static_cast<int>(records) - 1);
    std::set<std::string> models;
    std::set<int> ids_with_model;
    for (size_t i = 0; i < records; ++i) {
        const std::string r(station::ModelInfo + i * 14, 14);
        EXPECT_EQ(r.find_first_not_of("0123456789ABCDEF"), std::string::npos) << r;
        EXPECT_TRUE(r.substr(10, 2) == "A0" || r.substr(10, 2) == "AF") << r;
        EXPECT_TRUE(r.substr(12, 2) == "A0" || r.substr(12, 2) == "AF") << r;
        // The first eight digits, ID and product code, are the key. insert() reports false for a
        // key already present, which would mean two records for one model.
        EXPECT_TRUE(models.insert(r.substr(0, 8)).second) << "model listed twice: " << r;
        ids_with_model.insert(std::stoi(r.substr(0, 4), nullptr, 16));
    }
    // The counts fix the whole distribution: 23 IDs for 19 buyers, of which MUV has 2 and KASTEMO
    // 4, leave 17 IDs for 17 buyers, exactly one apiece.
    ASSERT_EQ(station::kBuyerIdCount, 23u);
    std::set<int> ids;
    std::map<station::Buyer, int> per_buyer;
    for (size_t i = 0; i < station::kBuyerIdCount; ++i) {
        EXPECT_TRUE(ids.insert(station::kBuyerIds[i].id).second);
        ++per_buyer[station::kBuyerIds[i].buyer];
        EXPECT_TRUE(ids_with_model.count(station::kBuyerIds[i].id)) << std::hex << station::kBuyerIds[i].id << " has no model";
    }
    // The size is checked before the lookups below, because operator[] would add a missing buyer
    // to the map.
    EXPECT_EQ(per_buyer.size(), 19u);
    EXPECT_EQ(per_buyer[station::Buyer::MUV], 2);
    EXPECT_EQ(per_buyer[station::Buyer::KASTEMO], 4);
    // This is the opposite direction of the check in the loop: a record whose ID has no buyer
    // could never be shown under a buyer's name.
    for (int id : ids_with_model) EXPECT_TRUE(ids.count(id)) << std::hex << id << " belongs to no buyer";
}

}  // namespace
