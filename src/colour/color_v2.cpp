// The colour data of a colour-data (CMS) monitor: the chromaticity of its primaries and three
// coefficients per primary of its luminance curve Y(V) = c3 V^3 + c2 V^2 + c1 V + Y0, stored by
// an earlier production step in the monitor's own EEPROM. The station carries them into the EDID
// it writes, checks the curves against fixed limits and records every monitor in a daily file.
#include "colour/color_v2.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/param.h"
#include "link/iic_com.h"
#include "link/pciic.h"
#include "serial_no/buyer_table.h"
#include "station/record.h"
#include "station/video.h"
#include "viewer/decoding.h"

namespace station {

namespace {

// The check's constants, in single precision as the limits were set for.
constexpr float kBaseLuminance = 0.06f;
constexpr float Vpp[7] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
constexpr float kScale = 100.0f;
constexpr float kUpperLimit[3] = {20.0f, 60.0f, 10.0f};  // red, green, blue

// NEW_ARVEL keeps two coefficients per primary in the last descriptor; every other buyer
// keeps three, red in the second descriptor and green and blue in the third.
bool new_arvel(const Station& s) { return buyer_of(s.build.program, s.WhatModel) == Buyer::NEW_ARVEL; }

struct CoefficientArea {
    int first[3];  // byte of c3 for red, green, blue; c2 and c1 follow, high byte first
    int count;     // coefficients per primary
};
constexpr CoefficientArea kNewArvelArea = {{114, 118, 122}, 2};
constexpr CoefficientArea kArea = {{78, 96, 102}, 3};

int16_t* primary(Station& s, int p) { return p == 0 ? s.red : p == 1 ? s.green : s.blue; }
float* luminance(Station& s, int p) { return p == 0 ? s.RY : p == 1 ? s.GY : s.BY; }

void copy_from_monitor(Station& s, int from, int to) {
    for (int i = from; i <= to; ++i) s.data[i] = s.data1[i];
}

void show_spec_over(Station& s, int r) {
    static const char* const kTitles[3] = {
        " ......... RED Coeff. SPEC OVER ........!!!!  ",
        " ........ GREEN Coeff. SPEC OVER .......!!!!   ",
        " ........ BLUE Coeff. SPEC OVER ........!!!!   ",
    };
    const int p = -r - 2;
    ERROR(s, kTitles[p]);
    const int16_t* c = primary(s, p);
    const float* y = luminance(s, p);
    gotoxy(s, 2, 20);
    cprintf(s, "Coefficient : %6.2f  %6.2f  %6.2f\n", c[0] / 100.0, c[1] / 100.0, c[2] / 100.0);
    cprintf(s, "Brightness  : %6.2f  %6.2f  %6.2f  %6.2f  %6.2f  %6.2f  %6.2f  %6.2f\n", y[0], y[1], y[2], y[3], y[4],
            y[5], y[6], y[7]);
}

}  // namespace

void Dco_ColorCoef(Station& s) {
    if (!s.flag_CMS) return;
    const CoefficientArea& area = new_arvel(s) ? kNewArvelArea : kArea;
    for (int p = 0; p < 3; ++p) {
        int16_t* c = primary(s, p);
        c[0] = c[1] = c[2] = 0;
        for (int k = 0; k < area.count; ++k) {
            const int at = area.first[p] + 2 * k;
            c[k] = static_cast<int16_t>(static_cast<uint16_t>((s.data[at] & 0xFF) * 256 + (s.data[at + 1] & 0xFF)));
        }
    }
}

int Chk_CMS_Data(Station& s) {
    s.RY[0] = s.GY[0] = s.BY[0] = kBaseLuminance;
    Dco_ColorCoef(s);
    Dco_color_RGB(s);
    const bool no_c1 = new_arvel(s);
    for (int k = 1; k <= 7; ++k) {
        const float V = Vpp[k - 1];
        for (int p = 0; p < 3; ++p) {
            const int16_t* c = primary(s, p);
            const float c3 = c[0] / kScale, c2 = c[1] / kScale, c1 = c[2] / kScale;
            float* Y = luminance(s, p);
            float y = c3 * V * V * V + c2 * V * V;
            if (!no_c1) y = y + c1 * V;
            Y[k] = y + Y[0];
        }
    }
    // Level by level, red before green before blue: the first curve that does not rise
    // strictly or reaches its limit fails.
    for (int k = 1; k <= 7; ++k)
        for (int p = 0; p < 3; ++p) {
            const float* Y = luminance(s, p);
            if (!(Y[k] > Y[0] && Y[k] < kUpperLimit[p] && Y[k] > Y[k - 1])) return -2 - p;
        }
    return 1;
}

int Get_RGBxy(Station& s) {
    copy_from_monitor(s, 25, 32);
    return 1;
}

int GetColorData(Station& s) {
    Receive_Block(s, 0, 128);
    // The blue low bits are the monitor's, the white-point low bits stay the data file's.
    s.data1[26] = static_cast<int16_t>((s.data1[26] & 0xF0) | (s.nWhiteLowBit & 0x0F));
    if (new_arvel(s)) {
        copy_from_monitor(s, 114, 125);
    } else {
        copy_from_monitor(s, 78, 83);
        for (int i = 84; i <= 89; ++i) s.data[i] = 0x20;
        copy_from_monitor(s, 96, 107);
    }
    Dco_color_RGB(s);
    Get_RGBxy(s);
    gotoxy(s, 21, 10);
    cprintf(s, "Check Color Coefficient......  !!!");
    const int r = Chk_CMS_Data(s);
    if (r != 1) show_spec_over(s, r);
    if (s.work_method == 1) Record_Cms(s, Save_File_Colordata(s, r) == 1);
    return r;
}

std::string cms_file_name(const std::tm& date) {
    char name[32];
    std::snprintf(name, sizeof name, "CMS_%02d%02d.dat", date.tm_mon + 1, date.tm_mday);
    return name;
}

namespace {

// The record could not be written: the operator is told at once on the message row, the
// result picture of the cycle repeats it, and standard error names it at the end.
int record_lost(Station& s, const std::string& name, int error) {
    const std::string reason = std::strerror(error);
    s.record_notice = "CMS record of " + std::string(s.barbuff) + " not written: " + name + ": " + reason;
    show_record_notice(s);
    s.m.write_failed(name + ": the CMS record of " + std::string(s.barbuff) + " was not written: " + reason);
    return 0;
}

}  // namespace

int Save_File_Colordata(Station& s, int OK_NG) {
    char line[256];
    const int n = std::snprintf(
        line, sizeof line, "%s,%6.2f,%6.2f,%6.2f,%6.2f,%6.2f,%6.2f,%6.2f,%6.2f,%6.2f, %d,%d,%d,%d,%d,%d,%s\n",
        s.barbuff, s.red[0] / 100.0, s.red[1] / 100.0, s.red[2] / 100.0, s.green[0] / 100.0, s.green[1] / 100.0,
        s.green[2] / 100.0, s.blue[0] / 100.0, s.blue[1] / 100.0, s.blue[2] / 100.0, s.RGBcolor[0], s.RGBcolor[1],
        s.RGBcolor[2], s.RGBcolor[3], s.RGBcolor[4], s.RGBcolor[5], OK_NG == 1 ? "  OK" : "  NG");
    const std::string name = cms_file_name(s.m.clock->local_time());
    if (n < 0 || static_cast<size_t>(n) >= sizeof line) return record_lost(s, name, EOVERFLOW);
    // A file made here and left empty by a failed write is taken away again.
    bool created = false;
    int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created = fd >= 0;
    }
    if (fd < 0) return record_lost(s, name, errno);
    // The whole line in one write; a write that stops short (a full disk, the file size
    // limit) is taken back, so that the file never holds half a record.
    struct stat before{};
    const bool sized = ::fstat(fd, &before) == 0;
    size_t done = 0;
    int error = 0;
    while (done < static_cast<size_t>(n)) {
        const ssize_t w = ::write(fd, line + done, static_cast<size_t>(n) - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error = w < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (error && done > 0 && sized && ::ftruncate(fd, before.st_size) != 0) {
        // Nothing more can be done: the record stays as far as it got.
    }
    if (error && created) ::unlink(name.c_str());
    // A close that fails loses what the system had not yet stored.
    if (::close(fd) != 0 && !error) error = errno;
    if (error) return record_lost(s, name, error);
    s.record_notice.clear();
    return 1;
}

}  // namespace station
