// The monitor's EDID read through the PC's own video card and verified against the loaded one,
// after the expected EDID has been adapted to the monitor's own serial number and colour data.
#include <cstring>

#include "colour/color_v2.h"
#include "data/param.h"
#include "link/iic_com.h"
#include "link/verify.h"
#include "station/video.h"

namespace station {

void R_DDC1(Station& s, uint8_t (&buffer)[128]) {
    // The capabilities call comes first as the BIOS service wants it; its answer is not used,
    // nor is the status of the read: a card without DDC leaves the buffer as it was.
    uint8_t level = 0, seconds = 0;
    s.m.video->ddc_capabilities(level, seconds);
    std::array<uint8_t, 128> block{};
    if (s.m.video->ddc_read_edid(block)) std::memcpy(buffer, block.data(), sizeof buffer);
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

int Read_ddc1_2b_stamper(Station& s) {
    clrscr(s);
    gotoxy(s, 21, 10);
    cprintf(s, "Read EDID from EEPROM...  Wait...!!!");
    const int n = s.max_byte1 == 256 ? 256 : 128;
    // Only block 0 comes through the card: the entries of a 256-byte file beyond it read as
    // the cleared zeros.
    std::memset(&s.edid, 0, sizeof s.edid);
    R_DDC1(s, s.edid.DDC1);
    for (int i = 0; i < n; ++i) s.data1[i] = i < 128 ? s.edid.DDC1[i] : 0;

    clrscr(s);
    Change_EDID_Data_For_QC(s, 0, n);
    if (Check_DDC_Data(s, 0, n) == 1) {
        Display_Serial_No_For_QC(s);
        OK(s);
        return 1;
    }
    WriteString(s, 17, 4, "            ERROR :  Read from EEPROM          ", 0x2E);
    WriteString(s, 40, 24, "    Any Hit key.......", 0x07);
    Unchange_EDID_Data_For_QC(s, 0, n);
    s.nFirstCheck = 0;
    return -2;
}

}  // namespace station
