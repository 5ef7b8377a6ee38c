// The frame screens: title rows, main screen and refresh, result pictures, end-of-cycle screen.
#include <gtest/gtest.h>

#include <cstring>

#include "../viewer/screen_probe.h"
#include "builds/builds.h"
#include "data/loaddata.h"
#include "data/modelinf.h"
#include "data/param.h"
#include "serial_no/buyer_table.h"
#include "station/video.h"
#include "edidview/edidview.h"

using namespace station;
using station::testing::attr;
using station::testing::cells;
using station::testing::expect_golden;
using station::testing::rest;

namespace {

// An EDID shaped like an EEPROM-only model's data file: one detailed timing, range limits,
// name and serial-number descriptors, a 128-byte block.
const uint8_t kEepromOnlyEdid[128] = {
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x3E, 0x44, 0x17, 0x70, 0x00, 0x00, 0x00, 0x00,
    0x1C, 0x24, 0x01, 0x03, 0x0E, 0x22, 0x1B, 0x78, 0xEA, 0xA8, 0xA6, 0x52, 0x4F, 0x41, 0xAC, 0x26,
    0x0E, 0x50, 0x54, 0xBF, 0xEF, 0x80, 0x81, 0x80, 0x71, 0x4F, 0x61, 0x4F, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x30, 0x2A, 0x00, 0x98, 0x51, 0x00, 0x2A, 0x40, 0x30, 0x70,
    0x13, 0x00, 0x52, 0x0E, 0x11, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0xFD, 0x00, 0x38, 0x4B, 0x1E,
    0x51, 0x0E, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x4F,
    0x52, 0x42, 0x20, 0x31, 0x37, 0x45, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFF,
    0x00, 0x4F, 0x52, 0x42, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x0A, 0x20, 0x20, 0x00, 0x00,
};

// The viewer owns the station and the tests reach it through s(). They change its variables, call
// one drawing function and read the screen back, so a later step in a test starts from what the
// earlier ones left.
class Screens : public ::testing::Test {
protected:
    std::unique_ptr<edidview::Viewer> v = std::make_unique<edidview::Viewer>(kStamperBuild);
    // sp points into the viewer, so it must be declared after v and set again whenever v is
    // replaced.
    Station* sp = &v->station();

    Station& s() { return *sp; }
    // Replacing the viewer destroys the old station with its screen, so a reference obtained from
    // s() earlier is no longer valid. The example is loaded again, which means a test has to make
    // its own settings after this call.
    void use(const Build& b) {
        v = std::make_unique<edidview::Viewer>(b);
        sp = &v->station();
        load_example();
    }
    // The lot as the lookup would leave it for an EEPROM-only model without serial number,
    // set here directly so that the screens do not depend on the model table.
    void load_example() {
        for (int k = 0; k < 128; ++k) s().data[k] = kEepromOnlyEdid[k];
        s().max_byte1 = 128;
        std::strcpy(s().szDataFileName, "ORB17E.DAT");
        s().ModelCount = 256;
        s().WhatModel = 0;
        s().EepromSave_FG = 0xA0;
        s().McuSave_FG = 0xAF;
        s().flag_SN = 0;
        s().flag_CMS = 0;
        s().MISMATCH_CHECK = 0;
        s().nUseJigPortNo = 0;
        s().work_method = 1;
        // tno is the descriptor to show and old_tno the one shown last. Equal values make the
        // first Display_data a plain refresh, which clears the screen.
        s().tno = 1;
        s().old_tno = 1;
    }
    void SetUp() override { load_example(); }
    // This reads the clock that delay_ms advances, so the waits of the screens can be measured.
    // The division drops the part below a millisecond.
    uint64_t now_ms() { return s().m.clock->now_ns() / 1000000; }
};

TEST_F(Screens, ResultPicturesMatchTheirGoldens) {
    // The three pictures go onto one screen with no clearing by the test in between, so a golden
    // may contain what an earlier picture left. Keep the order when adding one.
    OK_MSG(s(), "  EDID data Write and Verify ... Good...!!!    ");
    expect_golden(s().m.screen, "ok_msg");
    ERROR(s(), "  ....... Checking Barcode LABEL .......!!!!   ");
    expect_golden(s().m.screen, "error");
    WARNING(s(), "!!! Check : Duplication Serial No. !!!");
    expect_golden(s().m.screen, "warning");
}

TEST_F(Screens, ErrorWaitsAroundItsPicture) {
    uint64_t t0 = now_ms();
    ERROR(s(), " x ");
    // 500 ms before (then the NG pulse, whose length is the jig line's), 30 ms after.
    EXPECT_GE(now_ms() - t0, 530u);
    uint64_t t1 = now_ms();
    OK_MSG(s(), " x ");
    WARNING(s(), " x ");
    // The good and warning pictures must not wait at all, so their callers remain responsible for
    // the timing.
    EXPECT_EQ(now_ms(), t1);
}

TEST_F(Screens, MainScreenMatchesGolden) {
    Display_data(s(), 0);
    expect_golden(s().m.screen, "main_screen");
}

TEST_F(Screens, MainScreenOfTheEepromOnlyExampleMatchesGolden) {
    // The example data file as the station loads it: reader, model lookup, table count.
    const std::string file = std::string(STATION_SOURCE_DIR) + "/examples/eeprom.hex";
    // The order follows the data: the reader fills the buffer, the lookup takes the ID and product
    // code from it, and the count decides the release letter in the title.
    ASSERT_EQ(R_file(s(), file.c_str(), 0), 1);
    ASSERT_EQ(R_Model_Info(s()), 1);
    Count_ModelInfo(s());
    // The file was opened by its full path. Setting the bare name keeps the source directory of
    // the machine out of the golden.
    std::strcpy(s().szDataFileName, "eeprom.hex");
    Display_data(s(), 0);
    expect_golden(s().m.screen, "main_screen_eeprom");
}

TEST_F(Screens, ReleaseLetterFollowsModelCount) {
    // The letter stands for the size of the model table, so a changed table shows in the title:
    // 256 gives w and 202 gives A.
    const std::pair<int, const char*> cases[] = {{256, "<Ver 4.45.11w>"}, {202, "<Ver 4.45.11A>"}};
    for (auto [count, release] : cases) {
        s().ModelCount = count;
        Display_title(s());
        std::string row = rest(s(), 1, 1);
        // The release is compared at the end of the row because the text before it changes with
        // the mode.
        EXPECT_EQ(row.substr(row.size() - std::strlen(release)), release);
    }
    use(kStamp440Build);
    Display_title(s());
    EXPECT_NE(rest(s(), 1, 1).find("<Ver 4.40.11w>"), std::string::npos);
}

struct ModeCase {
    const Build* build;
    int work_method, eeprom, mcu;
    const char* mode;
};

TEST_F(Screens, ModeTextByModeAndStorage) {
    // The spacing inside the texts differs between modes and is compared exactly, as in
    // "[AUTO]VERIFY" for mode 0 and "[AUTO] VERIFY" for mode 3. An empty text still leaves the
    // maker and release, so the row then starts with " BY".
    const ModeCase cases[] = {
        {&kStamperBuild, 0, 0xA0, 0xA0, "[AUTO]VERIFY EEPROM & MCU FOR DDC PROGRAM"},
        {&kStamperBuild, 0, 0xA0, 0xAF, "[AUTO] VERIFY EEPROM FOR DDC PROGRAM"},
        {&kStamperBuild, 1, 0xAF, 0xA0, "[AUTO] WRITE MCU FOR DDC PROGRAM"},
        {&kStamperBuild, 1, 0xAF, 0xAF, "[AUTO] WRITE DDC PROGRAM"},
        {&kStamperBuild, 2, 0xA0, 0xAF, "[AUTO]DDC1/2B VERIFY EEPROM FOR DDC PROGRAM"},
        {&kStamperBuild, 2, 0xA0, 0xA0, ""},  // video card: only EEPROM-only models have a text
        {&kStamperBuild, 2, 0xAF, 0xA0, ""},
        {&kStamperBuild, 3, 0xA0, 0xA0, "[AUTO] VERIFY EEPROM & MCU FOR DDC PROGRAM"},
        {&kStamperBuild, 3, 0, 0, "[AUTO] VERIFY DDC PROGRAM"},
        {&kQcStampBuild, 2, 0xA0, 0xA0, " DDC1/2B VERIFY EEPROM & MCU PROGRAM"},
        {&kQcStampBuild, 1, 0xA0, 0xAF, "  WRITE EEPROM FOR DDC PROGRAM"},
        {&kQcStampBuild, 3, 0xAF, 0xA0, " [Q] VERIFY MCU FOR DDC PROGRAM"},
    };
    for (const ModeCase& c : cases) {
        // The build comes first, because use() resets the mode and the flags set below.
        use(*c.build);
        s().work_method = c.work_method;
        s().EepromSave_FG = c.eeprom;
        s().McuSave_FG = c.mcu;
        Display_title(s());
        std::string want = std::string(c.mode) + " BY ORBANEX ELEC.Co.,LTD <Ver ";
        EXPECT_EQ(cells(s(), 1, 1, static_cast<int>(want.size())), want) << c.work_method;
        // Column 80 has the title's colour too, so the bar has to cover the full width and not
        // just the text.
        EXPECT_EQ(attr(s(), 80, 1), 0x74);
    }
    // The station is still the one from the last case, QC in mode 3 with an MCU-only model. The
    // new flag therefore adds only the "CMS3:" prefix to a known text.
    s().flag_CMS = 1;
    Display_title(s());
    EXPECT_EQ(rest(s(), 1, 1).substr(0, 41), "CMS3: [Q] VERIFY MCU FOR DDC PROGRAM BY O");
}

TEST_F(Screens, BuyerRowVariants) {
    // A negative buyer is shown as NULL and Display_title also writes the replacement back to
    // WhatModel: 31 in release 4.45 and 30 in 4.40, as checked further down.
    s().WhatModel = -1;
    Display_title(s());
    EXPECT_EQ(rest(s(), 1, 2), "Buyer: NULL     (No Serial) [DATA FILE: ORB17E.DAT]");
    EXPECT_EQ(s().WhatModel, 31);
    EXPECT_EQ(attr(s(), 80, 2), 0x1E);

    // The row is asked for by name, since the number of a buyer depends on the program.
    s().WhatModel = buyer_index(Program::Stamper, Buyer::ZEL);
    s().flag_SN = 1;
    s().MISMATCH_CHECK = 1;
    Display_title(s());
    EXPECT_EQ(rest(s(), 1, 2), "Buyer: ZEL      (Chk S/N mismatch) [DATA FILE: ORB17E.DAT]");
    // flag_SN and MISMATCH_CHECK are still 1 from the step before, so the missing mark is due to
    // the buyer alone.
    s().WhatModel = 2;  // ARVELO(K) has no mismatch mark
    s().nUseJigPortNo = 3;
    Display_title(s());
    EXPECT_EQ(rest(s(), 1, 2), "Buyer: ARVELO(K) [DATA FILE: ORB17E.DAT] DUAL Monitor");
    s().work_method = 0;  // the mark is for write mode
    s().WhatModel = 1;
    s().nUseJigPortNo = 0;
    // With the second input selected the row shows szDataFileName2, although the first name is
    // still set.
    s().analog_digital = 1;
    std::strcpy(s().szDataFileName2, "ORB17D.DAT");
    Display_title(s());
    EXPECT_EQ(rest(s(), 1, 2), "Buyer: ARVELO    [DATA FILE: ORB17D.DAT]");

    use(kStamp440Build);
    s().WhatModel = -5;
    // With a serial number the "(No Serial)" mark disappears. flag_Morvat = 2 adds "(MV)" here,
    // while the QC build below writes "(MV: 3.0sec)".
    s().flag_SN = 1;
    s().flag_Morvat = 2;
    Display_title(s());
    EXPECT_EQ(rest(s(), 1, 2), "Buyer: NULL      [DATA FILE: ORB17E.DAT (MV)]");
    EXPECT_EQ(s().WhatModel, 30);

    use(kQcStampBuild);
    s().flag_SN = 1;
    s().flag_Morvat = 2;
    s().MISMATCH_CHECK = 1;
    // QC shows its mismatch mark in mode 0 as well, unlike release 4.45 above.
    s().work_method = 0;
    s().WhatModel = 5;
    Display_title(s());
    EXPECT_EQ(rest(s(), 1, 2), "Buyer: BRON     (Check S/N mismatch) [DATA FILE: ORB17E.DAT (MV: 3.0sec)]");
}

TEST_F(Screens, QcRightButtonHint) {
    use(kQcStampBuild);
    s().work_method = 3;
    s().key = 0;
    Display_title(s());
    EXPECT_EQ(cells(s(), 20, 24, 11), " Right Btn ");
    EXPECT_EQ(attr(s(), 20, 24), 0x74);
    // Key 33 takes the hint away, and the colour must return to 0x07 or an empty bar would remain.
    s().key = 33;
    Display_title(s());
    EXPECT_EQ(cells(s(), 20, 24, 11), "           ");
    EXPECT_EQ(attr(s(), 20, 24), 0x07);
    // The key is still 33, so in mode 2 the hint appears regardless of it, and one row lower.
    s().work_method = 2;
    Display_title(s());
    EXPECT_EQ(cells(s(), 20, 25, 11), " Right Btn ");
}

TEST_F(Screens, RefreshWrapsAndClearsOnlyForTheSameDescriptor) {
    s().tno = 5;
    Display_data(s(), 0);
    EXPECT_EQ(s().tno, 1);
    EXPECT_EQ(cells(s(), 2, 18, 18), "Detailed timing #1");

    // WriteString counts columns and rows from 0 and cells() from 1, so the mark at 79, 23 is read
    // back at 80, 24.
    WriteString(s(), 79, 23, "#", 0x07);  // a mark no screen element covers
    s().tno = 0;                           // PgUp from 1: descriptor 4, drawn over
    // The step to another descriptor keeps the mark, because old_tno is still 1. The second call
    // finds descriptor 4 already shown and clears the whole screen.
    Display_data(s(), 0);
    EXPECT_EQ(s().tno, 4);
    EXPECT_EQ(cells(s(), 2, 18, 18), "Serial  Number  #4");
    EXPECT_EQ(cells(s(), 80, 24, 1), "#");
    Display_data(s(), 0);  // a plain refresh clears
    EXPECT_EQ(cells(s(), 80, 24, 1), " ");
}

TEST_F(Screens, ChecksumFieldForOneAndTwoBlocks) {
    Display_data(s(), 0);
    // Bytes 0 to 126 of the example add up to 7669, which is 245 modulo 256. The checksum is
    // therefore 11, and the field reads "Bh" because %X prints no leading zero.
    int sum = 0;
    for (int k = 0; k < 128; ++k) sum += s().data[k];
    EXPECT_EQ(sum % 256, 0);
    char want[8];
    std::snprintf(want, sizeof want, "%Xh", s().data[127]);
    EXPECT_EQ(rest(s(), 59, 18), want);

    for (int k = 0; k < 128; ++k) s().data2[k] = kEepromOnlyEdid[k];
    // Byte 126 announces one extension block. The added 1 lowers the first checksum from 0x0B to
    // 0x0A. The second block holds only a 2, so its checksum is 256 - 2 = 0xFE and the field reads
    // "Ah, FEh".
    s().data2[126] = 1;
    s().data2[128] = 0x02;
    s().max_byte2 = 256;
    Display_data(s(), 1);
    std::snprintf(want, sizeof want, "%Xh, %Xh", s().data2[127], s().data2[255]);
    EXPECT_EQ(rest(s(), 59, 18), want);
    EXPECT_EQ(s().data2[255], 0xFE);
}

TEST_F(Screens, EmptyDescriptorLeavesAreaBlank) {
    // Two fillings count as an empty first descriptor: eighteen bytes of 0x01, and blanks with
    // zeros at offsets 3 and 4, which are bytes 57 and 58. Neither may be drawn as a timing or a
    // text.
    for (int k = 0; k < 18; ++k) s().data[54 + k] = 1;
    Display_data(s(), 0);
    for (int row = 19; row <= 23; ++row) EXPECT_EQ(rest(s(), 1, row), "") << row;
    for (int k = 0; k < 18; ++k) s().data[54 + k] = 0x20;
    s().data[57] = s().data[58] = 0;
    Display_data(s(), 0);
    for (int row = 19; row <= 23; ++row) EXPECT_EQ(rest(s(), 1, row), "") << row;
}

TEST_F(Screens, KeyBarForOneAndTwoInputs) {
    Display_main(s());
    EXPECT_EQ(rest(s(), 1, 25), " File[F5] Week[F6] BARCODE[F3] Det.T[P/UP,Dn] Stand.T[Home] Info[F1]  Exit[F10]");
    s().nUseJigPortNo = 3;
    Display_main(s());
    EXPECT_EQ(rest(s(), 1, 25), "File[F5] Week[F6] BAR[F3] Det.T[P/UP,Dn] S/Time[Home] Info[F1] A/D[F8] Exit[F10]");
    EXPECT_EQ(attr(s(), 1, 25), 0x74);
    // Column 9 is the gap between "File[F5]" and "Week[F6]". It keeps the normal colour, so the
    // keys look like separate buttons.
    EXPECT_EQ(attr(s(), 9, 25), 0x07);
}

TEST_F(Screens, GoodEndAfterVerifyShowsTimeAndSerial) {
    Display_data(s(), 0);
    s().key = 26;
    s().WhatModel = 1;
    s().start_t = clock(s());
    // The cycle is made to look 20 seconds old. OK adds 100 ms and its 500 ms pulse before it
    // prints the time, which gives 20.6; the last 1000 ms come after the print.
    s().m.clock->delay_ms(20000);
    std::strcpy(s().barbuff, "ORB1234567");
    uint64_t t0 = now_ms();
    OK(s());
    EXPECT_EQ(now_ms() - t0, 1600u);  // 100 ms, the 500 ms OK pulse, 1000 ms at the end
    EXPECT_EQ(rest(s(), 18, 5), "  EDID data Write and Verify ... Good...!!!");
    std::string time_line = rest(s(), 26, 22);
    double seconds = 0;
    char tail[8] = {};
    ASSERT_EQ(std::sscanf(time_line.c_str(), " The time was: %lf %7s", &seconds, tail), 2) << time_line;
    EXPECT_STREQ(tail, "sec.");
    EXPECT_EQ(time_line.find('.') + 3, time_line.find(" sec."));  // two decimals
    EXPECT_NEAR(seconds, 20.6, 0.1);  // counted after the OK pulse
    EXPECT_EQ(rest(s(), 24, 20), " SERIAL NO : ORB1234567");
    EXPECT_EQ(attr(s(), 24, 20), 0x47);
    // OK also keeps the barcode in szSerial and OldBarcode, so later code can still find it after
    // the screen has changed.
    EXPECT_STREQ(s().szSerial, "ORB1234567");
    EXPECT_STREQ(s().OldBarcode, "ORB1234567");

    // Without a serial-number descriptor the ID serial number is shown; buyer 0 shows nothing.
    s().data[54 + 3 * 18 + 3] = 0xFE;
    // The four characters come from tmp_data and not from data, and they are shown from byte 15
    // down to byte 12: D C B A in memory reads ABCD on the screen.
    s().tmp_data[12] = 'D';
    s().tmp_data[13] = 'C';
    s().tmp_data[14] = 'B';
    s().tmp_data[15] = 'A';
    s().work_method = 0;
    OK(s());
    EXPECT_EQ(rest(s(), 18, 5), "   ... !!! EDID data Verify ... Good...!!!");
    EXPECT_EQ(rest(s(), 24, 20), " SERIAL NO : ABCD");
    s().WhatModel = 0;
    OK(s());
    EXPECT_EQ(rest(s(), 1, 20), "");
}

TEST_F(Screens, GoodEndAfterWriteKey) {
    Display_data(s(), 0);
    // Key 27 takes another path than the 26 above: it has its own message in row 11, and the call
    // lasts 400 ms where the other took 1600 ms.
    s().key = 27;
    uint64_t t0 = now_ms();
    OK(s());
    EXPECT_EQ(now_ms() - t0, 400u);  // no OK pulse: the read-back that follows gives it
    EXPECT_EQ(rest(s(), 21, 11), "Write EDID to EEPROM...  Good...!!!");
}

}  // namespace
