// The colour data of colour-data monitors: the coefficients' places, the luminance check and
// its order, the "SPEC OVER" screens, what is carried into the EDID, and the daily CMS file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "bench/jig.h"
#include "colour/color_v2.h"
#include "data/param.h"
#include "colour_station.h"

using colourtest::ColourStation;
using colourtest::put_coef;

namespace {

// These are the values of s.WhatModel the cases need. The tests that load files assert them too:
// cms.hex must give 1 and colour.hex 3, so the numbers have to agree with the station's model
// lookup.
constexpr int ARVELO = 1, NEW_ARVEL = 3;

struct Coefs {
    int red[3], green[3], blue[3];  // c3, c2, c1 in hundredths
};
// Curves well inside the limits at every level.
constexpr Coefs kGood = {{2000, 1000, 200}, {6000, 3000, 500}, {1000, 500, 100}};

// Stores the coefficients where the buyer keeps them (NEW_ARVEL: no c1).
void store(station::Station& s, int buyer, const Coefs& c) {
    // GetColorData and Dco_ColorCoef choose the byte places by buyer, and with flag_CMS at 0
    // Dco_ColorCoef decodes nothing, so both are set along with the coefficients.
    s.WhatModel = buyer;
    s.flag_CMS = 1;
    const int* p[3] = {c.red, c.green, c.blue};
    for (int k = 0; k < 3; ++k) {
        if (buyer == NEW_ARVEL) {
            // Four bytes per primary: red at 114 to 117, green at 118 to 121, blue at 122 to 125.
            // c1 is dropped, so a case's third number has no effect for this buyer.
            put_coef(s.data, 114 + 4 * k, p[k][0]);
            put_coef(s.data, 116 + 4 * k, p[k][1]);
        } else {
            // Six bytes per primary, but not in one run: red fills 78 to 83, green 96 to 101 and
            // blue 102 to 107. Bytes 84 to 95 are left as they were.
            const int at = k == 0 ? 78 : k == 1 ? 96 : 102;
            for (int j = 0; j < 3; ++j) put_coef(s.data, at + 2 * j, p[k][j]);
        }
    }
}

// result is 1 for a pass, -2 for red, -3 for green and -4 for blue. red_y is compared only when
// level is not 0.
struct CheckCase {
    const char* name;
    int buyer;
    Coefs coefs;
    int result;
    int level;         // a level whose red luminance is checked (0: none)
    float red_y;
};

const CheckCase kChecks[] = {
    {"red 10.00 5.00 20.00 passes", ARVELO, {{1000, 500, 2000}, {6000, 3000, 500}, {1000, 500, 100}}, 1, 1, 2.12f},
    {"red 10.00 5.00 20.00 stays under 20 at 0.7", ARVELO, {{1000, 500, 2000}, {6000, 3000, 500}, {1000, 500, 100}}, 1,
     7, 19.94f},
    {"c3 11.00 reaches 20.28 at 0.7", ARVELO, {{1100, 500, 2000}, {6000, 3000, 500}, {1000, 500, 100}}, -2, 7, 20.28f},
    {"a negative c1 brings 0.1 down to 0.06", ARVELO, {{1000, 500, -60}, {6000, 3000, 500}, {1000, 500, 100}}, -2, 1,
     0.06f},
    {"c1 stored as 0xFF9C is -1.00", ARVELO, {{1000, 500, int16_t(0xFF9C)}, {6000, 3000, 500}, {1000, 500, 100}}, -2, 1,
     0.02f},
    {"red failing at 0.7 and green at 0.1 report green", ARVELO,
     {{1100, 500, 2000}, {0, 0, 0}, {1000, 500, 100}}, -3, 0, 0},
    {"green reaching 60", ARVELO, {{2000, 1000, 200}, {13000, 3000, 500}, {1000, 500, 100}}, -3, 0, 0},
    {"blue reaching 10", ARVELO, {{2000, 1000, 200}, {6000, 3000, 500}, {2000, 1000, 100}}, -4, 0, 0},
    {"a curve that falls back", ARVELO, {{-3000, 2000, 0}, {6000, 3000, 500}, {1000, 500, 100}}, -2, 4, 1.34f},
    {"NEW_ARVEL keeps c3 and c2 in the last descriptor", NEW_ARVEL, {{1000, 500, 0}, {6000, 3000, 0}, {1000, 500, 0}}, 1, 7, 5.94f},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
class ChkCmsData : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ChkCmsData, ChecksEachLevelRedThenGreenThenBlue) {
    const CheckCase& c = GetParam();
    ColourStation cs;
    store(*cs.s, c.buyer, c.coefs);
    EXPECT_EQ(station::Chk_CMS_Data(*cs.s), c.result);
    // Level 0 is the constant term alone, so it is the same for every row whatever its
    // coefficients.
    EXPECT_FLOAT_EQ(cs.s->RY[0], 0.06f);
    if (c.level) {
        EXPECT_NEAR(cs.s->RY[c.level], c.red_y, 0.005f) << "level " << c.level;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChkCmsData, ::testing::ValuesIn(kChecks));

TEST(DcoColorCoef, TakesEachBuyersPlacesAndSignedHundredths) {
    ColourStation cs;
    station::Station& s = *cs.s;
    // Each byte holds its own index, so a coefficient read from a wrong place gives a telling
    // number instead of a zero that might pass.
    for (int i = 0; i < 128; ++i) s.data[i] = static_cast<int16_t>(i);
    store(s, ARVELO, {{1, 2, int16_t(0xFF9C)}, {4, 5, 6}, {7, 8, 9}});
    station::Dco_ColorCoef(s);
    EXPECT_EQ(s.red[0], 1);
    EXPECT_EQ(s.red[2], -100);
    EXPECT_EQ(s.green[1], 5);
    EXPECT_EQ(s.blue[2], 9);

    for (int i = 0; i < 128; ++i) s.data[i] = static_cast<int16_t>(i);
    store(s, NEW_ARVEL, {{11, 12, 0}, {13, 14, 0}, {15, 16, 0}});
    // Byte 83 still holds its index 0x53, so a decoder that read c1 here would return 0x1253,
    // which is 4691, and not the 0 expected below.
    s.data[82] = 0x12;  // what would be red's c1 elsewhere
    station::Dco_ColorCoef(s);
    EXPECT_EQ(s.red[0], 11);
    EXPECT_EQ(s.red[1], 12);
    EXPECT_EQ(s.red[2], 0);
    EXPECT_EQ(s.green[1], 14);
    EXPECT_EQ(s.blue[0], 15);

    s.flag_CMS = 0;
    // 77 differs from the 11 still stored in the data, so a decode that ran in spite of flag_CMS
    // would show.
    s.red[0] = 77;
    station::Dco_ColorCoef(s);
    EXPECT_EQ(s.red[0], 77) << "a model without colour data keeps the last values";
}

// --- the whole colour step on the bench ---

TEST(GetColorData, CarriesTheMonitorsColourIntoTheEdidInEveryBuild) {
    for (const station::Build* build : {&station::kStamperBuild, &station::kStamp440Build, &station::kQcStampBuild}) {
        SCOPED_TRACE(build->name);
        ColourStation cs(*build);
        cs.load("cms.hex");
        cs.monitor("cms_mon.hex");
        station::Station& s = *cs.s;
        ASSERT_EQ(s.WhatModel, ARVELO);
        ASSERT_EQ(s.flag_CMS, 1);
        // GetColorData changes s.data in place, so the file's bytes are copied first to tell later
        // which came from the file and which from the monitor.
        int16_t file[256];
        std::copy(std::begin(s.data), std::end(s.data), file);
        const auto& mon = cs.eeprom();

        EXPECT_EQ(station::GetColorData(s), 1);
        for (int i = 0; i < 128; ++i) {
            int want = file[i];
            // The monitor supplies the primaries' chromaticity (25 to 32) and the three
            // coefficient groups. White's bytes 33 and 34 stay the file's, and so does the
            // checksum byte 127, which this step is expected not to recompute.
            if ((i >= 25 && i <= 32) || (i >= 78 && i <= 83) || (i >= 96 && i <= 107)) want = mon[i];
            // Must follow the line above, which has already taken the whole byte from the monitor.
            // The low nibble holds the low bits of white's x and y: monitor 0xA5 and file 0x3C
            // give 0xAC.
            if (i == 26) want = (mon[26] & 0xF0) | (file[26] & 0x0F);  // the file's white-point bits
            // The rest of red's descriptor, behind its six coefficient bytes, is filled with
            // spaces whatever the file or the monitor held there.
            if (i >= 84 && i <= 89) want = 0x20;
            EXPECT_EQ(s.data[i], want) << "byte " << i;
        }
        EXPECT_EQ(s.red[0], 1852);
        EXPECT_EQ(s.blue[2], 107);
        EXPECT_EQ(s.RGBcolor[0], 644);
        EXPECT_EQ(s.RGBcolor[5], 63);
        EXPECT_EQ(cs.row(10).substr(20), "Check Color Coefficient......  !!!");
        EXPECT_TRUE(cs.b->jig().pulses().empty()) << "no NG for a good monitor";
    }
}

TEST(GetColorData, NewArvelTakesTheLastDescriptorsCoefficients) {
    ColourStation cs;
    cs.load("colour.hex");
    cs.monitor("colour_mon.hex");
    station::Station& s = *cs.s;
    ASSERT_EQ(s.WhatModel, NEW_ARVEL);
    int16_t file[256];
    std::copy(std::begin(s.data), std::end(s.data), file);
    EXPECT_EQ(station::GetColorData(s), 1);
    // Starts behind the chromaticity bytes, which the test above covers. Bytes 78 to 107 must stay
    // the file's here, since this buyer's coefficients are in 114 to 125.
    for (int i = 33; i < 128; ++i) {
        const int want = (i >= 114 && i <= 125) ? cs.eeprom()[i] : file[i];
        EXPECT_EQ(s.data[i], want) << "byte " << i;
    }
    EXPECT_EQ(s.green[0], 5807);
    EXPECT_EQ(s.green[2], 0);
}

struct SpecOver {
    const char* name;
    Coefs coefs;
    int result;
    const char* title;
    const char* coefficient;
    const char* brightness;
};

// Every curve rises and passes its limit only at 0.7, so all eight brightness columns are filled.
// Blue, for example, has 8.58 at 0.6 and 6.86 + 4.90 + 0.70 + 0.06 = 12.52 at 0.7, against a limit
// of 10.
const SpecOver kSpecOver[] = {
    {"red", {{1100, 500, 2000}, {6000, 3000, 500}, {1000, 500, 100}}, -2,
     " ......... RED Coeff. SPEC OVER ........!!!!", "Coefficient :  11.00    5.00   20.00",
     "Brightness  :   0.06    2.12    4.35    6.81    9.56   12.69   16.24   20.28"},
    {"green", {{2000, 1000, 200}, {13000, 3000, 500}, {1000, 500, 100}}, -3,
     " ........ GREEN Coeff. SPEC OVER .......!!!!", "Coefficient : 130.00   30.00    5.00",
     "Brightness  :   0.06    0.99    3.30    7.77   15.18   26.31   41.94   62.85"},
    {"blue", {{2000, 1000, 200}, {6000, 3000, 500}, {2000, 1000, 100}}, -4,
     " ........ BLUE Coeff. SPEC OVER ........!!!!", "Coefficient :  20.00   10.00    1.00",
     "Brightness  :   0.06    0.28    0.82    1.80    3.34    5.56    8.58   12.52"},
};

TEST(GetColorData, SpecOverShowsThePrimarysCoefficientsAndBrightness) {
    for (const SpecOver& c : kSpecOver) {
        SCOPED_TRACE(c.name);
        ColourStation cs;
        cs.load("cms.hex");
        cs.monitor("cms_mon.hex");
        // The monitor carries the case's coefficients where the station reads them from.
        store(*cs.s, ARVELO, c.coefs);
        // store() serves here only as an encoder: GetColorData replaces the station's coefficients
        // with the monitor's, so the bytes must be in the EEPROM to count. Bytes 84 to 95 are
        // copied along, but the station does not take those from the monitor.
        for (int i = 78; i <= 107; ++i) cs.eeprom()[i] = static_cast<uint8_t>(cs.s->data[i]);

        EXPECT_EQ(station::GetColorData(*cs.s), c.result);
        EXPECT_NE(cs.screen().find(c.title), std::string::npos) << cs.screen();
        EXPECT_EQ(cs.row(20), " " + std::string(c.coefficient));
        EXPECT_EQ(cs.row(21), c.brightness);
        ASSERT_EQ(cs.b->jig().pulses().size(), 1u);
        EXPECT_EQ(cs.b->jig().pulses()[0].line, bench::BenchJig::Pulse::NG);
    }
}

// --- the CMS file ---

TEST(CmsFile, OneLinePerMonitorInTheFileOfTheDay) {
    ColourStation cs;
    cs.load("cms.hex");
    cs.monitor("cms_mon.hex");
    // barbuff becomes the first field of the record. Changing it between two runs shows that the
    // second line is appended and the first one kept.
    std::strcpy(cs.s->barbuff, "403A12345678");
    ASSERT_EQ(station::GetColorData(*cs.s), 1);
    std::strcpy(cs.s->barbuff, "403A12345679");
    ASSERT_EQ(station::GetColorData(*cs.s), 1);
    EXPECT_EQ(cs.file_text("CMS_0307.dat"),
              "403A12345678, 18.52, 11.37,  2.41, 57.80, 28.64,  4.75,  9.12,  5.58,  1.07, 644,334,293,604,146,63,  OK\n"
              "403A12345679, 18.52, 11.37,  2.41, 57.80, 28.64,  4.75,  9.12,  5.58,  1.07, 644,334,293,604,146,63,  OK\n");
}

TEST(CmsFile, NewArvelsThirdValuesAreZeroAndAFailureIsRecordedNg) {
    ColourStation cs;
    cs.load("colour.hex");
    cs.monitor("colour_mon.hex");
    std::strcpy(cs.s->barbuff, "A403BC123456");
    ASSERT_EQ(station::GetColorData(*cs.s), 1);
    cs.eeprom()[114] = 0x30;  // red c3 0x308B, 124.27: out of limits
    // The failing monitor is recorded as well, with the coefficients that failed. 124.27 fills the
    // whole six-character field, so no space follows the comma before it.
    ASSERT_EQ(station::GetColorData(*cs.s), -2);
    EXPECT_EQ(cs.file_text("CMS_0307.dat"),
              "A403BC123456, 19.31, 12.62,  0.00, 58.07, 33.90,  0.00,  9.45,  6.18,  0.00, 644,334,293,604,146,63,  OK\n"
              "A403BC123456,124.27, 12.62,  0.00, 58.07, 33.90,  0.00,  9.45,  6.18,  0.00, 644,334,293,604,146,63,  NG\n");
}

TEST(CmsFile, NamedByMonthAndDay) {
    struct Day {
        int month, day;
        const char* name;
    } days[] = {{1, 1, "CMS_0101.dat"}, {3, 7, "CMS_0307.dat"}, {12, 31, "CMS_1231.dat"}};
    for (const Day& d : days) {
        ColourStation cs;
        // The other file tests start in 2004 and this one in 2005, yet 7 March gives the same
        // name: the year is not part of it.
        cs.clock.set_start(colourtest::noon_utc(2005, d.month, d.day));
        EXPECT_EQ(station::Save_File_Colordata(*cs.s, 1), 1);
        EXPECT_TRUE(std::filesystem::exists(cs.dir / d.name)) << d.name;
        // The scratch folder starts empty, so a count of one also shows that no second file was
        // left beside the record.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cs.dir), {}), 1);
    }
}

TEST(CmsFile, OnlyWriteModeRecords) {
    for (int mode : {0, 2, 3}) {
        ColourStation cs;
        // The constructor sets mode 1, the one that records. The check itself must still run and
        // return 1 in the other modes.
        cs.s->work_method = mode;
        cs.load("cms.hex");
        cs.monitor("cms_mon.hex");
        EXPECT_EQ(station::GetColorData(*cs.s), 1);
        EXPECT_FALSE(std::filesystem::exists(cs.dir / "CMS_0307.dat")) << "mode " << mode;
    }
}

TEST(CmsFile, AFileThatCannotBeOpenedLeavesTheResult) {
    // 4000 fails by a small margin: 13.72 + 5.57 + 1.69 + 0.06 is about 21.04 at 0.7, over red's
    // 20. 1852 is the value the monitor file already has.
    for (int red_c3 : {1852, 4000}) {  // a good and a failing monitor
        ColourStation cs;
        cs.load("cms.hex");
        cs.monitor("cms_mon.hex");
        // put_coef writes int16_t elements and the EEPROM holds uint8_t, so the station's data is
        // used to encode the value before its two bytes are copied over.
        put_coef(cs.s->data, 78, red_c3);
        cs.eeprom()[78] = static_cast<uint8_t>(cs.s->data[78]);
        cs.eeprom()[79] = static_cast<uint8_t>(cs.s->data[79]);
        // A directory with the file's name makes opening it for writing fail even for root, whom
        // permission bits would not stop.
        std::filesystem::create_directory(cs.dir / "CMS_0307.dat");
        EXPECT_EQ(station::Save_File_Colordata(*cs.s, 1), 0);
        EXPECT_EQ(station::GetColorData(*cs.s), red_c3 == 1852 ? 1 : -2);
    }
}

TEST(CmsFile, ALineIsWrittenWholeOrNotAtAll) {
    ColourStation cs;
    cs.load("cms.hex");
    cs.monitor("cms_mon.hex");
    std::strcpy(cs.s->barbuff, "403A12345678");
    ASSERT_EQ(station::GetColorData(*cs.s), 1);
    const std::string one = cs.file_text("CMS_0307.dat");
    ASSERT_FALSE(one.empty());

    // The file may grow by a few bytes only, as on a disk that fills up in mid-line.
    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
    // EFBIG, which the station can then handle.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The limit is on the file's total size, not its growth, so the existing line is counted in.
    // Only the soft limit is lowered, which lets an unprivileged process raise it again.
    small.rlim_cur = one.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int r = station::Save_File_Colordata(*cs.s, 1);
    // The limit holds for the whole process, so it is lifted before the expectations, whose output
    // may itself go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(r, 0);
    EXPECT_EQ(cs.file_text("CMS_0307.dat"), one) << "no half line";
}

}  // namespace

// --- a record that cannot be written ---

// A small tmpfs as the station's current directory, full or read-only (root in CI can mount
// one; elsewhere the cases that need it are skipped).
class ScratchMount {
public:
    // On failure the reason goes to why and the current directory is unchanged, so the caller must
    // ask mounted() before relying on the mount.
    ScratchMount(const std::filesystem::path& at, bool read_only, std::string& why) : at_(at) {
        std::filesystem::create_directory(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", read_only ? MS_RDONLY : 0, "size=64k") != 0) {
            why = std::string("cannot mount a tmpfs here (root can): ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        std::filesystem::current_path(at);
    }
    ~ScratchMount() {
        if (!mounted_) return;
        // Leaves the mount before detaching it and returns to the folder that ColourStation made
        // current, so that later records land there.
        std::filesystem::current_path(at_.parent_path());
        ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Fills the file system up to the last byte.
    void fill() const {
        // The relative name works because the constructor has made the mount the current
        // directory.
        const int fd = ::open("filler", O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        // Takes up what is left once no further block can be written. A new file can still be
        // created afterwards, but not one byte of it stored.
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

TEST(CmsFile, ARecordThatCannotBeWrittenIsToldOnTheScreenAndAtTheEnd) {
    enum Way { FullDisk, ReadOnlyFolder, DevFull, SizeLimit };
    struct Case {
        const char* name;
        Way way;
        const char* reason;
    } const cases[] = {
        {"a full disk", FullDisk, "No space left on device"},
        {"a read-only folder", ReadOnlyFolder, "Read-only file system"},
        {"a file on /dev/full", DevFull, "No space left on device"},
        {"the file size limit", SizeLimit, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColourStation cs;
        cs.load("cms.hex");
        cs.monitor("cms_mon.hex");
        std::strcpy(cs.s->barbuff, "403A12345678");
        std::string why;
        // Declared after cs and therefore destroyed before it, also on continue or a failed
        // ASSERT: the mount is gone before ColourStation deletes the folder that contains it.
        std::unique_ptr<ScratchMount> mount;
        if (c.way == FullDisk || c.way == ReadOnlyFolder) {
            mount = std::make_unique<ScratchMount>(cs.dir / "mnt", c.way == ReadOnlyFolder, why);
            if (!mount->mounted()) {
                std::cout << "[  SKIPPED ] " << c.name << ": " << why << "\n";
                // GTEST_SKIP would leave the whole test. This passes over one case, and those that
                // need no mount still run.
                continue;
            }
            if (c.way == FullDisk) mount->fill();
        }
        // Opening /dev/full succeeds and each write to it fails with ENOSPC, so this reaches the
        // write error without a mount.
        if (c.way == DevFull) std::filesystem::create_symlink("/dev/full", cs.dir / "CMS_0307.dat");
        struct rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.way == SizeLimit) {
            // The temporary stream is closed at the end of this statement, before the limit is
            // set. The file is then exactly at the limit, and not one byte of a record fits.
            std::ofstream(cs.dir / "CMS_0307.dat") << std::string(100, 'x');
            struct rlimit small = old;
            small.rlim_cur = 100;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        // GetColorData records the monitor itself in write mode; a second record the same way.
        const int r = station::GetColorData(*cs.s);
        const int saved = station::Save_File_Colordata(*cs.s, 1);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);

        // The check's result stands; the record is said lost where the operator looks, again
        // on the cycle's result picture, and once per record for standard error at the end.
        EXPECT_EQ(r, 1);
        EXPECT_EQ(saved, 0);
        const std::string notice =
            " CMS record of 403A12345678 not written: CMS_0307.dat: " + std::string(c.reason);
        // rfind from position 0 compares only the start of the row, so text after the reason does
        // not matter.
        EXPECT_EQ(cs.row(24).rfind(notice, 0), 0u) << cs.screen();
        station::OK_MSG(*cs.s, "  EDID data Write and Verify ... Good...!!!    ");
        EXPECT_EQ(cs.row(24).rfind(notice, 0), 0u) << cs.screen();
        const std::string told = "CMS_0307.dat: the CMS record of 403A12345678 was not written: " + std::string(c.reason);
        EXPECT_EQ(cs.m.write_failures, std::vector<std::string>({told, told}));
        // A file made for the record and left empty is taken away again.
        if (c.way == FullDisk) {
            // The relative path still points into the mount here, so this must come before
            // mount.reset().
            EXPECT_FALSE(std::filesystem::exists("CMS_0307.dat"));
        }
        if (c.way == SizeLimit) {
            EXPECT_EQ(cs.file_text("CMS_0307.dat"), std::string(100, 'x'));
        }

        // The next record that is written clears the notice.
        mount.reset();
        // Removes the link to /dev/full or the file at its limit, either of which would stand in
        // the way of a fresh record. In the mount cases there is nothing to remove, and that is no
        // error.
        std::filesystem::remove(cs.dir / "CMS_0307.dat");
        EXPECT_EQ(station::Save_File_Colordata(*cs.s, 1), 1);
        station::OK_MSG(*cs.s, "  EDID data Write and Verify ... Good...!!!    ");
        EXPECT_EQ(cs.row(24), "") << cs.screen();
    }
}
