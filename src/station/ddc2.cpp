// The EDID 2.0 build's main loop, write step and serial-number prompt.
#include "station/ddc2.h"
#include "station/record.h"

#include <cstdio>
#include <string>

#include "data/loaddata.h"
#include "data/loaddata2.h"
#include "data/modelinf2.h"
#include "data/param2.h"
#include "link/adapter_bus.h"
#include "link/iic_com.h"
#include "link/mcu2.h"
#include "link/pciic.h"
#include "serial_no/barcode2.h"
#include "station/video.h"

namespace station {

namespace {

bool eeprom_model(const Station& s) { return s.EepromSave_FG == 0xA0; }

void redraw(Station& s) {
    clrscr(s);
    Display_data_edid2(s, s.tno);
}

// F3 and F1 need a model kept in the EEPROM: the cycle and the grid go by it.
void cancel_without_eeprom(Station& s) {
    if ((s.key == 33 || s.key == 29) && !eeprom_model(s)) {
        s.key = 0;
        Flash_Message(s, "Load a data file first [F5]");
    }
}

void error_line(Station& s, int row, const char* text) { WriteString(s, 46, row - 1, text, 0x70); }

int wait_for_esc(Station& s) {
    Record_Held(s);
    error_line(s, 25, " ESC key to continue.           ");
    while ((bioskey_read(s) & 0xFF) != 0x1B) {
    }
    clrscr(s);
    return -1;
}

int eeprom_failed(Station& s) {
    ERROR_edid2(s);
    Adapter_Show_Error(s, 19);
    error_line(s, 22, "      Write error to EEPROM     ");
    error_line(s, 23, "                                ");
    error_line(s, 24, " ERROR! CHECK PLEASE!           ");
    return wait_for_esc(s);
}

int mcu_failed(Station& s, int n) {
    Iic_Stop(s, 0);
    delay(s, 50);
    ERROR_edid2(s);
    error_line(s, 22, "      Write error to MCU        ");
    char line[40];
    std::snprintf(line, sizeof line, " Error No = %d                  ", n);
    error_line(s, 23, line);
    error_line(s, 24, " ERROR! CHECK PLEASE!           ");
    return wait_for_esc(s);
}

}  // namespace

int WriteEDID_edid2(Station& s) {
    if (Adapter_Content_Refused(s)) return wait_for_esc(s);
    Record_Written(s);
    if (Write_Eeprom_edid2(s) != 1) return eeprom_failed(s);
    if (s.McuSave_FG == 0xA0) {
        gotoxy(s, 21, 10);
        cprintf(s, "Writed EDID to EEPROM...  Good(%d) !!!", s.T);
        const int n = SaveEDIDtoMCU_edid2(s);
        if (n != 1) return mcu_failed(s, n);
        // The MCU's confirmations say a frame arrived, not what it stored: its copy is read
        // back and compared before the jig may see OK.
        if (Read_Mcu_Copy_edid2(s) != 1) {
            clrscr(s);
            return -1;
        }
    }
    // The block once more, last before the OK: a monitor changed during the write (or
    // between its EEPROM and its MCU) must not get it.
    if (Check_Eeprom_Block_edid2(s) != 1) return eeprom_failed(s);
    return OK_edid2(s) == 1 ? 1 : -1;
}

int Display_Serial_No_For_QC_edid2(Station& s) {
    WriteString(s, 30, 20, "CHECK SERIAL NO:                  ", 0x70);
    std::string serial;
    for (int k = 40; k <= 55 && s.data1[k] != 0x0A; ++k) serial.push_back(static_cast<char>(s.data1[k] & 0xFF));
    WriteString(s, 47, 20, serial.c_str(), 0x74);
    WriteString(s, 5, 23, "Press LEFT  BUTTON : Return Standard display  ", 0x07);
    WriteString(s, 5, 24, "      RIGHT BUTTON : Continue to verify EEPROM", 0x07);
    for (;;) {
        if (RightbPressed(s)) {
            while (RightbPressed(s)) {
            }
            s.key = s.work_method == 3 ? 26 : 30;
            return 1;
        }
        if (LeftbPressed(s)) {
            while (LeftbPressed(s)) {
            }
            s.key = 33;
            redraw(s);
            return 1;
        }
    }
}

void Main_Loop_edid2(Station& s) {
    for (;;) {
        // The mouse is always there in this build; its right button belongs to the prompts.
        if (LeftbPressed(s)) {
            while (LeftbPressed(s)) {
            }
            int x = 0, y = 0;
            MousePosition(s, &x, &y);
            Sel_key(s, x, y);
            cancel_without_eeprom(s);
        }
        for (int i = 0; i < 256; ++i) s.data[i] &= 0xFF;

        switch (s.key) {
        case 0: {
            const int r = GetFunctionKey(s);
            if (r == 1) {
                cancel_without_eeprom(s);
            } else {
                if (r == 2) Clr_buffer(s);
                s.key = 0;
            }
            break;
        }
        case 4:
            clrscr(s);
            if (Week_Input_edid2(s) == -1) redraw(s);
            s.key = 0;
            break;
        case 22:
        case 23:
            Display_Tno(s, s.tno + (s.key == 22 ? 1 : -1));
            s.key = 0;
            break;
        case 24:
            if (Load_File_edid2(s) == 1) s.nFirstCheck = 0;
            s.key = 0;
            break;
        case 26: {
            Record_Step(s, "read back");
            clrscr(s);
            const int r = Read_eeprom_edid2(s);
            Record_Message_From_Screen(s);
            if (r != 1) s.nFirstCheck = 0;
            // After a good QC read the serial-number prompt has left the next command.
            if (r == 1 && s.work_method == 3) break;
            s.key = s.Old_Key;
            redraw(s);
            break;
        }
        case 27:
            Record_Step(s, "write");
            clrscr(s);
            if (WriteEDID_edid2(s) != 1) s.nFirstCheck = 0;
            Record_Message_From_Screen(s);
            redraw(s);
            s.key = s.Old_Key;
            break;
        case 29:
            InfoView_edid2(s);
            redraw(s);
            s.key = 0;
            break;
        case 30: {
            Record_Step(s, "video card");
            clrscr(s);
            const int r = Read_ddc1_2b_edid2(s);
            Record_Message_From_Screen(s);
            // A good read of a buyer's monitor ends at the serial-number prompt, which has left
            // the next command.
            if (!(r == 1 && s.WhatModel != 0)) s.key = s.Old_Key;
            break;
        }
        case 33:
            Read_Barcode_edid2(s, s.WhatModel);
            break;
        case 34:
            Record_Pass_End(s);
            return;
        default:
            s.key = 0;
            break;
        }
        Record_Pass_End(s);
    }
}

}  // namespace station
