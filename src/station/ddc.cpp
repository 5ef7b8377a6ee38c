#include "station/ddc.h"

#include "data/modelinf.h"
#include "data/param.h"
#include "link/pciic.h"
#include "pqs/serial.h"
#include "station/video.h"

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

void Main_Loop(Station& s) {
    for (;;) {
        if (s.nUseMouse == 1) {
            if (LeftbPressed(s)) {
                while (LeftbPressed(s)) {
                }
                int x = 0, y = 0;
                MousePosition(s, &x, &y);
                Sel_key(s, x, y);
                if ((s.key == 33 || s.key == 29) && s.EepromSave_FG != 0xA0 && s.McuSave_FG != 0xA0) s.key = 0;
            }
        }
        for (int i = 0; i < 256; ++i) s.data[i] &= 0xFF;
        switch (s.key) {
        case 0: {
            int r = GetFunctionKey(s);
            if (r == 1) {
                if ((s.key == 33 || s.key == 29) && s.EepromSave_FG != 0xA0 && s.McuSave_FG != 0xA0) s.key = 0;
            } else if (r == 2) {
                Clr_buffer(s);
                s.key = 0;
            } else {
                s.key = 0;
            }
            break;
        }
        case 34:
            break;
        default:
            s.key = 0;
            break;
        }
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
