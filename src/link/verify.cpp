// Field-by-field verification of an EDID read back: the first field that differs is named with
// the expected and the read values.
#include "link/verify.h"

#include <cstdio>
#include <cstring>

#include "data/param.h"
#include "data/param2.h"
#include "station/record.h"
#include "station/video.h"

namespace station {

namespace {
// The header is compared with this constant and not with the expected buffer, so a read-back can
// pass while the expected buffer holds other values in bytes 0 to 7.
constexpr int kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr const char kDataError[] = "  ........ DATA  ERROR (Orig != Read)......!!  ";

int16_t* expected(Station& s, int ch) { return ch == 3 ? s.data2 : s.data; }

// "[i]=expected,read " for every index in [from, to] that differs.
void list_differences(Station& s, const int16_t* exp, int from, int to) {
    // Only the spacing around the comma differs between the builds.
    const char* fmt = (s.build.program == Program::Stamp440 || s.build.program == Program::QcStamp)
                          ? "[%d]=%d , %d "
                          : "[%d]=%d,%d ";
    gotoxy(s, 21, 23);
    for (int i = from; i <= to; ++i)
        if (exp[i] != s.data1[i]) cprintf(s, fmt, i, exp[i], s.data1[i]);
}

// The 13 text bytes of a serial-number descriptor, ended at a 0 byte or after the 13th.
void descriptor_text(const int16_t* buf, int start, char (&out)[14]) {
    // The text starts after the five leading bytes of the descriptor; for the last one, at 108,
    // the copy covers bytes 113 to 125. Nothing is cut here: the comparison and the printing stop
    // at the first 0.
    for (int i = 0; i < 13; ++i) out[i] = static_cast<char>(buf[start + 5 + i]);
    out[13] = 0;
}
}  // namespace

int DataCompare(Station& s, int index, int ch) {
    // An index outside the block gives 0, the same answer as a differing byte.
    if (index < 0 || index > 255) return 0;
    return expected(s, ch)[index] == s.data1[index] ? 1 : 0;
}

// Judges what an earlier read left in data1; it does no bus transfer itself. The checks run in
// address order and the first that fails draws its message and returns -1, so later differences
// may go unnamed.
int Check_DDC_Data(Station& s, int ch, int count) {
    // Any other count becomes 128, which puts the checksum at byte 127, or at 255 for 256.
    if (count != 256) count = 128;
    Record_Read_Back(s, ch, count);
    const int16_t* exp = expected(s, ch);
    const int16_t* rd = s.data1;

    for (int i = 0; i < 8; ++i) {
        if (rd[i] == kHeader[i]) continue;
        ERROR(s, "  ............   HEADER ERROR ............!!   ");
        gotoxy(s, 31, 22);
        cprintf(s, "Orig : ");
        for (int k = 0; k < 8; ++k) cprintf(s, "%x ", s.data[k]);
        gotoxy(s, 31, 23);
        cprintf(s, "Read : ");
        for (int k = 0; k < 8; ++k) cprintf(s, "%x ", rd[k]);
        return -1;
    }
    if (exp[8] != rd[8] || exp[9] != rd[9]) {
        ERROR(s, "  ............ MANUFACTURE ERROR ..........!!  ");
        gotoxy(s, 31, 23);
        cprintf(s, "Orig=%x%x , Read=%x%x", exp[8], exp[9], rd[8], rd[9]);
        return -1;
    }
    if (exp[10] != rd[10] || exp[11] != rd[11]) {
        ERROR(s, "  ........... PRODUCT CODE ERROR ..........!!  ");
        gotoxy(s, 31, 23);
        cprintf(s, "Orig=%x%x , ", exp[10], exp[11]);
        cprintf(s, "Read=%x%x", rd[10], rd[11]);
        return -1;
    }
    for (int i = 12; i < 16; ++i) {
        if (exp[i] == rd[i]) continue;
        ERROR(s, "  ........... SERIAL NO  ERROR ............!!  ");
        gotoxy(s, 31, 23);
        cprintf(s, "Orig=%c%c%c%c , ", exp[12], exp[13], exp[14], exp[15]);
        cprintf(s, "Read=%c%c%c%c", rd[12], rd[13], rd[14], rd[15]);
        return -1;
    }
    if (exp[16] != rd[16] || exp[17] != rd[17]) {
        ERROR(s, "  ........... YEAR/WEEK  ERROR ............!!  ");
        gotoxy(s, 31, 23);
        cprintf(s, "Orig=%x%x , ", exp[16], exp[17]);
        cprintf(s, "Read=%x%x", rd[16], rd[17]);
        return -1;
    }
    // Stops at 56 because byte 57 is the tag of the first descriptor, which the serial-number
    // check below must see first to give its own message.
    for (int i = 18; i <= 56; ++i) {
        if (exp[i] == rd[i]) continue;
        ERROR(s, kDataError);
        list_differences(s, exp, i, 126);
        return -1;
    }
    if (s.flag_CMS == 0) {
        for (int d = 0; d < 4; ++d) {
            int start = 54 + 18 * d;
            // The tag is taken from the expected buffer at bytes 57, 75, 93 and 111. A wrong tag
            // in the read-back, or a difference behind the terminating 0, passes here and is
            // caught by the loop from 57.
            if (exp[start + 3] != 0xFF) continue;
            char want[14], got[14];
            descriptor_text(exp, start, want);
            descriptor_text(rd, start, got);
            if (std::strcmp(want, got) == 0) continue;
            ERROR(s, "  .... Serial No.(Check Barcode) ERROR ....!!  ");
            gotoxy(s, 31, 22);
            cprintf(s, "Orig=%s", want);
            gotoxy(s, 31, 23);
            cprintf(s, "Read=%s", got);
            return -1;
        }
    }
    // With 256 bytes this runs to 254, so byte 127 counts as plain data.
    for (int i = 57; i <= count - 2; ++i) {
        if (exp[i] == rd[i]) continue;
        ERROR(s, kDataError);
        list_differences(s, exp, i, count - 2);
        return -1;
    }
    // Compares the stored bytes; no sum is calculated.
    if (exp[count - 1] != rd[count - 1]) {
        ERROR(s, "        ......!! CHECKSUM ERROR ....!!         ");
        return -1;
    }
    return 1;
}

int Check_DDC_Data(Station& s) {
    Record_Read_Back(s, 0, 256);
    for (int i = 0; i <= 254; ++i) {
        if (s.data[i] == s.data1[i]) continue;
        ERROR_edid2(s);
        WriteString(s, 30, 20, "DATA ERROR!!!", 0x47);
        // The list ends where the screen does: scrolling would push the error off the screen.
        gotoxy(s, 21, 23);
        char item[32];
        for (int k = i; k <= 254; ++k) {
            if (s.data[k] == s.data1[k]) continue;
            const int len = std::snprintf(item, sizeof item, "data[%d] : %d != %d", k, s.data[k], s.data1[k]);
            const int room = (platform::TextScreen::kRows - 1 - s.m.screen.cursor_row()) * platform::TextScreen::kCols +
                             platform::TextScreen::kCols - 1 - s.m.screen.cursor_col();
            // The room runs from the cursor to the last cell of the screen, less one so that cell
            // stays free: in a last row of 80 columns with the cursor at 70, 9 characters fit.
            if (len > room) break;
            cputs(s, item);
        }
        return -1;
    }
    if (s.data[255] != s.data1[255]) {
        ERROR_edid2(s);
        WriteString(s, 30, 20, "CHECKSUM ERROR!!!!", 0x47);
        return -1;
    }
    return 1;
}

void Report_Read_Difference(Station& s, int ch, int count) {
    if (count != 256) count = 128;
    // After a pass, bytes 8 and up are known to match, so the list below can only show header
    // bytes where the expected buffer departs from the constant.
    if (Check_DDC_Data(s, ch, count) != 1) return;
    ERROR(s, kDataError);
    list_differences(s, expected(s, ch), 0, count - 1);
}

void Unchange_EDID_Data_For_QC(Station& s, int ch, int count) {
    if (count > 256) count = 256;
    int16_t* exp = expected(s, ch);
    // Bytes 0 to 11 keep their expected values, so header, manufacturer and product code are still
    // judged; the rest is overwritten in the expected buffer itself.
    for (int i = 12; i < count; ++i) exp[i] = s.data3[i];
}

void Unchange_EDID_Data_For_QC(Station& s) {
    for (int i = 0; i < 256; ++i) s.data[i] = s.data3[i];
}

}  // namespace station
