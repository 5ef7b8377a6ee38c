// The data-file reader: how many bytes a file gives, the option byte, what is left untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/loaddata.h"
#include "data/loaddata2.h"
#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using datatest::digits;
using datatest::pattern;

struct ReadCase {
    const char* what;
    std::string text;
    int bytes;       // 128 or 256
    int last_pair;   // bytes 0 .. last_pair - 1 follow the pattern, later ones within the block are 0
    int option;      // iVeltrinus_Option after a 128-byte file (-1: unchanged)
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class RFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RFile, BlockSizeContentsAndOptionByte) {
    const ReadCase& c = GetParam();
    datatest::ScratchDir dir;
    dir.write("edid.hex", c.text);
    datatest::Harness h;
    station::Station& s = *h.s;
    for (int i = 0; i < 256; ++i) s.data[i] = s.data2[i] = 0x55;
    s.iVeltrinus_Option = 0x77;

    ASSERT_EQ(station::R_file(s, "edid.hex", 0), 1);
    EXPECT_EQ(s.max_byte1, c.bytes);
    for (int k = 0; k < c.bytes; ++k) ASSERT_EQ(s.data[k], k < c.last_pair ? pattern(k) : 0) << "byte " << k;
    for (int k = c.bytes; k < 256; ++k) ASSERT_EQ(s.data[k], 0x55) << "byte " << k << " is past the block";
    for (int k = 0; k < 256; ++k) ASSERT_EQ(s.data2[k], 0x55) << "the other buffer changed";
    EXPECT_EQ(s.iVeltrinus_Option, c.option < 0 ? 0x77 : c.option);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RFile,
    ::testing::Values(ReadCase{"256 digits", digits(256), 128, 128, 0},
                      ReadCase{"256 digits and a line end", digits(256) + "\n", 128, 128, 0},
                      ReadCase{"256 digits and CR LF", digits(256) + "\r\n", 128, 128, 0},
                      ReadCase{"258 digits", digits(258), 128, 128, pattern(128)},
                      ReadCase{"254 digits: the missing checksum reads as 0", digits(254), 128, 127, 0},
                      ReadCase{"254 digits and a line end", digits(254) + "\n", 128, 127, 0},
                      ReadCase{"512 digits", digits(512), 256, 256, -1},
                      ReadCase{"510 digits and a line end", digits(510) + "\n", 256, 255, -1},
                      ReadCase{"600 digits: the surplus is ignored", digits(600), 256, 256, -1},
                      ReadCase{"Ctrl-Z ends the file", digits(256) + "\x1A" + "FF" + digits(300), 128, 128, 0},
                      ReadCase{"carriage returns inside do not count",
                               digits(256).insert(100, "\r\r").insert(200, "\r"), 128, 128, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& i) {
        std::string n;
        for (const char* p = i.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

// Reads text as the file name through R_file, which must refuse it, leave the buffer, its size
// and the option byte as they were, and show one message on row 23, taken away again: the row
// as it showed the message.
std::string refused_row(const char* name, const std::string& text) {
    datatest::ScratchDir dir;
    dir.write(name, text);
    datatest::Harness h;
    datatest::RowRecorder row23(23);
    h.m.front = &row23;
    station::Station& s = *h.s;
    for (int i = 0; i < 256; ++i) s.data[i] = 0x55;
    s.max_byte1 = 256;
    s.iVeltrinus_Option = 0x77;
    EXPECT_EQ(station::R_file(s, name, 0), -1);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(s.data[k], 0x55) << "byte " << k;
    EXPECT_EQ(s.max_byte1, 256);
    EXPECT_EQ(s.iVeltrinus_Option, 0x77);
    EXPECT_EQ(h.row(23), "") << "the message is taken away again";
    EXPECT_EQ(row23.shown.size(), 1u);
    return row23.shown.empty() ? std::string() : row23.shown[0];
}

TEST(RFileShort, AFileCutShortIsRefusedWithItsCountAndNothingIsRead) {
    // Only the checksum pair may be missing; line ends after the digits are not digits.
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "Too short: 0 of 256 digits"},
        {"200 digits", digits(200), "Too short: 200 of 256 digits"},
        {"253 digits and a line end", digits(253) + "\n", "Too short: 253 of 256 digits"},
        {"258 digits and a line end", digits(258) + "\n", "Too short: 258 of 512 digits"},
        {"509 digits and CR LF", digits(509) + "\r\n", "Too short: 509 of 512 digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refused_row("cut.hex", c.text), std::string(50, ' ') + c.message);
    }
}

TEST(RFileValues, LowerCaseDigitsReadAsTheirValues) {
    datatest::ScratchDir dir;
    std::string text = digits(258);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    dir.write("low.hex", text);
    datatest::Harness h;
    ASSERT_EQ(station::R_file(*h.s, "low.hex", 0), 1);
    for (int k = 0; k < 128; ++k) ASSERT_EQ(h.s->data[k], pattern(k)) << "byte " << k;
    EXPECT_EQ(h.s->iVeltrinus_Option, pattern(128));
}

TEST(RFileValues, WhatFollowsTheLastDigitIsReadAsEver) {
    // Characters after the last digit are not inside the digits: they count as they always
    // did (two blanks after 256 digits are the option pair, ' ' - '0' twice: 0xF0).
    datatest::ScratchDir dir;
    dir.write("tail.hex", digits(256) + "  ");
    datatest::Harness h;
    ASSERT_EQ(station::R_file(*h.s, "tail.hex", 0), 1);
    EXPECT_EQ(h.s->max_byte1, 128);
    EXPECT_EQ(h.s->iVeltrinus_Option, 0xF0);
}

TEST(RFileRefused, ACharacterInsideTheDigitsIsNamedWithTheFileAndNothingIsRead) {
    // Positions count the characters as read: carriage returns are not counted.
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } const cases[] = {
        {"the same digits in two lines", digits(128) + "\n" + digits(256).substr(128) + "\n",
         "lines.hex: Not a hex digit at character 129"},
        {"CR LF lines of 32", digits(32) + "\r\n" + digits(256).substr(32) + "\r\n",
         "lines.hex: Not a hex digit at character 33"},
        {"a blank inside", digits(100) + " " + digits(256).substr(100), "lines.hex: Not a hex digit at character 101"},
        {"a letter past F", "1G" + digits(256).substr(2), "lines.hex: Not a hex digit at character 2"},
        {"a line end inside a 512-digit file", digits(300) + "\n" + digits(512).substr(300),
         "lines.hex: Not a hex digit at character 301"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // It ends at the last column when it does not fit from column 51.
        const std::string m = c.message;
        EXPECT_EQ(refused_row("lines.hex", c.text), std::string(80 - m.size(), ' ') + m);
    }
}

// A file that is no EDID would be written into the monitor as it reads: refused at the load,
// with the reason at the message place, and nothing of it read.
TEST(RFileRefused, AFileThatIsNoEdidOrFarTooLongIsNamedAndNothingIsRead) {
    std::string no_header_256 = digits(512);
    no_header_256[1] = '1';
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } const cases[] = {
        {"letters A only", std::string(300, 'A'), "Too short: 300 of 512 digits"},
        {"128 bytes without the header", std::string(256, 'A'), "x.hex: Not an EDID (no header 00 FF FF FF FF FF FF 00)"},
        {"256 bytes, the header's first byte 01", no_header_256, "x.hex: Not an EDID (no header 00 FF FF FF FF FF FF 00)"},
        {"an EDID 2.0 block", "20" + digits(512).substr(2), "x.hex: Not an EDID (no header 00 FF FF FF FF FF FF 00)"},
        {"a good EDID and 70000 digits more", digits(256) + std::string(70000, '0'),
         "x.hex: Too long for a data file (70256 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string m = c.message;
        EXPECT_EQ(refused_row("x.hex", c.text), m.size() <= 30 ? std::string(50, ' ') + m : std::string(80 - m.size(), ' ') + m);
    }
}

// The EDID 2.0 build's reader: a block whose version byte is not 2x is no EDID 2.0 block.
TEST(RFileRefused, TheEdid2ReaderRefusesABlockOfAnotherVersion) {
    struct Case {
        std::string text;
        int result;
        const char* message;
    } const cases[] = {
        {"20" + digits(512).substr(2), 1, ""},
        {"21" + digits(512).substr(2), 1, ""},
        {digits(512), -2, "e2.hex: Not EDID 2.0 (version byte 00h, not 2xh)"},
        {"10" + digits(512).substr(2), -2, "e2.hex: Not EDID 2.0 (version byte 10h, not 2xh)"},
        {std::string(512, 'A'), -2, "e2.hex: Not EDID 2.0 (version byte AAh, not 2xh)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 4));
        datatest::ScratchDir dir;
        dir.write("e2.hex", c.text);
        datatest::Harness h;
        datatest::RowRecorder row23(23);
        h.m.front = &row23;
        for (int i = 0; i < 256; ++i) h.s->data[i] = 0x55;
        EXPECT_EQ(station::R_file_edid2(*h.s, "e2.hex"), c.result);
        if (c.result == 1) continue;
        for (int k = 0; k < 256; ++k) ASSERT_EQ(h.s->data[k], 0x55) << "byte " << k;
        ASSERT_EQ(row23.shown.size(), 1u);
        const std::string m = c.message;
        EXPECT_EQ(row23.shown[0], std::string(80 - m.size(), ' ') + m);
    }
}

TEST(RFileValues, WhitePointBitsComeFromTheAnalogBufferAlsoForTheDigitalFile) {
    datatest::ScratchDir dir;
    dir.write("d.hex", digits(256));
    datatest::Harness h;
    h.s->data[0x1A] = 0x3C;
    ASSERT_EQ(station::R_file(*h.s, "d.hex", 1), 1);
    EXPECT_EQ(h.s->nWhiteLowBit, 0x0C);
    EXPECT_EQ(h.s->max_byte2, 128);
    EXPECT_EQ(h.s->data2[0x1A], pattern(0x1A));
}

// The option byte comes with 128-byte files only; the white-point low bits come with every
// file, a 256-byte one's from its own byte 0x1A (not those of the last 128-byte file).
TEST(RFileValues, A256ByteFileLeavesTheOptionAloneAndGivesItsOwnWhiteBits) {
    datatest::ScratchDir dir;
    dir.write("big.hex", digits(512));
    datatest::Harness h;
    h.s->iVeltrinus_Option = 0xFF;
    h.s->nWhiteLowBit = 3;
    ASSERT_NE(pattern(0x1A) & 0x0F, 3);
    ASSERT_EQ(station::R_file(*h.s, "big.hex", 0), 1);
    EXPECT_EQ(h.s->iVeltrinus_Option, 0xFF);
    EXPECT_EQ(h.s->nWhiteLowBit, pattern(0x1A) & 0x0F);
}

TEST(RFileUnreadable, MissingFileOrDirectoryShowsCanNotFindAndKeepsTheBuffer) {
    datatest::ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "sub.hex");
    for (const char* name : {"none.hex", "sub.hex", ""}) {
        datatest::Harness h;
        h.s->data[0] = 0x12;
        h.s->max_byte1 = 256;
        EXPECT_EQ(station::R_file(*h.s, name, 0), -1) << name;
        EXPECT_EQ(h.s->data[0], 0x12);
        EXPECT_EQ(h.s->max_byte1, 256);
        EXPECT_EQ(h.row(23), "") << "the message is taken away again";
    }
}

TEST(RFileUnreadable, NamedPipeOrDeviceIsRefusedWithoutWaiting) {
    datatest::ScratchDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "pipe.hex").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.hex");
    // Should the reader wait on the pipe, a writer shows up after a while and closes it again
    // (the reader then sees an empty file), so a fault fails the test instead of hanging it.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 400 && !done; ++i) {
            const int fd = open((dir.path() / "pipe.hex").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    for (const char* name : {"pipe.hex", "zero.hex"}) {
        datatest::Harness h;
        h.s->data[0] = 0x12;
        EXPECT_EQ(station::R_file(*h.s, name, 0), -1) << name;
        EXPECT_EQ(h.s->data[0], 0x12) << name;
    }
    done = true;
    writer.join();
}

TEST(RFileUnreadable, FileWithoutReadPermission) {
    if (geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop a read";
    datatest::ScratchDir dir;
    dir.write("locked.hex", digits(256));
    chmod((dir.path() / "locked.hex").c_str(), 0);
    datatest::Harness h;
    EXPECT_EQ(station::R_file(*h.s, "locked.hex", 0), -1);
}

}  // namespace
