// Release 4.40 has no JX+ARVELO row in its buyer table, so every buyer from JX(Korea) on has an
// index one lower than in the production station. Every rule that goes by buyer must select the
// same buyers by name in both programs: each rule below runs for every buyer of the shorter
// table in both programs, and what it did must be the same.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "colour/color_v2.h"
#include "data/model_table.h"
#include "data/modelinf.h"
#include "data/param.h"
#include "label_station.h"
#include "link/iic_com.h"
#include "platform/keyboard.h"
#include "pqs/pqs.h"
#include "viewer/decoding.h"

namespace {

using labeltest::LabelStation;
using labeltest::reading;
using station::Buyer;
using station::Program;


std::vector<Buyer> buyers_of_440() {
    const station::BuyerTable& t = station::buyer_table(Program::Stamp440);
    std::vector<Buyer> v;
    for (int i = 0; i < t.count; ++i) v.push_back(t.rows[i].buyer);
    return v;
}

// What one rule did, as text, for a station set to a buyer.
using Rule = std::function<std::string(LabelStation&)>;

struct NamedRule {
    const char* name;
    Rule run;
};

// A monitor read back whose bytes all differ from the loaded EDID, with serial text in
// descriptor 4 (as the station's own label rules leave it).
void read_back(LabelStation& b, const std::string& text) {
    for (int k = 0; k < 128; ++k) b.s->data1[k] = static_cast<int16_t>((b.s->data[k] + 1) & 0xFF);
    b.s->data1[labeltest::kSerialBase + 3] = 0xFF;
    for (int k = 0; k < 5; ++k) b.s->data1[labeltest::kSerialBase + k] = b.s->data[labeltest::kSerialBase + k];
    labeltest::set_text(b.s->data1 + labeltest::kSerialBase, text);
}

const NamedRule kRules[] = {
    {"PqsLabelsInUse",
     [](LabelStation& b) {
         b.s->Use_PQS_Count = 1;
         return std::to_string(station::Enable_PQS_MODEL(*b.s));
     }},
    {"LabelCheckAfterTheWrite",
     [](LabelStation& b) {
         // Which check runs: its first screen (the general and the ZEL check differ), then its
         // result after four readings that fit neither.
         b.s->nSerialIndex = 4;
         b.s->What_label = 2;
         read_back(b, "SQ-12345\n");
         std::strcpy(b.s->barbuff, "ABCDHEFX312345");
         for (int i = 0; i < 4; ++i) b.keyboard.replies.push_back(reading("ABC"));
         std::string first;
         b.keyboard.on_poll = [&] {
             if (first.empty() && b.row(10).find("DDC") != std::string::npos) first = b.row(10);
             if (b.row(24).find(" Any(Reset) key to continue.") != std::string::npos) b.jig.press("reset");
         };
         const int r = station::Label_Check_After_Write(*b.s);
         b.keyboard.on_poll = nullptr;
         return first + " -> " + std::to_string(r);
     }},
    {"SerialTextReadBackExchangesWedaKasAndMuv",
     [](LabelStation& b) {
         std::string out;
         const int start = b.s->WhatModel;
         for (const char* text : {"123456789\n", "1234567890\n"}) {
             b.s->WhatModel = start;
             read_back(b, text);
             station::Display_Serial_No_For_QC(*b.s);
             out += std::string(station::szModel(b.s->build.program, b.s->WhatModel)) + " " + b.s->szSetSerialNo + "; ";
         }
         return out;
     }},
    {"TitleMarksTheMismatchCheck",
     [](LabelStation& b) {
         station::Display_title(*b.s);
         return b.row(2);
     }},
    {"QcAdaptationOfTheExpectedEdid",
     [](LabelStation& b) {
         read_back(b, "MONITOR0001\n");
         station::Change_EDID_Data_For_QC(*b.s, 0, 128);
         std::string bytes;
         for (int k = 0; k < 128; ++k) bytes += std::to_string(b.s->data[k] & 0xFF) + ",";
         return bytes;
     }},
    {"SerialNumberText",
     [](LabelStation& b) {
         for (int k = 0; k < 128; ++k) b.s->tmp_data[k] = b.s->data[k];
         station::GetSerialNo(*b.s);
         return std::string(b.s->szSerial);
     }},
    {"PqsReportOfAVerifiedMonitor",
     [](LabelStation& b) {
         b.s->Use_PQS_Count = 1;
         b.s->work_method = 3;
         b.s->PO_SerialNoCheck = 0;
         std::strcpy(b.s->PO_Start_No, "PO12-3456789012345");
         std::strcpy(b.s->szSetSerialNo, "ABCDHEFX312345");
         for (int k = 0; k < 128; ++k) b.s->tmp_data[k] = b.s->data[k];
         char line[64] = {};
         station::PQS_Good_Report(*b.s, line, sizeof line);
         return std::string(line);
     }},
};

void PrintTo(const NamedRule& r, std::ostream* os) { *os << r.name; }

class BuyerRule : public ::testing::TestWithParam<NamedRule> {};

TEST_P(BuyerRule, SameBuyersInBothReleases) {
    const NamedRule& rule = GetParam();
    for (Buyer buyer : buyers_of_440()) {
        std::string results[2];
        int i = 0;
        for (const station::Build* build : {&station::kStamperBuild, &station::kStamp440Build}) {
            LabelStation b(*build);
            b.set_buyer(buyer);
            results[i++] = rule.run(b);
        }
        EXPECT_EQ(results[0], results[1]) << station::szModel(Program::Stamp440, station::buyer_index(Program::Stamp440, buyer));
    }
}

INSTANTIATE_TEST_SUITE_P(ByName, BuyerRule, ::testing::ValuesIn(kRules), [](const auto& i) { return std::string(i.param.name); });

// The rules above do select by buyer: the results differ between buyers where they should.
TEST(ByNameRules, SelectTheirBuyers) {
    auto run = [](const NamedRule& r, Buyer b) {
        LabelStation s(station::kStamp440Build);
        s.set_buyer(b);
        return r.run(s);
    };
    const NamedRule& check = kRules[1];
    EXPECT_NE(run(check, Buyer::ZEL), run(check, Buyer::ORBANEX));
    EXPECT_EQ(run(check, Buyer::VEK), " -> 1") << "VEK has no check";
    EXPECT_NE(run(kRules[2], Buyer::WEDA_KAS).find("MUV       123456789; "), std::string::npos) << run(kRules[2], Buyer::WEDA_KAS);
    EXPECT_NE(run(kRules[2], Buyer::MUV).find("WEDA_KAS  1234567890; "), std::string::npos) << run(kRules[2], Buyer::MUV);
    EXPECT_EQ(run(kRules[3], Buyer::ARVELO_K).find("mismatch"), std::string::npos);
    EXPECT_NE(run(kRules[3], Buyer::ARVELO).find("(Chk S/N mismatch)"), std::string::npos);
    EXPECT_NE(run(kRules[4], Buyer::NEW_ARVEL), run(kRules[4], Buyer::ARVELO));
    EXPECT_NE(run(kRules[6], Buyer::VEK), run(kRules[6], Buyer::ORBANEX));
    EXPECT_NE(run(kRules[5], Buyer::JX), run(kRules[5], Buyer::ZEL));
    EXPECT_EQ(run(kRules[0], Buyer::PELTRA), "0");
    EXPECT_EQ(run(kRules[0], Buyer::YAB), "1");
}

// The model lookup gives each model the same buyer, storage and options in both releases.
TEST(ByNameLookup, EveryModelOfTheTable) {
    const size_t records = std::strlen(station::ModelInfo) / station::kModelRecordLength;
    auto hex = [](const char* p) { return std::stoi(std::string(p, 2), nullptr, 16); };
    for (size_t r = 0; r < records; ++r) {
        const char* rec = station::ModelInfo + r * station::kModelRecordLength;
        for (int colour = 0; colour < 2; ++colour) {
            std::string results[2];
            int i = 0;
            for (const station::Build* build : {&station::kStamperBuild, &station::kStamp440Build}) {
                LabelStation b(*build);
                station::Station& s = *b.s;
                station::Count_ModelInfo(s);
                for (int k = 0; k < 4; ++k) s.data[8 + k] = static_cast<int16_t>(hex(rec + 2 * k));
                if (colour) s.data[54 + 3] = 0x0D, s.data[54] = s.data[55] = s.data[56] = 0;
                b.keyboard.replies.push_back({platform::key_word_for_char('1')});  // the 4.40 question
                station::R_Model_Info(s);
                results[i++] = std::string(station::szModel(build->program, s.WhatModel)) + " E" +
                               std::to_string(s.EepromSave_FG) + " M" + std::to_string(s.McuSave_FG) + " mismatch " +
                               std::to_string(s.MISMATCH_CHECK) + " SN " + std::to_string(s.flag_SN) + " CMS " +
                               std::to_string(s.flag_CMS);
            }
            EXPECT_EQ(results[0], results[1]) << std::string(rec, 14) << (colour ? " with colour data" : "");
        }
    }
}

// The QC build's read-only checks: ARVELO's for ARVELO alone, ZEL's for ZEL alone.
TEST(ByNameQc, ReadOnlyLabelChecks) {
    for (Buyer buyer : buyers_of_440()) {
        LabelStation b(station::kQcStampBuild);
        b.set_buyer(buyer);
        b.s->work_method = 0;
        b.s->nSerialIndex = 4;
        b.s->What_label = 2;
        read_back(b, "SQ-12345\n");
        std::strcpy(b.s->barbuff, "ABC");
        for (int i = 0; i < 5; ++i) b.keyboard.replies.push_back(reading("ABCDEFGHIJKL"));
        std::string first;
        b.keyboard.on_poll = [&] {
            if (first.empty() && b.row(10).find("DDC") != std::string::npos) first = b.row(10);
        };
        station::Label_Check_After_Read_qc(*b.s);
        const char* want = buyer == Buyer::ARVELO ? "DDC  data      : OK....!"
                           : buyer == Buyer::ZEL  ? "DDC data  : OK....!"
                                                  : "";
        EXPECT_EQ(first.empty() ? "" : first.substr(first.find("DDC"), std::strlen(want)), want)
            << station::szModel(Program::QcStamp, b.s->WhatModel);
    }
}

}  // namespace
