// The EDID 2.0 build's read through the PC's own video card: the whole 256-byte block,
// verified against the loaded one after the reduced reference patch.
#include <cstring>

#include "data/param2.h"
#include "link/iic_com.h"
#include "link/verify.h"
#include "station/video.h"

namespace station {

void R_DDC2(Station& s, uint8_t (&buffer)[256]) {
    // As R_DDC1: the capabilities call first, its answer and the read's status unused; a card
    // that cannot read leaves the buffer as it was.
    uint8_t level = 0, seconds = 0;
    s.m.video->ddc_capabilities(level, seconds);
    std::array<uint8_t, 256> block{};
    s.ddc_read_error.clear();
    if (s.m.video->ddc_read_edid2(block)) std::memcpy(buffer, block.data(), sizeof buffer);
    else s.ddc_read_error = s.m.video->ddc_error();
}

namespace {

void read_through_card(Station& s) {
    std::memset(&s.edid, 0, sizeof s.edid);
    R_DDC2(s, s.edid.DDC2);
    for (int i = 0; i < 256; ++i) s.tmp_data[i] = s.data1[i] = s.edid.DDC2[i];
}

int read_failed(Station& s) {
    WriteString(s, 30, 23, "    Read EEPROM error.......", 0x07);
    Show_Ddc_Read_Error(s);
    WriteString(s, 30, 24, "    Any Hit key.......", 0x07);
    bioskey_read(s);
    Unchange_EDID_Data_For_QC(s);
    clrscr(s);
    Display_data_edid2(s, s.tno);
    s.key = 0;
    return -1;
}

}  // namespace

int Video_Card_Still_Holds_edid2(Station& s) {
    // Against the expected block as the verification adapted it: the same monitor, unchanged.
    read_through_card(s);
    if (Check_DDC_Data(s) == 1) return 0;
    return read_failed(s);
}

int Read_ddc1_2b_edid2(Station& s) {
    clrscr(s);
    gotoxy(s, 21, 10);
    cprintf(s, "Read EDID from EEPROM...  Wait...!!!");
    read_through_card(s);
    clrscr(s);
    Change_EDID_Data_For_QC(s);
    if (Check_DDC_Data(s) != 1) return read_failed(s);
    if (OK_edid2(s) != 1) return -1;
    if (s.WhatModel == 0) {
        delay(s, 3000);
        clrscr(s);
        Display_data_edid2(s, s.tno);
    } else {
        Display_Serial_No_For_QC_edid2(s);
    }
    return 1;
}

}  // namespace station
