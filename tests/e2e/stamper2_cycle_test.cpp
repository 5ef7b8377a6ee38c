// Whole cycles of the EDID 2.0 build on the bench: its own start-up, loop, label prompt with
// the mouse, write step, read and verification, serial-number prompt and result.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/mcu.h"
#include "support/bench_station.h"
#include "viewer/decoding2.h"

using testing_support::BenchStation;

namespace {

using Lines = std::vector<std::string>;

// The left list is taken by value, so a temporary such as the result of load2() can be extended
// and returned without touching the caller's lists.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// F5 for one file and a date; 2004/06/01 is week 23 of 2004, the date the example files carry.
Lines load2(const std::string& file, const char* date = "20040601") {
    // The steps answer the load dialogue in order: file name, confirmation, date, confirmation.
    // Steps a test adds with operator+ therefore start once the file is loaded.
    return {"key F5", "wait 10", "type " + file, "enter", "type y", "wait 10", "type " + std::string(date), "type y",
            "wait 100"};
}

// The 256 bytes of an example data file.
std::array<uint8_t, 256> example_bytes(const std::string& name) {
    std::ifstream f(std::string(STATION_SOURCE_DIR) + "/examples/" + name);
    // The file is read as one unbroken run of hex digits: byte k is taken from characters 2k and
    // 2k+1, so a separator or line break inside the first 512 characters would shift or spoil the
    // bytes after it.
    std::string hex((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::array<uint8_t, 256> b{};
    // A missing or short file leaves an empty substring, on which std::stoi throws, so the test
    // fails here instead of going on with zeros.
    for (int k = 0; k < 256; ++k) b[k] = static_cast<uint8_t>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
    return b;
}

// A monitor that already carries the block with its own serial string (and a valid checksum).
std::string monitor_file(const std::string& example, const std::string& serial) {
    std::array<uint8_t, 256> b = example_bytes(example);
    // The serial field is bytes 40 to 55: text, then one 0x0A, then spaces. "QC0001" fills 40 to
    // 45, puts 0x0A at 46 and spaces at 47 to 55. A serial of 16 or more characters is cut to the
    // field and gets no 0x0A.
    for (int k = 0; k < 16; ++k) b[40 + k] = k < int(serial.size()) ? serial[k] : k == int(serial.size()) ? 0x0A : 0x20;
    int sum = 0;
    for (int k = 0; k < 255; ++k) sum += b[k];
    // Byte 255 brings the sum of all 256 bytes to a multiple of 256. With a sum of 1000 the
    // remainder is 232 and the byte 24; with a remainder of 0 the outer modulo turns 256 into 0.
    b[255] = static_cast<uint8_t>((256 - sum % 256) % 256);
    // The serial is part of the file name, so tests using different serials do not overwrite each
    // other's monitor.
    const std::string path = std::string(STATION_BINARY_DIR) + "/monitor2_" + serial + ".hex";
    std::FILE* f = std::fopen(path.c_str(), "w");
    // Two digits for each byte, leading zero included, keep the fixed layout that example_bytes()
    // relies on.
    for (uint8_t v : b) std::fprintf(f, "%02X", v);
    std::fclose(f);
    return path;
}

size_t ok_pulses(BenchStation& b) {
    size_t n = 0;
    for (const auto& p : b.pulses()) {
        // A pulse on another line fails the test but does not stop the count, so the caller's
        // check on the number of OK pulses still reports.
        EXPECT_EQ(p.line, bench::BenchJig::Pulse::OK) << "this build gives no NG pulse";
        if (p.line == bench::BenchJig::Pulse::OK) ++n;
    }
    return n;
}

TEST(Stamper2Cycle, WriteModeRightButtonWritesAndVerifiesTheBlockThenAsksForTheNextLabel) {
    // The date differs from the one in the example file, so a load that left the old date in place
    // would be noticed.
    BenchStation b(load2("edid2_basic.hex", "20050310") + Lines{"key F3", "wait 50", "click 300 100 right", "wait 6000"},
                   "", station::kStamper2Build);
    // The script ends at a prompt without F10, and the run then gives -1; a program that ends
    // itself through F10 gives 1, as the last test shows.
    EXPECT_EQ(b.run_program({"W"}), -1);
    station::Station& s = *b.s;
    // Loading changed bytes 5 to 7 only (week 10 of 2005); the refresh keeps byte 255 valid.
    const std::array<uint8_t, 256> file = example_bytes("edid2_basic.hex");
    // Byte 255 is left out because it has to follow the changed date bytes; the sum below covers
    // it.
    for (int k = 0; k < 255; ++k) {
        if (k >= 5 && k <= 7) continue;
        ASSERT_EQ(s.data[k], file[k]) << "byte " << k << " changed by the load";
    }
    EXPECT_EQ(s.data[5], 10);
    // The year is stored low byte first: 2005 is 0x07D5, so byte 6 holds 0xD5 and byte 7 holds
    // 0x07.
    EXPECT_EQ(s.data[6] | s.data[7] << 8, 2005);
    int sum = 0;
    for (int k = 0; k < 256; ++k) sum += s.data[k];
    EXPECT_EQ(sum % 256, 0);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(b.eeprom()[k], s.data[k]) << "EEPROM byte " << k;
    EXPECT_EQ(ok_pulses(b), 1u);
    EXPECT_EQ(s.key, 33);  // the label prompt for the next monitor
    EXPECT_NE(b.screen().find("Press Right-Button or Scan-Barcode to START"), std::string::npos) << b.screen();
}

TEST(Stamper2Cycle, FailedWriteShowsItsErrorAndWaitsForEscWithoutAnyPulse) {
    // Enter and x are sent on purpose while the error stands: the ESC line is expected again after
    // them, which proves that neither key leaves the screen.
    BenchStation b(load2("edid2_basic.hex") + Lines{"key F3", "wait 50", "click 300 100 right", "wait 20000",
                                                    "expect       Write error to EEPROM", "expect  ERROR! CHECK PLEASE!",
                                                    "expect  ESC key to continue.", "enter", "type x", "wait 100",
                                                    "expect  ESC key to continue.", "key Esc", "wait 100"},
                   "fault=wp", station::kStamper2Build);
    EXPECT_EQ(b.run_program({"W"}), -1);
    EXPECT_TRUE(b.pulses().empty());
    EXPECT_EQ(b.s->nFirstCheck, 0);
    EXPECT_EQ(b.s->key, 33);
    EXPECT_NE(b.screen().find("DATA FILE : edid2_basic.hex"), std::string::npos) << b.screen();
}

TEST(Stamper2Cycle, QcModeVerifiesAtTheRightButtonAndChainsThroughTheSerialNumberPrompt) {
    // The monitor is made from the same example, and load2()'s default date is the one that
    // example carries, so bytes 5 to 7 agree and the serial string and checksum are what differ.
    // The file must exist before the bench is built with its path.
    const std::string monitor = monitor_file("edid2_basic.hex", "QC0001");
    // Two right clicks give two verifications, the second from the serial-number prompt. The OK
    // count is checked before the left click, which leaves the chain for the label prompt.
    BenchStation b(load2("edid2_basic.hex") +
                       Lines{"key F3", "wait 50", "click 300 100 right", "wait 6000",
                             "expect-row 21 CHECK SERIAL NO: QC0001",
                             "expect-row 24 Press LEFT  BUTTON : Return Standard display",
                             "expect-row 25       RIGHT BUTTON : Continue to verify EEPROM",
                             // the next monitor at once, without the label prompt
                             "click 300 100 right", "wait 6000", "expect CHECK SERIAL NO:", "jig expect ok 2",
                             "click 300 100 left", "wait 200"},
                   "eeprom=" + monitor, station::kStamper2Build);
    EXPECT_EQ(b.run_program({"Q"}), -1);
    EXPECT_EQ(ok_pulses(b), 2u);
    EXPECT_EQ(b.s->key, 33);
    EXPECT_NE(b.screen().find("DATA FILE : edid2_basic.hex"), std::string::npos) << "station screen again";
    EXPECT_NE(b.screen().find("Press Right-Button"), std::string::npos) << b.screen();
    // The expected block took the monitor's own serial string, with a matching checksum.
    EXPECT_EQ(b.s->data[40], 'Q');
    // The serial has six characters, so its end mark stands at 40 + 6 = 46.
    EXPECT_EQ(b.s->data[46], 0x0A);
    EXPECT_EQ(b.s->data[255], b.eeprom()[255]);
}

TEST(Stamper2Cycle, QcModeFailureShowsTheDifferencesWaitsForAKeyAndReturnsToTheLabelPrompt) {
    // One Enter is enough to leave this error, unlike the failed write in W mode, which holds out
    // for Esc.
    BenchStation b(load2("edid2_basic.hex") + Lines{"key F3", "wait 50", "click 300 100 right", "wait 6000",
                                                    "expect DATA ERROR!!!", "expect     Read EEPROM error.......",
                                                    "enter", "wait 200"},
                   "", station::kStamper2Build);  // a blank monitor
    EXPECT_EQ(b.run_program({"Q"}), -1);
    EXPECT_TRUE(b.pulses().empty());
    EXPECT_EQ(b.s->key, 33);
    EXPECT_EQ(b.s->nFirstCheck, 0);
    // The expected block is back as loaded.
    EXPECT_EQ(b.s->data[40], 'N');
}

TEST(Stamper2Cycle, ScannedLabelInQcModeIsCheckedButStartsNothing) {
    // The label is typed where the other Q runs click the mouse. No pulse, and key still at 33,
    // show that the prompt is kept.
    BenchStation b(load2("edid2_basic.hex") + Lines{"key F3", "wait 50", "type ANYLABEL", "enter", "wait 500"},
                   "", station::kStamper2Build);
    EXPECT_EQ(b.run_program({"Q"}), -1);
    EXPECT_TRUE(b.pulses().empty());
    EXPECT_EQ(b.s->key, 33);
}

// Stands between the station and the bench's port: at the first port access after the MCU
// has stored a frame, notes what the screen showed and whether the EEPROM held the block.
struct EepromGoodWatch : platform::ParallelPort {
    BenchStation& b;
    platform::ParallelPort& real;
    bool mcu_begun = false, eeprom_good_shown = false, eeprom_complete = false;
    // The real port is bound in the initialiser list, before the body puts this object in its
    // place. The other way round, each call would forward to itself without end. The watch must be
    // created before run_program() to see the port traffic.
    explicit EepromGoodWatch(BenchStation& bs) : b(bs), real(*bs.m.lpt) { bs.m.lpt = this; }
    void look() {
        // The first look after a stored frame is the one that counts: mcu_begun blocks later ones,
        // which would see a newer screen and could hide a wrong order of steps.
        if (mcu_begun || b.bench->mcu().frames_stored() == 0) return;
        mcu_begun = true;
        eeprom_good_shown = b.m.screen.row_utf8(9).find("Writed EDID to EEPROM...  Good(1) !!!") != std::string::npos;
        eeprom_complete = true;
        // One differing byte turns the flag false and the && keeps it so for the rest of the loop.
        for (int k = 0; k < 256; ++k) eeprom_complete = eeprom_complete && b.eeprom()[k] == b.s->data[k];
    }
    // The write goes through first, so a frame completed by this very byte is already counted when
    // look() runs.
    void write_data(uint8_t v) override { real.write_data(v); look(); }
    uint8_t read_status() override { return real.read_status(); }
    void write_control(uint8_t v) override { real.write_control(v); }
    uint8_t bios_init() override { return real.bios_init(); }
};

TEST(Stamper2Cycle, ModelKeptInEepromAndMcuWritesTheEepromThenTheMcuAndReadsTheMcuBackBeforeTheOk) {
    BenchStation b(load2("edid2_both.hex", "20050322") + Lines{"key F3", "wait 50", "click 300 100 right", "wait 20000"},
                   "", station::kStamper2Build);
    EepromGoodWatch watch(b);
    EXPECT_EQ(b.run_program({"W"}), -1);
    EXPECT_TRUE(watch.mcu_begun);
    EXPECT_TRUE(watch.eeprom_good_shown) << "the EEPROM's good line comes before the MCU is written";
    EXPECT_TRUE(watch.eeprom_complete);
    // The 256 bytes travel in 32 frames, which is 8 bytes a frame.
    EXPECT_EQ(b.bench->mcu().frames_stored(), 32u);
    const std::vector<uint8_t> copy = b.bench->mcu().edid_copy();
    ASSERT_EQ(copy.size(), 256u);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(copy[k], b.s->data[k]) << "MCU byte " << k;
    EXPECT_GE(b.bench->mcu().request_offsets().size(), 1u) << "the copy was read back";
    EXPECT_EQ(ok_pulses(b), 1u);
    EXPECT_EQ(b.s->key, 33);
}

TEST(Stamper2Cycle, FailedMcuWriteShowsItsNegativeNumberAfterErrorNoAndGivesNoOk) {
    BenchStation b(load2("edid2_both.hex", "20050322") +
                       Lines{"key F3", "wait 50", "click 300 100 right", "wait 20000",
                             "expect       Write error to MCU", "expect  Error No = -8", "expect  ERROR! CHECK PLEASE!",
                             "key Esc", "wait 100"},
                   "mcufault=noreply", station::kStamper2Build);
    EepromGoodWatch watch(b);
    EXPECT_EQ(b.run_program({"W"}), -1);
    // This flag can be set only after a stored frame, so it also shows that the MCU took data
    // although its reply was missing.
    EXPECT_TRUE(watch.eeprom_good_shown);
    EXPECT_TRUE(b.pulses().empty()) << "no OK for a monitor whose MCU copy was not written";
    EXPECT_EQ(b.s->key, 33);
}

TEST(Stamper2Cycle, AnMcuCopyThatReadsBackWrongGetsNoOk) {
    // The copy is changed after the transfer: the frames were confirmed, the read-back differs.
    BenchStation b(load2("edid2_both.hex", "20050322") +
                       Lines{"key F3", "wait 50", "click 300 100 right", "wait 20000",
                             "expect The Result checked MCU EDID..!!!", "enter", "wait 100"},
                   "", station::kStamper2Build);
    // The station's idle calls serve as the hook for the damage, since they come while
    // run_program() is busy and the test itself has no control.
    struct Spoil : platform::FrontEnd {
        BenchStation& b;
        bool done = false;
        explicit Spoil(BenchStation& bs) : b(bs) {}
        void idle(const platform::TextScreen&) override {
            // Waiting for frame 32 keeps a later frame from overwriting the damaged byte. The done
            // flag matters because a second XOR with 0x01 would restore it.
            if (!done && b.bench->mcu().frames_stored() == 32) {
                b.bench->mcu().memory()[0x30] ^= 0x01;
                done = true;
            }
        }
        void console_write(std::string_view) override {}
    } spoil(b);
    b.m.front = &spoil;
    EXPECT_EQ(b.run_program({"W"}), -1);
    // Without this check the test could pass for another reason, with the copy left undamaged.
    EXPECT_TRUE(spoil.done);
    EXPECT_TRUE(b.pulses().empty());
    EXPECT_EQ(b.s->key, 33);
}

// A data file of a buyer's model (ZEL): the example's block with another ID and product code.
std::string zel_data_file() {
    std::array<uint8_t, 256> b = example_bytes("edid2_basic.hex");
    // Byte 255 keeps the example's value here; the test that uses this file makes the checksum
    // again for the monitor's block after the same four changes.
    b[1] = 0x47, b[2] = 0x4C, b[3] = 0x53, b[4] = 0x20;
    // The file lands beside the examples folder, which is why the script types its name as
    // ../build_zel2.hex.
    const std::string path = std::string(STATION_SOURCE_DIR) + "/examples/../build_zel2.hex";
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (uint8_t v : b) std::fprintf(f, "%02X", v);
    std::fclose(f);
    return path;
}

TEST(Stamper2Cycle, VideoCardModeVerifiesABasicMonitorAndReturnsToTheLabelPrompt) {
    const std::string monitor = monitor_file("edid2_basic.hex", "VC0001");
    BenchStation b(load2("edid2_basic.hex") + Lines{"key F3", "wait 50", "click 300 100 right", "wait 8000"},
                   "eeprom=" + monitor, station::kStamper2Build);
    EXPECT_EQ(b.run_program({"V"}), -1);
    EXPECT_EQ(ok_pulses(b), 1u);
    EXPECT_EQ(b.s->key, 33);
    EXPECT_EQ(b.s->data[40], 'V') << "the monitor's own serial string is expected";
    EXPECT_NE(b.screen().find("Press Right-Button"), std::string::npos) << b.screen();
    // Verifying must leave the monitor as it was, so no EEPROM page may have been written.
    EXPECT_EQ(b.bench->eeprom(0).pages_written(), 0u);
}

TEST(Stamper2Cycle, VideoCardModeChainsThroughTheSerialNumberPromptForABuyer) {
    const std::string monitor = monitor_file("edid2_basic.hex", "55-12345");
    const std::string file = zel_data_file();
    BenchStation b(Lines{"key F5", "wait 10", "type ../build_zel2.hex", "enter", "type y", "wait 10",
                         "type 20040601", "type y", "wait 100", "expect ZEL", "key F3", "wait 50",
                         "click 300 100 right", "wait 6000", "expect-row 21 CHECK SERIAL NO: 55-12345",
                         "click 300 100 right", "wait 6000", "expect CHECK SERIAL NO:", "jig expect ok 2",
                         "click 300 100 left", "wait 200"},
                   "eeprom=" + monitor, station::kStamper2Build);
    // The monitor carries the buyer's ID too.
    std::array<uint8_t, 256>& m = b.eeprom();
    // This is a reference into the bench's EEPROM, so the monitor is patched in place. It has to
    // happen after the bench has loaded the eeprom= file and before the run, or the monitor's ID
    // would differ from the loaded file's.
    m[1] = 0x47, m[2] = 0x4C, m[3] = 0x53, m[4] = 0x20;
    int sum = 0;
    for (int k = 0; k < 255; ++k) sum += m[k];
    m[255] = static_cast<uint8_t>((256 - sum % 256) % 256);
    EXPECT_EQ(b.run_program({"V"}), -1);
    // The station opens the data file during the run, so it can be removed only now.
    std::remove(file.c_str());
    EXPECT_EQ(b.s->WhatModel, 6);
    EXPECT_EQ(ok_pulses(b), 2u);
    EXPECT_EQ(b.s->key, 33);
}

TEST(Stamper2Cycle, VideoCardModeFailureWaitsForAKeyAndRestoresTheExpectedBlock) {
    BenchStation b(load2("edid2_basic.hex") + Lines{"key F3", "wait 50", "click 300 100 right", "wait 6000",
                                                    "expect DATA ERROR!!!", "expect-row 24     Read EEPROM error.......",
                                                    "enter", "wait 200"},
                   "", station::kStamper2Build);
    EXPECT_EQ(b.run_program({"V"}), -1);
    EXPECT_TRUE(b.pulses().empty());
    EXPECT_EQ(b.s->key, 33);
    // 'N' is the loaded file's own first serial byte; after a passed check the monitor's byte
    // stands there instead, such as 'V' for VC0001.
    EXPECT_EQ(b.s->data[40], 'N');
}

TEST(Stamper2Cycle, F10EndsWithExitCodeOne) {
    BenchStation b(Lines{"key F10"}, "", station::kStamper2Build);
    EXPECT_EQ(b.run_program({"W"}), 1);
    // The search finds nothing when the screen holds just spaces and line ends.
    EXPECT_EQ(b.screen().find_first_not_of(" \n"), std::string::npos) << "screen cleared";
}

}  // namespace
