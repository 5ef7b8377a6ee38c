// The model lookup: where the monitor keeps its EDID, which buyer's rules apply, whether the
// model carries colour data and a serial number; the product-code check against the MCU's list
// and the F1 information screen.
#include "data/modelinf.h"

#include <cstring>

#include "data/model_lookup.h"
#include "data/model_table.h"
#include "link/iic_com.h"
#include "link/mcu.h"
#include "link/pciic.h"
#include "station/video.h"

namespace station {

namespace {

constexpr int kDescriptorStart[4] = {54, 72, 90, 108};

// What the releases' lookups differ in (one switch point: lookup_rules).
struct LookupRules {
    // Release 4.40 ends every lookup alike: the command-line mismatch options, the serial-number
    // flag, then the read-back wait question for EEPROM-only models (release 4.45 has neither
    // the options' override nor the question; its TELVANO step calls an empty Chk_Morvat).
    bool common_end;
    bool foskel_has_serial;  // FOSKEL models carry a serial number without a descriptor for it
};

const LookupRules& lookup_rules(const Station& s) {
    static constexpr LookupRules k445 = {.common_end = false, .foskel_has_serial = true};
    static constexpr LookupRules k440 = {.common_end = true, .foskel_has_serial = false};
    switch (s.build.program) {
    case Program::Stamp440:
    case Program::QcStamp: return k440;
    case Program::Stamper:
    case Program::Stamper2: break;
    }
    return k445;
}

void set_buyer(Station& s, Buyer b) { s.WhatModel = buyer_index(s.build.program, b); }
bool is_buyer(const Station& s, Buyer b) { return buyer_of(s.build.program, s.WhatModel) == b; }

size_t record_count() { return std::strlen(ModelInfo) / kModelRecordLength; }

int manufacturer_id(const Station& s) { return ((s.data[8] & 0xFF) << 8) | (s.data[9] & 0xFF); }

bool find_buyer(int id, Buyer& buyer) {
    for (size_t i = 0; i < kBuyerIdCount; ++i) {
        if (kBuyerIds[i].id == id) {
            buyer = kBuyerIds[i].buyer;
            return true;
        }
    }
    return false;
}

bool is_zel_id(int id) {
    Buyer b{};
    return find_buyer(id, b) && b == Buyer::ZEL;
}

// The first matching record's storage flags and block addresses: the built-in positions up
// to ModelCount, then the entries added after them.
void apply_model_record(Station& s) {
    const ModelTable& table = model_table(s);
    for (size_t i = 0; i < table.entries.size(); ++i) {
        if (i < table.builtin_count && static_cast<long>(i) > s.ModelCount) continue;
        ModelFields f;
        if (!read_model_record(table.entries[i].record, false, f)) continue;
        if (f.id[0] != (s.data[8] & 0xFF) || f.id[1] != (s.data[9] & 0xFF) || f.code[0] != (s.data[10] & 0xFF) ||
            f.code[1] != (s.data[11] & 0xFF))
            continue;
        const int start = f.mcu[0];
        if (s.iVeltrinus_Option == 0xFF) {
            // The data file asks for the MCU alone, whatever the model normally does.
            s.EepromSave_FG = 0xAF;
            s.McuSave_FG = 0xA0;
            const int first = is_zel_id(manufacturer_id(s)) ? start - 0x80 : start;
            for (int k = 0; k < 16; ++k) s.Startaddr[k] = first + 8 * k;
        } else {
            for (int k = 0; k < 16; ++k) s.Startaddr[k] = start + 8 * k;
            s.EepromSave_FG = f.eeprom_flag;
            s.McuSave_FG = f.mcu_flag;
        }
        return;
    }
}

// The ZEL Q31 and Q37 keep their EDID out of the MCU, recognised by the monitor name.
void zel_names(Station& s) {
    for (int base : kDescriptorStart) {
        if (s.data[base + 3] != 0xFC) continue;
        char name[8] = {};
        for (int i = 0; i < 7; ++i) name[i] = static_cast<char>(s.data[base + 5 + i]);
        if (std::strcmp(name, "ZEL Q31") == 0 || std::strcmp(name, "ZEL Q37") == 0) s.McuSave_FG = 0xAF;
    }
}

void buyer_rules(Station& s, Buyer buyer) {
    switch (buyer) {
    case Buyer::ARVELO:
        s.MISMATCH_CHECK = ((s.data[10] & 0xFF) == kArveloNoMismatchCode[0] &&
                            (s.data[11] & 0xFF) == kArveloNoMismatchCode[1]) ? 0 : 1;
        Chk_CMS_Enable(s);
        break;
    case Buyer::ZEL:
        s.MISMATCH_CHECK = 1;
        zel_names(s);
        break;
    case Buyer::WINTAR:
        s.MISMATCH_CHECK = 1;
        break;
    case Buyer::PELTRA: {
        const int code = ((s.data[10] & 0xFF) << 8) | (s.data[11] & 0xFF);
        for (uint16_t c : kPeltraYabCodes)
            if (code == c) set_buyer(s, Buyer::YAB);
        break;
    }
    case Buyer::TELVANO:
        // Release 4.45 keeps the call (the question itself exists only in release 4.40,
        // which asks it once for every buyer at the end of the lookup).
        if (!lookup_rules(s).common_end) Chk_Morvat(s);
        break;
    default:
        break;
    }
}

}  // namespace

int Count_ModelInfo(Station& s) {
    s.ModelCount = static_cast<int>(record_count()) - 1;
    return s.ModelCount;
}

void Chk_CMS_Enable(Station& s) {
    s.flag_CMS = 0;
    // The first colour-data descriptor decides: 0x0D is the newer ARVELO colour model.
    for (int base : kDescriptorStart) {
        const int tag = s.data[base + 3];
        if (tag == 0x0D) {
            s.flag_CMS = 1;
            set_buyer(s, Buyer::NEW_ARVEL);
            return;
        }
        if (tag == 0x0E || tag == 0x0F) {
            s.flag_CMS = 1;
            return;
        }
    }
}

void Chk_SN_Enable(Station& s) {
    for (int base : kDescriptorStart) {
        if (s.data[base + 3] == 0xFF) {
            s.flag_SN = 1;
            return;
        }
    }
    if (lookup_rules(s).foskel_has_serial && is_buyer(s, Buyer::FOSKEL)) {
        s.flag_SN = 1;
    } else if (is_buyer(s, Buyer::VEK)) {
        const bool zero_serial = s.data[12] == '0' && s.data[13] == '0' && s.data[14] == '0' && s.data[15] == '0';
        if (!zero_serial) s.flag_SN = 1;
    } else if ((is_buyer(s, Buyer::ARVELO) || is_buyer(s, Buyer::ARVELO_K) || is_buyer(s, Buyer::NEW_ARVEL)) &&
               s.flag_CMS == 1) {
        s.flag_SN = 1;
    }
}

void Chk_Morvat(Station& s) {
    if (!lookup_rules(s).common_end) return;
    if (s.EepromSave_FG != 0xA0 || s.McuSave_FG != 0xAF || s.flag_CMS != 0) return;
    gotoxy(s, 21, 14);
    cprintf(s, "Ex) 1: 1.5 sec for Any model / 2: 3.0 sec for Old MORVAT");
    gotoxy(s, 21, 13);
    cprintf(s, "What do you want delay time for MORVAT chass.?( 1 or 2 )");
    // A load whose answers are given ahead (the bench's preload) answers this one too.
    if (s.preset_load.running) s.flag_Morvat = s.preset_load.readback_wait == 2 ? 2 : 1;
    while (!s.preset_load.running) {
        const int c = bioskey_read(s) & 0xFF;
        if (c == '1' || c == '2') {
            s.flag_Morvat = c - '0';
            break;
        }
    }
    gotoxy(s, 21, 14);
    cprintf(s, "%57s", "");
    gotoxy(s, 21, 13);
    cprintf(s, "%57s", "");
}

int R_Model_Info(Station& s) {
    s.EepromSave_FG = 0xA0;
    s.McuSave_FG = 0xAF;
    apply_model_record(s);
    const LookupRules& rules = lookup_rules(s);
    if (rules.common_end) s.flag_Morvat = 0;
    s.MISMATCH_CHECK = 0;
    s.flag_CMS = 0;
    s.flag_SN = 0;

    Buyer buyer = Buyer::BASIC;
    if (!find_buyer(manufacturer_id(s), buyer)) buyer = Buyer::BASIC;
    set_buyer(s, buyer);
    buyer_rules(s, buyer);

    if (rules.common_end) {
        // Release 4.40 lets the command line override the mismatch check for every buyer.
        if (s.nUseMismatch == 0) s.MISMATCH_CHECK = 0;
        if (s.nAllMismatchCheck == 1) s.MISMATCH_CHECK = 1;
        Chk_SN_Enable(s);
        Chk_Morvat(s);
    } else {
        Chk_SN_Enable(s);
    }
    return 1;
}

int Product_Code_In_List(const Station& s) {
    const int n = s.data1[3];
    if (s.data1[0] != 0x00 || s.data1[1] != 0xDD || s.data1[2] != 0xC0 || n < 1 || n > 15) return 0;
    for (int j = 0; j < n; ++j) {
        const int16_t* e = &s.data1[4 + 3 * j];
        if (e[0] == (s.data[9] & 0xFF) && e[1] == (s.data[10] & 0xFF) && e[2] == (s.data[11] & 0xFF)) return 1;
    }
    return -1;
}

int ComapreProductCode(Station& s) {
    // Only a model with an MCU copy has a list to compare with.
    if (s.McuSave_FG != 0xA0) return 0;
    gotoxy(s, 11, 9);
    cprintf(s, "Wait!!! Check Product code between MCU and data file... ");

    bool have_list = true;
    if (s.EepromSave_FG == 0xA0) {
        // A failed MCU read leaves data1 as it was: no list then, rather than an old one.
        have_list = ReadMcuEdid(s) == 1;
    } else {
        Receive_Block(s, 0, 128);
    }

    const int result = have_list ? Product_Code_In_List(s) : 0;
    gotoxy(s, 11, 9);
    cprintf(s, "%56s", "");
    return result;
}

void InfoView(Station& s) {
    clrscr(s);
    WriteString(s, 16, 0,
                s.analog_digital ? "  Digital EDID data(ORIGN. & READIG)  HEX   VIEW  "
                                 : "  Analog EDID data(ORIGN. & READIG)  HEX   VIEW  ",
                0x20);
    // 16 items of five characters to a row: each row's last blank wraps into column 1.
    gotoxy(s, 2, 2);
    for (int i = 0; i < 128; ++i) cprintf(s, "0x%.2X ", s.tmp_data[i] & 0xFF);
    gotoxy(s, 2, 11);
    for (int i = 0; i < 128; ++i) cprintf(s, "0x%.2X ", s.data1[i] & 0xFF);

    WriteString(s, 12, 19,
                s.EepromSave_FG == 0xA0 ? " This Model is Saving on EEPROM     " : " This Model is not Saving on EEPROM ",
                0x07);
    if (s.McuSave_FG == 0xA0) {
        WriteString(s, 12, 20, " This Model is Saving on MCU     ", 0x07);
        gotoxy(s, 14, 23);
        cprintf(s, "Address ==> ");
        for (int k = 0; k < 16; ++k) cprintf(s, "%3X", s.Startaddr[k]);
    } else {
        WriteString(s, 12, 20, " This Model is not Saving on MCU ", 0x07);
    }
    gotoxy(s, 6, 25);
    cprintf(s, "for Exit,Any key hit...!");
    bioskey_read(s);
}

}  // namespace station
