// Cross-check of the station's EDID screen against an independent decoder: every EDID of the
// shared corpus is shown as the station shows it, and the fields read back from the screen
// cells are compared with the edid-decode output stored beside the EDID.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <cstring>
#include <sstream>

#include "builds/builds.h"
#include "viewer/decoding.h"
#include "edidview/edidview.h"
#include "screen_probe.h"

namespace fs = std::filesystem;
using station::testing::cells;
using station::testing::rest;

namespace {

fs::path corpus_dir() { return fs::path(SHARED_DIR) / "edid-corpus"; }

struct Timing {
    int w = 0, h = 0;
    bool interlaced = false;
    double hz = 0;
    bool dmt = false;  // edid-decode named a DMT mode (and gives that mode's real refresh)
};

struct Dtd {
    double mhz = 0;
    int w = 0, h = 0, mm_w = 0, mm_h = 0;
    int hfront = 0, hsync = 0, hback = 0, vfront = 0, vsync = 0, vback = 0;
};

struct Range {
    int vmin, vmax, hmin, hmax, clock;
};

// What edid-decode says about the base block, as far as the station screen shows it.
struct Reference {
    std::string mfr;
    int model = -1;
    unsigned long serial = 0;
    int week = -1, year = -1;
    int version = -1, revision = -1;
    std::string gamma;
    int size_w = 0, size_h = 0;
    double chroma[8] = {};
    std::vector<Timing> established, standard;
    std::vector<Dtd> dtds;
    std::vector<Range> ranges;
    std::vector<std::string> names;
};

// "... WxH[i]   R Hz ..." as edid-decode prints a mode; false for other lines.
bool timing_of(const std::string& line, Timing& t) {
    size_t hz = line.find(" Hz");
    if (hz == std::string::npos) return false;
    std::istringstream ss(line.substr(0, hz));
    std::vector<std::string> tok;
    for (std::string w; ss >> w;) tok.push_back(w);
    if (tok.size() < 2) return false;
    char i = 0;
    int n = std::sscanf(tok[tok.size() - 2].c_str(), "%dx%d%c", &t.w, &t.h, &i);
    if (n < 2) return false;
    t.interlaced = n == 3 && i == 'i';
    t.hz = std::stod(tok.back());
    return true;
}

bool starts(const std::string& line, const char* prefix, std::string& after) {
    size_t at = line.find(prefix);
    if (at == std::string::npos) return false;
    after = line.substr(at + std::strlen(prefix));
    return true;
}

Reference parse_reference(const fs::path& p) {
    Reference r;
    std::ifstream f(p);
    std::string line, section, a;
    while (std::getline(f, line)) {
        if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') section = line.substr(2);
        Range g{};
        Timing t;
        if (starts(line, "Manufacturer: ", a)) {
            r.mfr = a.substr(0, 3);
        } else if (starts(line, "    Model: ", a)) {
            r.model = std::stoi(a);
        } else if (starts(line, "    Serial Number: ", a)) {
            r.serial = std::stoul(a);
        } else if (starts(line, "Made in: ", a)) {
            if (std::sscanf(a.c_str(), "week %d of %d", &r.week, &r.year) != 2) {
                r.week = 0;  // a year without a week
                r.year = std::stoi(a);
            }
        } else if (starts(line, "Version & Revision: ", a)) {
            std::sscanf(a.c_str(), "%d.%d", &r.version, &r.revision);
        } else if (starts(line, "Gamma: ", a)) {
            r.gamma = a;
        } else if (starts(line, "Maximum image size: ", a)) {
            std::sscanf(a.c_str(), "%d cm x %d cm", &r.size_w, &r.size_h);
        } else if (section == "Color Characteristics:" && line.find(':') != std::string::npos) {
            const char* names[4] = {"Red", "Green", "Blue", "White"};
            for (int k = 0; k < 4; ++k)
                if (line.find(names[k]) != std::string::npos)
                    std::sscanf(line.substr(line.find(':') + 1).c_str(), "%lf, %lf", &r.chroma[2 * k], &r.chroma[2 * k + 1]);
        } else if (starts(line, "DTD ", a)) {
            Dtd d;
            Timing dt;
            timing_of(line, dt);
            d.w = dt.w;
            d.h = dt.h;
            size_t mhz = line.find(" MHz (");
            size_t num = line.find_last_of(' ', mhz - 1);
            d.mhz = std::stod(line.substr(num + 1, mhz - num - 1));
            std::sscanf(line.c_str() + mhz + 6, "%d mm x %d mm", &d.mm_w, &d.mm_h);
            r.dtds.push_back(d);
        } else if (starts(line, "Hfront", a) && !r.dtds.empty()) {
            std::sscanf(a.c_str(), "%d Hsync %d Hback %d", &r.dtds.back().hfront, &r.dtds.back().hsync, &r.dtds.back().hback);
        } else if (starts(line, "Vfront", a) && !r.dtds.empty()) {
            std::sscanf(a.c_str(), "%d Vsync %d Vback %d", &r.dtds.back().vfront, &r.dtds.back().vsync, &r.dtds.back().vback);
        } else if (starts(line, "Monitor ranges (", a)) {
            std::sscanf(a.substr(a.find("): ") + 3).c_str(), "%d-%d Hz V, %d-%d kHz H, max dotclock %d MHz", &g.vmin,
                        &g.vmax, &g.hmin, &g.hmax, &g.clock);
            r.ranges.push_back(g);
        } else if (starts(line, "Display Product Name: '", a)) {
            r.names.push_back(a.substr(0, a.rfind('\'')));
        } else if (timing_of(line, t)) {
            if (section.rfind("Established Timings", 0) == 0) {
                r.established.push_back(t);
            } else if (section.rfind("Standard Timings", 0) == 0) {
                t.dmt = line.find("DMT") != std::string::npos;
                r.standard.push_back(t);
            }
        }
    }
    return r;
}

// The station's chromaticity in thousandths from edid-decode's four decimals: the 10-bit
// value is recovered (1/1024 steps are wider than the printed precision) and rounded as the
// station rounds it.
int station_thousandths(double four_decimals) {
    return station::D_underpoint(static_cast<int>(std::lround(four_decimals * 1024.0)));
}

struct EstablishedLabel {
    int col, row, w, h;
    bool interlaced;
    int hz;
};
// The 17 labels of the main screen with the marker cell of each.
constexpr EstablishedLabel kEstablished[] = {
    {17, 12, 720, 400, false, 70},  {37, 12, 720, 400, false, 88},  {57, 12, 640, 480, false, 60},
    {77, 12, 640, 480, false, 67},  {17, 13, 640, 480, false, 72},  {37, 13, 640, 480, false, 75},
    {57, 13, 800, 600, false, 56},  {77, 13, 800, 600, false, 60},  {17, 14, 800, 600, false, 72},
    {37, 14, 800, 600, false, 75},  {57, 14, 832, 624, false, 75},  {77, 14, 1024, 768, true, 87},
    {17, 15, 1024, 768, false, 60}, {37, 15, 1024, 768, false, 70}, {57, 15, 1024, 768, false, 75},
    {77, 15, 1280, 1024, false, 75}, {17, 16, 1152, 870, false, 75},
};

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, ScreenAgreesWithIndependentDecoder) {
    if (GetParam().empty()) GTEST_SKIP() << "no EDID corpus at " << corpus_dir();
    const fs::path bin = corpus_dir() / (GetParam() + ".bin");
    const Reference ref = parse_reference(corpus_dir() / (GetParam() + ".edid-decode.txt"));
    ASSERT_EQ(ref.mfr.size(), 3u) << "the reference was read";
    ASSERT_FALSE(ref.gamma.empty());
    ASSERT_GT(ref.version, 0);
    station::edidview::Input in;
    std::string why;
    ASSERT_TRUE(station::edidview::read_input(bin.string(), in, why)) << why;
    station::edidview::Viewer v(station::kStamperBuild);
    ASSERT_TRUE(v.load(bin.string(), in, why)) << why;
    station::Station& s = v.station();
    const std::vector<uint8_t>& e = in.bytes;

    v.main_screen(1);
    EXPECT_EQ(cells(s, 6, 3, 3), ref.mfr);
    // The station shows the product code bytes in storage order (byte 10, then byte 11);
    // edid-decode gives the little-endian number.
    unsigned b10 = 0, b11 = 0;
    ASSERT_EQ(std::sscanf(cells(s, 16, 3, 4).c_str(), "%2X%2X", &b10, &b11), 2);
    EXPECT_EQ(static_cast<int>(b10 + b11 * 256), ref.model);
    // The ID serial number likewise, bytes 12 to 15 in storage order.
    unsigned sb[4] = {};
    ASSERT_EQ(std::sscanf(cells(s, 26, 3, 8).c_str(), "%2X%2X%2X%2X", &sb[0], &sb[1], &sb[2], &sb[3]), 4);
    EXPECT_EQ(sb[0] | sb[1] << 8 | sb[2] << 16 | static_cast<unsigned long>(sb[3]) << 24, ref.serial);
    int week = -1, year = -1;
    ASSERT_EQ(std::sscanf(rest(s, 41, 3).c_str(), "%d%*2s OF %d", &week, &year), 2) << rest(s, 41, 3);
    EXPECT_EQ(week, ref.week);
    EXPECT_EQ(year, ref.year);
    int ver = -1, rev = -1;
    ASSERT_EQ(std::sscanf(rest(s, 64, 3).c_str(), "%d / %d", &ver, &rev), 2);
    EXPECT_EQ(ver, ref.version);
    EXPECT_EQ(rev, ref.revision);
    EXPECT_EQ(cells(s, 8, 7, static_cast<int>(ref.gamma.size())), ref.gamma);
    int sw = -1, sh = -1;
    ASSERT_EQ(std::sscanf(rest(s, 23, 7).c_str(), "%dcm / %dcm", &sw, &sh), 2);
    EXPECT_EQ(sw, ref.size_w);
    EXPECT_EQ(sh, ref.size_h);
    const int kChromaCols[8] = {5, 12, 19, 26, 33, 40, 47, 54};
    for (int i = 0; i < 8; ++i) {
        int shown = -1;
        ASSERT_EQ(std::sscanf(cells(s, kChromaCols[i], 9, 5).c_str(), "%d", &shown), 1);
        EXPECT_EQ(shown, station_thousandths(ref.chroma[i])) << "coordinate " << i;
    }

    // Established timings: edid-decode names each supported one with its real refresh rate
    // (72.8 Hz for the label "@72Hz"), so a mark matches a line within a hertz.
    for (const EstablishedLabel& l : kEstablished) {
        bool listed = false;
        for (const Timing& t : ref.established)
            listed |= t.w == l.w && t.h == l.h && t.interlaced == l.interlaced && std::fabs(t.hz - l.hz) < 1.0;
        EXPECT_EQ(cells(s, l.col, l.row, 1), listed ? "o" : "x") << l.w << "x" << l.h << "@" << l.hz;
    }

    // Standard timings, in order.
    v.standard_screen(1);
    std::vector<std::string> shown_std;
    for (int i = 0; i < 8; ++i) {
        std::string c = cells(s, i % 2 == 0 ? 27 : 45, 19 + i / 2, 18);
        if (c.find_first_not_of(' ') != std::string::npos) shown_std.push_back(c);
    }
    ASSERT_EQ(shown_std.size(), ref.standard.size());
    int k = 0;
    for (int i = 0; i < 8; ++i) {
        int b1 = e[38 + 2 * i], b2 = e[39 + 2 * i];
        if (b1 == 0 || b1 == 1) continue;  // skipped by the station, unused for edid-decode
        const Timing& t = ref.standard[static_cast<size_t>(k)];
        int h = 0, vv = 0, hz = 0;
        ASSERT_EQ(std::sscanf(shown_std[static_cast<size_t>(k)].c_str(), "%dx%d @%dHz", &h, &vv, &hz), 3)
            << shown_std[static_cast<size_t>(k)];
        EXPECT_EQ(h, t.w);
        // Aspect bits 00 mean 16:10 from EDID 1.3 on; the station by design keeps the older
        // reading 1:1 and shows V = H.
        if ((b2 >> 6) == 0 && ref.revision >= 3)
            EXPECT_EQ(vv, h) << "1:1 by design where edid-decode reads 16:10";
        else
            EXPECT_EQ(vv, t.h);
        // The station shows the coded refresh. edid-decode computes it for a formula timing,
        // but for a DMT mode gives that mode's real rate, and names the nearest DMT mode when
        // none has the coded rate (72 Hz coded, 1024x768 at 70.07 Hz named).
        EXPECT_LT(std::fabs(t.hz - hz), t.dmt ? 2.5 : 1.0);
        ++k;
    }

    // Descriptors, walked in order, each matched with the next one edid-decode lists of its kind.
    size_t next_dtd = 0, next_range = 0, next_name = 0;
    for (int n = 1; n <= 4; ++n) {
        const uint8_t* d = e.data() + 54 + 18 * (n - 1);
        v.main_screen(n);
        bool pixel_clock = d[0] != 0 || d[1] != 0;
        bool empty = (d[3] == 0 && d[4] == 0) || d[0] == 1;
        if (pixel_clock) {
            ASSERT_LT(next_dtd, ref.dtds.size());
            const Dtd& r = ref.dtds[next_dtd++];
            if (empty) {
                // The station leaves a descriptor blank by its bytes 3 and 4 or byte 0 alone,
                // even when it is a detailed timing.
                EXPECT_EQ(rest(s, 1, 19), "");
                continue;
            }
            unsigned clk = 0;
            int ha = 0, va = 0;
            ASSERT_EQ(std::sscanf(rest(s, 2, 19).c_str(), "PIXEL CLK : %uKHz  RESOL.: %dx%d", &clk, &ha, &va), 3);
            EXPECT_EQ(clk, static_cast<unsigned>(std::lround(r.mhz * 1000)));
            EXPECT_EQ(ha, r.w);
            EXPECT_EQ(va, r.h);
            int mm_w = 0, mm_h = 0;
            std::string row20 = rest(s, 2, 20);
            ASSERT_EQ(std::sscanf(row20.substr(row20.find("SIZE")).c_str(), "SIZE(H/V) : %dmm/%dmm", &mm_w, &mm_h), 2);
            EXPECT_EQ(mm_w, r.mm_w);
            EXPECT_EQ(mm_h, r.mm_h);
            int hb = 0, vb = 0, ho = 0, vo = 0, hw = 0, vw = 0;
            ASSERT_EQ(std::sscanf(rest(s, 2, 21).c_str(), "BLANKING(H/V) : %d/%d  SYNC OFFSET(H/V) : %d/%d", &hb, &vb, &ho, &vo), 4);
            ASSERT_EQ(std::sscanf(rest(s, 2, 22).c_str(), "SYNC WIDTH(H/V) : %d/%d", &hw, &vw), 2);
            EXPECT_EQ(hb, r.hfront + r.hsync + r.hback);
            EXPECT_EQ(vb, r.vfront + r.vsync + r.vback);
            EXPECT_EQ(ho, r.hfront);
            EXPECT_EQ(vo, r.vfront);
            EXPECT_EQ(hw, r.hsync);
            EXPECT_EQ(vw, r.vsync);
        } else if (d[2] == 0 && d[3] == 0xFD) {
            ASSERT_LT(next_range, ref.ranges.size());
            const Range& r = ref.ranges[next_range++];
            // EDID 1.4 may offset the limits by 255 (flags in byte 4); the station shows the
            // stored bytes.
            if (d[4] != 0) continue;
            int vmin = 0, vmax = 0, hmin = 0, hmax = 0, clock = 0;
            ASSERT_EQ(std::sscanf(rest(s, 2, 19).c_str(), "MIN Vt Rate : %dhz", &vmin), 1);
            ASSERT_EQ(std::sscanf(rest(s, 2, 20).c_str(), "MAX Vt Rate : %dhz", &vmax), 1);
            ASSERT_EQ(std::sscanf(rest(s, 2, 21).c_str(), "MIN Ht Rate : %dkhz", &hmin), 1);
            ASSERT_EQ(std::sscanf(rest(s, 2, 22).c_str(), "Max Ht Rate : %dkhz", &hmax), 1);
            EXPECT_EQ(vmin, r.vmin);
            EXPECT_EQ(vmax, r.vmax);
            EXPECT_EQ(hmin, r.hmin);
            EXPECT_EQ(hmax, r.hmax);
            if (d[9] == 0xFF) {
                EXPECT_EQ(rest(s, 1, 23), "");
            } else {
                ASSERT_EQ(std::sscanf(rest(s, 2, 23).c_str(), "MAX   Clock : %dMhz", &clock), 1);
                EXPECT_EQ(clock, r.clock);
            }
        } else if (d[2] == 0 && d[3] == 0xFC) {
            ASSERT_LT(next_name, ref.names.size());
            // The name ends at its line feed; the station shows the blank padding on the next
            // row, edid-decode drops it.
            std::string name = rest(s, 2, 20);
            std::string want = ref.names[next_name++];
            while (!want.empty() && want.back() == ' ') want.pop_back();
            EXPECT_EQ(name, want);
        }
    }
    EXPECT_EQ(next_dtd, ref.dtds.size()) << "every detailed timing of edid-decode was compared";
}

std::vector<std::string> corpus_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(corpus_dir(), ec))
        if (entry.path().extension() == ".bin") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("");  // one skipped case says the corpus is missing
    return names;
}

INSTANTIATE_TEST_SUITE_P(EdidCorpus, Corpus, ::testing::ValuesIn(corpus_names()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string n = i.param.empty() ? "missing" : i.param;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace

// Keeps the missing-corpus case visible as a skip rather than a pass.
class CorpusPresence : public ::testing::Test {};
TEST_F(CorpusPresence, CorpusIsThere) {
    if (!fs::exists(corpus_dir())) GTEST_SKIP() << "no EDID corpus at " << corpus_dir() << ": cross-check skipped";
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(corpus_dir()))
        n += entry.path().extension() == ".bin";
    EXPECT_GT(n, 0u);
}
