// The EDID 2.0 build's model lookup: where the monitor keeps its block and which buyer's label
// rules apply; and its F1 information screen.
#include "data/modelinf2.h"

#include <cstdio>

#include "data/model_lookup.h"
#include "data/model_table2.h"
#include "data/param2.h"
#include "station/video.h"

namespace station {

namespace {

// Built-in records in use: index 0 to ModelCount - 'a' (the entries added after them always are).
size_t builtin_in_use(const Station& s, size_t builtin) {
    const long n = static_cast<long>(s.ModelCount) - 'a' + 1;
    if (n <= 0) return 0;
    return static_cast<size_t>(n) < builtin ? static_cast<size_t>(n) : builtin;
}

void refuse_key(Station& s) { bioskey_read(s); }

}  // namespace

int Count_ModelInfo_edid2(Station& s) {
    s.ModelCount = 'a' + static_cast<int>(kModelInfo2Count) - 1;
    return s.ModelCount;
}

int R_Model_Info_edid2(Station& s) {
    // A model the table does not know is kept in neither store: the station cannot serve it.
    s.EepromSave_FG = 0xAF;
    s.McuSave_FG = 0xAF;
    const ModelTable& table = model_table(s);
    const size_t builtin_used = builtin_in_use(s, table.builtin_count);
    for (size_t i = 0; i < table.entries.size(); ++i) {
        if (i < table.builtin_count && i >= builtin_used) continue;
        ModelFields f;
        if (!read_model_record(table.entries[i].record, true, f)) continue;
        if (f.id[0] != (s.data[1] & 0xFF) || f.id[1] != (s.data[2] & 0xFF) || f.code[0] != (s.data[3] & 0xFF) ||
            f.code[1] != (s.data[4] & 0xFF))
            continue;
        for (int k = 0; k < 16; ++k) s.Startaddr[k] = f.mcu[k];
        s.EepromSave_FG = f.eeprom_flag;
        s.McuSave_FG = f.mcu_flag;
        break;
    }
    const int id = ((s.data[1] & 0xFF) << 8) | (s.data[2] & 0xFF);
    s.WhatModel = 0;
    for (size_t i = 0; i < kBuyerId2Count; ++i)
        if (kBuyerIds2[i].id == id) s.WhatModel = buyer_index(s.build.program, kBuyerIds2[i].buyer);

    if (s.work_method == 2 && s.McuSave_FG == 0xA0) {
        ERROR_edid2(s);
        WriteString(s, 12, 1, " This Program verify only EEPROM by using Video Card. ", 0x47);
        WriteString(s, 12, 2, "                                                       ", 0x47);
        WriteString(s, 12, 3, " But This Model verify EEPROM and MICOM...!!           ", 0x47);
        WriteString(s, 12, 4, "                                                       ", 0x47);
        WriteString(s, 20, 20, " Any key Hit to continue.....!", 0x07);
        refuse_key(s);
        s.EepromSave_FG = s.McuSave_FG = 0xAF;
        return -1;
    }
    if (s.EepromSave_FG != 0xA0 && s.McuSave_FG != 0xA0) {
        clrscr(s);
        WriteString(s, 40, 20, " The Mode is not save on EEPROM/MICOM ", 0x47);
        WriteString(s, 40, 21, " Any key Hit to continue.....!        ", 0x47);
        refuse_key(s);
        return -1;
    }
    return 1;
}

void InfoView_edid2(Station& s) {
    clrscr(s);
    WriteString(s, 10, 0, " EDID DATA(ORIGN.) HEX VIEW ", 0x20);
    char cell[8];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(cell, sizeof cell, "%.2X", i);
        WriteString(s, 4 + 3 * i, 1, cell, 0x70);
        WriteString(s, 1, 2 + i, cell, 0x70);
    }
    for (int k = 0; k < 256; ++k) {
        std::snprintf(cell, sizeof cell, "%.2X", s.data[k] & 0xFF);
        WriteString(s, 4 + 3 * (k % 16), 2 + k / 16, cell, s.data[k] == s.data1[k] ? 0x2E : 0x47);
    }
    // The differing bytes, 13 to a row on rows 20 to 25: 78 at the most.
    int shown = 0;
    for (int k = 0; k < 256 && shown < 78; ++k) {
        if (s.data[k] == s.data1[k]) continue;
        if (shown % 13 == 0) gotoxy(s, 2, 20 + shown / 13);
        cprintf(s, "%.2X=%.2X ", k, s.data1[k] & 0xFF);
        ++shown;
    }
    gotoxy(s, 55, 3);
    cprintf(s, "* 2Bi Support : %s", s.McuSave_FG == 0xA0 ? "Yes" : "No");
    int prompt_row = 6;
    if (s.McuSave_FG == 0xA0) {
        // The addresses stay in the panel right of the grid (columns 55 to 79): "Address ==> "
        // and four on row 4, then eight to a row; the prompt moves below them.
        gotoxy(s, 55, 4);
        cprintf(s, "Address ==> ");
        for (int k = 0; k < 16; ++k) {
            if (k == 4 || k == 12) gotoxy(s, 55, k == 4 ? 5 : 6);
            cprintf(s, "%3X", s.Startaddr[k] & 0xFFFF);
        }
        prompt_row = 7;
    }
    gotoxy(s, 55, prompt_row);
    cprintf(s, "Any key hit to continue.!");
    bioskey_read(s);
}

}  // namespace station
