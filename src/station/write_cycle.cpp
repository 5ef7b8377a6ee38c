/*
 * Runs one production write of the loaded EDID: checks that can refuse come first, then the stores
 * are written, then the good result is shown. The model's two save flags choose the MCU, the
 * EEPROM or both. A failed store write draws its picture and returns -1 at once, so later stores
 * stay unwritten. The pictures are separate from the any-key line, so that a caller with another
 * way of going on can use them alone.
 */
#include <cstdio>

#include "station/write_cycle.h"
#include "station/record.h"

#include "data/modelinf.h"
#include "data/param.h"
#include "link/adapter_bus.h"
#include "link/iic_com.h"
#include "link/mcu.h"
#include "link/pciic.h"
#include "station/video.h"

namespace station {

namespace {

// Indexed by -error - 1: error -3 gives entry 2, "DataLENGTH". The eight names are padded to ten
// characters, which keeps the error line's width steady.
constexpr const char* kMcuFields[9] = {"0x6e(Dest)", "0x50(Host)", "DataLENGTH", "0x69(2MCU)", "Address   ",
                                       "EDID Datas", "Check-Sum ", "Verify    ", ""};

void any_key_line(Station& s) { WriteString(s, 46, 24, " Any key to continue.           ", 0x70); }

void eeprom_error(Station& s, int r) {
    Eeprom_Error_Picture(s, r);
    any_key_line(s);
}

void mcu_written(Station& s) {
    gotoxy(s, 21, 10);
    cprintf(s, "Writed EDID to MCU...  Good(%d) !!!", s.T);
}

}  // namespace

const char* Mcu_Field_Name(int error) {
    // An error number outside the frame's fields names the empty ninth entry.
    if (error >= -8 && error <= -1) return kMcuFields[-error - 1];
    return kMcuFields[8];
}

void Eeprom_Error_Picture(Station& s, int r) {
    ERROR(s, r == -1 ? " ..! COMM. ERROR: Write to EEPROM in Analog..! " : " ..! COMM. ERROR: Write to EEPROM in Digital.! ");
    WriteString(s, 17, 19, " Communication between PC and Monitor has been ", 0x70);
    WriteString(s, 17, 20, " interruped.                                   ", 0x70);
    WriteString(s, 17, 21, " Check : Signal Cable or 'Interface Board'     ", 0x70);
    Adapter_Show_Error(s, 22);
}

void Mcu_Error_Picture(Station& s, int r) {
    Iic_Stop(s, 0);
    delay(s, 50);
    ERROR(s, " ........!! Write error to MCU .......!!       ");
    char line[64];
    std::snprintf(line, sizeof line, " Write(%d) : %s command ", r, Mcu_Field_Name(r));
    WriteString(s, 46, 22, line, 0x70);
    WriteString(s, 46, 23, " Check or Retry Please!         ", 0x70);
}

void Mcu_Write_Error(Station& s, int r) {
    Mcu_Error_Picture(s, r);
    any_key_line(s);
}

void Product_Code_Error_Picture(Station& s) {
    ERROR(s, "ERROR: Different Prod Code between MCU and file");
    WriteString(s, 17, 19, " Check between Prod. Model and EDID file Please", 0x70);
    WriteString(s, 46, 23, " Check DATA FILE Please!        ", 0x70);
    // Comes after the picture's lines are drawn: if the cycle has no message yet, its text is read
    // from the screen. It also turns an NG verdict already given into a refusal, and false leaves
    // the cycle open.
    Record_Refused(s, "product code", false);
}

int WriteEDID(Station& s) {
    Clr_buffer(s);
    if (Find_InterfaceBoard_Type(s) != 1) return -1;
    if (s.Chk_Pcode == 1 && ComapreProductCode(s) == -1) {
        Product_Code_Error_Picture(s);
        any_key_line(s);
        return -1;
    }
    if (s.EepromSave_FG == 0xA0 && Adapter_Content_Refused(s)) {
        any_key_line(s);
        return -1;
    }
    const bool eeprom = s.EepromSave_FG == 0xA0;
    const bool mcu = s.McuSave_FG == 0xA0;
    // Stands after the refusals and before the first write, so a refused monitor gets no written
    // data in its record, while a write that fails midway still has it.
    Record_Written(s);
    if (eeprom && mcu) {
        int r = SaveEDIDtoMCU(s);
        if (r != 1) { Mcu_Write_Error(s, r); return -1; }
        mcu_written(s);
        // The MCU is checked before the EEPROM is touched; a failed check leaves the EEPROM as it
        // was.
        if (ReadMcuDataN_Check(s) != 1) return -1;
        r = Write_Eeprom(s);
        if (r != 1) { eeprom_error(s, r); return -1; }
    } else if (eeprom) {
        int r = Write_Eeprom(s);
        if (r != 1) { eeprom_error(s, r); return -1; }
        // A build with a settle time of 0 skips both the notice and the wait.
        if (s.build.eeprom_settle_ms) {
            gotoxy(s, 21, 12);
            cprintf(s, "Wait for Read EEPROM (0.8sec)......  !!!                   ");
            delay(s, s.build.eeprom_settle_ms);
        }
    } else if (mcu) {
        int r = SaveEDIDtoMCU(s);
        if (r != 1) { Mcu_Write_Error(s, r); return -1; }
        mcu_written(s);
    }
    OK(s);
    return 1;
}

}  // namespace station
