// The monitor's EDID read through the PC's own video card and verified against the loaded one,
// after the expected EDID has been adapted to the monitor's own serial number and colour data.
#include <cstring>

#include "colour/color_v2.h"
#include "data/param.h"
#include "link/iic_com.h"
#include "link/verify.h"
#include "serial_no/buyer_table.h"
#include "station/ddc_qc.h"
#include "station/video.h"

namespace station {

void R_DDC1(Station& s, uint8_t (&buffer)[128]) {
    // The capabilities call comes first as the BIOS service wants it; its answer is not used,
    // nor is the status of the read: a card without DDC leaves the buffer as it was.
    uint8_t level = 0, seconds = 0;
    s.m.video->ddc_capabilities(level, seconds);
    std::array<uint8_t, 128> block{};
    s.ddc_read_error.clear();
    if (s.m.video->ddc_read_edid(block)) std::memcpy(buffer, block.data(), sizeof buffer);
    else s.ddc_read_error = s.m.video->ddc_error();
}

void Show_Ddc_Read_Error(Station& s) {
    if (s.ddc_read_error.empty()) return;
    std::string line = "DDC read failed: " + s.ddc_read_error;
    if (line.size() > 80) line.resize(80);
    WriteString(s, 0, 19, line.c_str(), 0x07);
}

int Read_ddc1_2b(Station& s) {
    switch (s.build.program) {
    case Program::QcStamp: return Read_ddc1_2b_qc(s);
    case Program::Stamper2: return Read_ddc1_2b_edid2(s);
    case Program::Stamper:
    case Program::Stamp440: break;
    }
    return Read_ddc1_2b_stamper(s);
}

namespace {

// Block 0 through the card into data1 (n: the bytes of the loaded EDID).
void read_through_card(Station& s, int n) {
    // Only block 0 comes through the card: the entries of a 256-byte file beyond it read as
    // the cleared zeros.
    std::memset(&s.edid, 0, sizeof s.edid);
    R_DDC1(s, s.edid.DDC1);
    for (int i = 0; i < n; ++i) s.data1[i] = i < 128 ? s.edid.DDC1[i] : 0;
    // As every read of the monitor does: the screens (and the result's serial number) decode
    // what was just read, not a previous monitor's bytes.
    for (int i = 0; i < n; ++i) s.tmp_data[i] = s.data1[i];
}

// Block 0 through the card, the expected EDID adapted to the monitor, the verification: 1 the
// monitor passed; otherwise the report is on the screen.
int read_and_verify(Station& s, int n) {
    clrscr(s);
    gotoxy(s, 21, 10);
    cprintf(s, "Read EDID from EEPROM...  Wait...!!!");
    read_through_card(s, n);

    clrscr(s);
    Change_EDID_Data_For_QC(s, 0, n);
    return Check_DDC_Data(s, 0, n);
}

int loaded_bytes(const Station& s) { return s.max_byte1 == 256 ? 256 : 128; }

// The QC build's failed read: its lines under the report, a key, the expected EDID as loaded.
int qc_read_failed(Station& s, int n) {
    WriteString(s, 30, 18, "    Read EEPROM error.......", 0x07);
    Show_Ddc_Read_Error(s);
    WriteString(s, 30, 24, "    Any Hit key.......", 0x07);
    bioskey_read(s);
    Unchange_EDID_Data_For_QC(s, 0, n);
    Display_data(s, s.analog_digital);
    s.key = 0;
    return -1;
}

}  // namespace

int Read_ddc1_2b_stamper(Station& s) {
    const int n = loaded_bytes(s);
    if (read_and_verify(s, n) == 1) {
        Display_Serial_No_For_QC(s);
        OK(s);
        return 1;
    }
    WriteString(s, 17, 4, "            ERROR :  Read from EEPROM          ", 0x2E);
    Show_Ddc_Read_Error(s);
    WriteString(s, 40, 24, "    Any Hit key.......", 0x07);
    Unchange_EDID_Data_For_QC(s, 0, n);
    s.nFirstCheck = 0;
    return -2;
}

int Video_Card_Still_Holds(Station& s) {
    // Against the expected EDID as the verification adapted it: the same monitor, unchanged.
    const int n = loaded_bytes(s);
    read_through_card(s, n);
    if (Check_DDC_Data(s, 0, n) == 1) return 0;
    return qc_read_failed(s, n);
}

int Read_ddc1_2b_qc(Station& s) {
    const int n = loaded_bytes(s);
    if (read_and_verify(s, n) == 1) {
        if (OK(s) != 1) return -1;
        // A monitor without a buyer has no serial number to look at: the result stands a while.
        if (buyer_of(s.build.program, s.WhatModel) == Buyer::BASIC) {
            delay(s, 3000);
            Display_data(s, s.analog_digital);
        } else {
            s.qc_key = Display_Serial_No_For_QC_qc(s);
        }
        return 1;
    }
    return qc_read_failed(s, n);
}

}  // namespace station
