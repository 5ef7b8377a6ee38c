#include "station/ddc.h"

#include <cstdio>

#include "data/loaddata.h"
#include "data/modelinf.h"
#include "data/param.h"
#include "link/iic_com.h"
#include "link/pciic.h"
#include "pqs/serial.h"
#include "serial_no/barcode.h"
#include "station/record.h"
#include "station/video.h"
#include "station/write_cycle.h"
#include "viewer/decoding.h"

namespace station {

void Init_Buffers(Station& s, int last_one) {
    for (int i = 0; i < 256; ++i) {
        s.data[i] = 0;
        s.data1[i] = 0;
    }
    for (int i = 38; i <= last_one; ++i) {
        s.data[i] = 1;
        s.data1[i] = 1;
    }
    // The lot before any load: a cycle's buffers are taken from it.
    Keep_Lot_Buffers(s);
}

bool Model_Loaded(const Station& s) { return s.EepromSave_FG == 0xA0 || s.McuSave_FG == 0xA0; }

bool Refuse_Without_Model(Station& s) {
    if ((s.key != 33 && s.key != 29) || Model_Loaded(s)) return false;
    s.key = 0;
    Flash_Message(s, "Load a data file first [F5]");
    return true;
}

void Station_Startup(Station& s) {
    // Serial lines idle, both ports set up, then DTR of the PQS line on.
    Write_MCR(s, 0, 0);
    Write_MCR(s, 1, 0);
    Initial_Serial_Port(s, 0);
    Initial_Serial_Port(s, 1);
    if (s.build.raise_com2_dtr) Write_MCR(s, 1, 1);
    Count_ModelInfo(s);
    SetSegment(s);
    MouseReset(s);
    CursorOn(s);
    GetSpeed(s);
    s.tno = 1;
    s.T = 1;
    Init_Buffers(s, 253);
    Display_data(s, s.analog_digital);
    s.key = 0;
}

namespace {

bool no_model_loaded(const Station& s) { return !Model_Loaded(s); }

// The steps of a cycle: read-back, write, video-card read. A monitor in the middle of one may
// have been written but not verified, so nothing may end the program there.
bool cycle_step(int key) { return key == 26 || key == 27 || key == 30; }

void redraw(Station& s) { Display_data(s, s.analog_digital); }

// After a failed step: the printer port (not after a video-card read), the board tested again
// at the next cycle, the keyboard emptied, and the station held until the jig is reset.
void after_failure(Station& s, bool reinit_port) {
    if (reinit_port) Port_init(s);
    s.nFirstCheck = 0;
    Clr_buffer(s);
    Record_Held(s);
    while (InSignal_Reset(s, 0) == 0) {
    }
}

// Release 4.40: the wait before the read-back is the model's.
void wait_by_model(Station& s) {
    if (s.flag_Morvat == 1) {
        gotoxy(s, 21, 12);
        cprintf(s, "Wait for Read EEPROM(1.5sec)......  !!!                    ");
        delay(s, 1500);
    } else if (s.flag_Morvat == 2) {
        gotoxy(s, 21, 12);
        cprintf(s, "Wait for Read EEPROM(3.0sec)......  !!!                    ");
        delay(s, 3000);
    }
}

void standby(Station& s) {
    char line[81];
    std::snprintf(line, sizeof line, "%-80s",
                  " '3' Key press and Enter to Show menu / [F5] to File Load, [F6] to change Weeks");
    WriteString(s, 0, 24, line, 0x74);
    int r = InSignal_Reset_OR_SendDataToPQS(s, 0);
    if (r == 1) {
        s.Old_Key = 33;
        Clr_buffer(s);
        s.start_t = clock(s);
        Record_Start(s);
        switch (s.work_method) {
        case 2:
            s.key = 30;
            break;
        case 0:
            if (s.Use_PQS_Count == 1) {
                gotoxy(s, 60, 2);
                cprintf(s, "Wait Rating label...");
                OutSignal_Cue(s);
                // The keyboard was emptied at the start: a label scanned during the pulse is kept.
                Read_Barcode(s, s.WhatModel, true);
            } else if (s.build.start_reads_label) {
                Read_Barcode(s, s.WhatModel);
            } else {
                s.key = 26;
            }
            break;
        case 3:
            s.key = 26;
            break;
        default:
            break;
        }
    } else if (r == 3) {
        redraw(s);
    } else {
        s.key = 33;
    }
}

}  // namespace

// The commands that every 1.x program's loop carries out alike (idle, week, pages, model
// information, standard timings, product-code check, shown EDID); false for any other.
bool Common_Command(Station& s) {
    switch (s.key) {
    case 0: {
        int r = GetFunctionKey(s);
        if (r == 1) {
            Refuse_Without_Model(s);
        } else {
            if (r == 2) Clr_buffer(s);
            s.key = 0;
        }
        break;
    }
    case 4:
        clrscr(s);
        Week_Input(s);
        redraw(s);
        s.key = 0;
        break;
    case 22:
    case 23:
        s.tno += (s.key == 22) ? 1 : -1;
        redraw(s);
        s.key = 0;
        break;
    case 29:
        InfoView(s);
        redraw(s);
        s.key = 0;
        break;
    case 32:
        D_stn_timing(s);
        s.key = 0;
        break;
    case 80:
        gotoxy(s, 45, 20);
        if (s.Chk_Pcode == 1) {
            s.Chk_Pcode = 0;
            cprintf(s, "Now Disable Product code Check!!");
        } else {
            s.Chk_Pcode = 1;
            cprintf(s, "Now Enable Product code Check!!");
        }
        delay(s, 1000);
        redraw(s);
        s.key = 0;
        break;
    case 88:
        if (s.nUseJigPortNo == 3) {
            s.analog_digital = s.analog_digital ? 0 : 1;
            redraw(s);
        } else {
            s.analog_digital = 0;
        }
        s.key = 0;
        break;
    default:
        return false;
    }
    return true;
}

void Mismatch_Switch_Press(Station& s) {
    if (s.push_cnt < 1) {
        ++s.push_cnt;
        return;
    }
    s.push_cnt = 0;
    s.MISMATCH_CHECK = (s.MISMATCH_CHECK == 1) ? 0 : 1;
    redraw(s);
}

// Returns when the program is to end: F10 or the menu's Exit (key 34), or the right button
// while a command is pending.
void Main_Loop(Station& s) {
    for (;;) {
        if (s.nUseMouse == 1) {
            if (LeftbPressed(s)) {
                while (LeftbPressed(s)) {
                }
                int x = 0, y = 0;
                MousePosition(s, &x, &y);
                Sel_key(s, x, y);
                Refuse_Without_Model(s);
            } else if (RightbPressed(s) && !no_model_loaded(s)) {
                while (RightbPressed(s)) {
                }
                // A waiting command (the standby, the label prompt) is left for the shut-down;
                // during a cycle step the click is dropped and the cycle runs to its result.
                if (s.key != 0 && !cycle_step(s.key)) return;
                if (s.key == 0) {
                    s.Old_Key = 0;
                    if (s.work_method == 1 && (s.WhatModel == 0 || s.flag_SN == 0)) {
                        s.key = 27;
                        Unlabelled_Cycle_Buffers(s);  // no earlier label's serial number
                        s.start_t = clock(s);  // no label starts this cycle's time
                    }
                }
            }
        }
        for (int i = 0; i < 256; ++i) s.data[i] &= 0xFF;

        switch (s.key) {
        case 24:
            s.key = 0;
            // A load that did not complete has left the station as it was: the switch of the
            // mismatch check is not armed by it either.
            if (Load_File(s) == 1) {
                s.nFirstCheck = 0;
                Empty_OldBarcode(s);
                if (s.work_method == 1 && s.nUseMismatch == 0 && s.MISMATCH_CHECK != 0) s.key = 99;
            }
            break;
        case 26:
            Record_Step(s, "read back");
            if (Read_eeprom(s) < 0) after_failure(s, true);
            s.key = s.Old_Key;
            redraw(s);
            break;
        case 27:
            Record_Step(s, "write");
            clrscr(s);
            if (WriteEDID(s) == 1) {
                s.key = 26;
                if (s.build.loop_waits_by_model) wait_by_model(s);
            } else {
                after_failure(s, true);
                redraw(s);
                s.key = s.Old_Key;
            }
            break;
        case 30:
            Record_Step(s, "video card");
            if (Read_ddc1_2b(s) < 0) {
                Clr_buffer(s);
                Record_Held(s);
                while (InSignal_Reset(s, 0) == 0) {
                }
            }
            s.key = s.Old_Key;
            redraw(s);
            break;
        case 33:
            if (s.work_method == 1)
                Read_Barcode(s, s.WhatModel);
            else
                standby(s);
            break;
        case 99:
            if (s.work_method == 1) Mismatch_Switch_Press(s);
            s.key = 0;
            break;
        case 34:
            break;
        default:
            // Not a command of this loop: back to idle.
            if (!Common_Command(s)) s.key = 0;
            break;
        }
        Record_Pass_End(s);
        if (s.key == 34) return;
    }
}

void Station_Shutdown(Station& s) {
    if (s.build.has_mode_op) Mode(s, 3);
    Port_init(s);
    Write_MCR(s, 0, 0);
    Write_MCR(s, 1, 0);
}

}  // namespace station
