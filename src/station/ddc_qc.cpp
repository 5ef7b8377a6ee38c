#include "station/ddc_qc.h"

#include "data/loaddata.h"
#include "data/modelinf.h"
#include "data/param.h"
#include "link/adapter_bus.h"
#include "link/iic_com.h"
#include "link/mcu.h"
#include "link/pciic.h"
#include "serial_no/barcode.h"
#include "serial_no/buyer_table.h"
#include "station/ddc.h"
#include "station/record.h"
#include "station/video.h"
#include "station/write_cycle.h"

namespace station {

namespace {

constexpr int kEsc = 0x1B;

void redraw(Station& s) { Display_data(s, s.analog_digital); }

// After a failed step the board is tested again at the next cycle; the step has already
// waited for its key.
void after_failure(Station& s) {
    Port_init(s);
    s.nFirstCheck = 0;
    Clr_buffer(s);
}

// A failed write step's picture stays until Esc; other keys are ignored.
int wait_for_esc(Station& s) {
    Record_Held(s);
    WriteString(s, 46, 24, "            ESC key to continue.               ", 0x70);
    while ((bioskey_read(s) & 0xFF) != kEsc) {
    }
    clrscr(s);
    return -1;
}

int eeprom_failed(Station& s, int r) {
    Eeprom_Error_Picture(s, r);
    return wait_for_esc(s);
}

int mcu_failed(Station& s, int r) {
    Mcu_Error_Picture(s, r);
    return wait_for_esc(s);
}

// The right button by mode: the command it starts, 0 none.
int right_button_command(const Station& s) {
    const bool no_label = buyer_of(s.build.program, s.WhatModel) == Buyer::BASIC || s.flag_SN == 0;
    switch (s.work_method) {
    case 0: return no_label ? 26 : 0;
    case 1: return no_label ? 27 : 0;
    case 2: return (s.EepromSave_FG == 0xA0 && s.McuSave_FG == 0xA0) ? 0 : 30;
    case 3: return 26;
    default: return 0;
    }
}

void mouse(Station& s) {
    if (LeftbPressed(s)) {
        while (LeftbPressed(s)) {
        }
        int x = 0, y = 0;
        MousePosition(s, &x, &y);
        Sel_key(s, x, y);
        // The menu starts no label and shows no model information where it cannot go on from
        // them: before a model is loaded, and in the video-card and QC modes.
        if (!Refuse_Without_Model(s) && (s.key == 33 || s.key == 29) && (s.work_method == 2 || s.work_method == 3))
            s.key = 0;
    } else if (RightbPressed(s) && Model_Loaded(s)) {
        while (RightbPressed(s)) {
        }
        // Taken only while nothing is pending: a press held across a label's Enter would
        // otherwise make the cycle the label started its own return point, and the station
        // would run it again and again on whatever monitor is connected.
        if (s.key != 0) return;
        s.Old_Key = s.key;
        if (const int k = right_button_command(s)) {
            s.key = k;
            Unlabelled_Cycle_Buffers(s);  // no earlier label's serial number
            s.start_t = clock(s);
        }
    }
}

}  // namespace

void Main_Loop_qc(Station& s) {
    for (;;) {
        // The mouse on every pass, whether or not a driver answered its reset.
        mouse(s);
        for (int i = 0; i < 256; ++i) s.data[i] &= 0xFF;

        switch (s.key) {
        case 24:
            if (Load_File(s) == 1) s.nFirstCheck = 0;
            s.key = 0;
            break;
        case 26: {
            Record_Step(s, "read back");
            s.qc_key = 0;
            const int r = Read_eeprom(s);
            if (r != 1) after_failure(s);
            s.key = s.qc_key ? s.qc_key : s.Old_Key;
            // A good verification in QC mode has left the screen to its prompt.
            if (r != 1 || s.work_method != 3) redraw(s);
            break;
        }
        case 27:
            Record_Step(s, "write");
            clrscr(s);
            if (WriteEDID_qc(s) != 1) after_failure(s);
            redraw(s);
            s.key = s.Old_Key;
            break;
        case 30:
            Record_Step(s, "video card");
            clrscr(s);
            s.qc_key = 0;
            Read_ddc1_2b(s);
            s.key = s.qc_key;
            break;
        case 33:
            if (s.work_method == 2) s.key = 0;
            else Read_Barcode_qc(s, s.WhatModel);
            break;
        case 99:
            // The label check runs in read-only mode here: F9 twice switches it there.
            if (s.work_method == 0) Mismatch_Switch_Press(s);
            s.key = 0;
            break;
        case 34:
            break;
        default:
            if (!Common_Command(s)) s.key = 0;
            break;
        }
        Record_Pass_End(s);
        if (s.key == 34) return;
    }
}

int WriteEDID_qc(Station& s) {
    Clr_buffer(s);
    if (Find_InterfaceBoard_Type(s) != 1) {
        bioskey_read(s);
        return -1;
    }
    if (s.Chk_Pcode == 1 && ComapreProductCode(s) == -1) {
        Product_Code_Error_Picture(s);
        return wait_for_esc(s);
    }
    if (s.EepromSave_FG == 0xA0 && Adapter_Content_Refused(s)) return wait_for_esc(s);
    const bool eeprom = s.EepromSave_FG == 0xA0;
    const bool mcu = s.McuSave_FG == 0xA0;
    Record_Written(s);
    if (mcu) {
        const int r = SaveEDIDtoMCU(s);
        if (r != 1) return mcu_failed(s, r);
        gotoxy(s, 21, 10);
        if (eeprom) {
            cprintf(s, "Writed EDID to MCU...  Good(%d) !!!", s.T);
            if (ReadMcuDataN_Check(s) < 0) {
                bioskey_read(s);
                return -1;
            }
        } else {
            cprintf(s, "Writed EDID to MCU......  !!!");
        }
    }
    if (eeprom) {
        const int r = Write_Eeprom(s);
        if (r != 1) return eeprom_failed(s, r);
    }
    if (s.flag_Morvat == 1) {
        gotoxy(s, 21, 12);
        cprintf(s, "Wait for Read EEPROM (1.5sec)......  !!!                   ");
        delay(s, 1500);
    } else if (s.flag_Morvat == 2) {
        gotoxy(s, 21, 12);
        cprintf(s, "Wait for Read EEPROM (3.0sec)......  !!!                   ");
        delay(s, 3000);
    }
    return Read_eeprom(s);
}

int Display_Serial_No_For_QC_qc(Station& s) {
    if (s.Old_Key == 33) {
        redraw(s);
        return 0;
    }
    WriteString(s, 5, 23, "Press LEFT  BUTTON : Return Standard display  ", 0x07);
    WriteString(s, 5, 24, "      RIGHT BUTTON : Continue to verify EEPROM", 0x07);
    for (;;) {
        if (LeftbPressed(s)) {
            while (LeftbPressed(s)) {
            }
            redraw(s);
            return 0;
        }
        if (RightbPressed(s)) {
            while (RightbPressed(s)) {
            }
            return s.work_method == 3 ? 26 : 30;
        }
    }
}

}  // namespace station
