// EEPROM access: the page writer with read-back after every page and its speed ladder, the
// whole-block read-back with retries, and the serial number taken from what was read.
#include "link/iic_com.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "colour/color_v2.h"
#include "data/param.h"
#include "data/param2.h"
#include "link/adapter_bus.h"
#include "link/mcu.h"
#include "link/mcu2.h"
#include "link/pciic.h"
#include "link/verify.h"
#include "pqs/pqs.h"
#include "serial_no/barcode2.h"
#include "serial_no/buyer_table.h"
#include "serial_no/mismatch.h"
#include "station/ddc_qc.h"
#include "station/record.h"
#include "station/video.h"
#include "viewer/decoding.h"

namespace station {

namespace {

constexpr int kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

int first_channel(const Station& s) { return s.nUseJigPortNo == 3 ? 0 : s.nUseJigPortNo; }

int block_sum(const Station& s, int from) {
    int sum = 0;
    for (int i = from; i < from + 128; ++i) sum += s.data1[i];
    return sum & 0xFF;
}

// What differs between the page writers of the 4.4x builds.
struct WriterForm {
    void (*read_page)(Station& s, int p, int ch);
    void (*show_first)(Station& s, int n, int ch);
    void (*show_second)(Station& s, int n);
};

int write_ladder(Station& s, const WriterForm& f) {
    // The header goes into both EDIDs whatever the files said. A file with a broken header had
    // its checksum computed over that header at the load: the checksum moves with the header,
    // so that the block keeps the sum it had.
    for (int16_t* buf : {s.data, s.data2}) {
        int change = 0;
        for (int i = 0; i < 8; ++i) {
            change += kHeader[i] - buf[i];
            buf[i] = int16_t(kHeader[i]);
        }
        buf[127] = int16_t((buf[127] - change) & 0xFF);
    }
    int n = s.max_byte1 == 256 ? 256 : 128;
    int ch = first_channel(s);
    f.show_first(s, n, ch);
    for (;;) {
        bool level_ok = false;
        for (int pass = 1; pass <= 2 && !level_ok; ++pass) {
            bool page_failed = false;
            for (int p = 0; p < n && !page_failed; p += 8) {
                bool ok = false;
                for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
                    if (attempt > 0) Record_Retry(s);
                    send_iic(s, p, ch);
                    f.read_page(s, p, ch);
                    ok = true;
                    for (int k = p; k < p + 8; ++k)
                        if (!DataCompare(s, k, ch)) ok = false;
                }
                page_failed = !ok;
            }
            if (page_failed) break;
            level_ok = block_sum(s, 0) == 0 && (n != 256 || block_sum(s, 128) == 0);
        }
        if (level_ok) {
            if (s.nUseJigPortNo == 3 && ch == 0) {
                ch = 3;
                n = s.max_byte2 == 256 ? 256 : 128;
                f.show_second(s, n);
                delay(s, 500);
                continue;
            }
            return 1;
        }
        // Slow the bus down and start the channel again from page 0 (an I2C adapter has its
        // own clock: one level only).
        if (!Adapter_Bus(s) && ++s.T < 5) continue;
        s.T = 1;
        return ch == 3 ? -2 : -1;
    }
}

void page_read_stamper(Station& s, int p, int ch) { receive_iic(s, p, 8, ch); }
void page_read_440(Station& s, int p, int ch) { receive_iic(s, p, ch); }

void show_write_stamper(Station& s, int n, int) {
    gotoxy(s, 21, 11);
    cprintf(s, "Write EDID to EEPROM(%d, %d bytes)...  Wait(%d)...!!!", s.n2bi_Line, n, s.T);
}
void show_second_stamper(Station& s, int n) {
    gotoxy(s, 21, 12);
    cprintf(s, "Write EDID to EEPROM in Digital(%d bytes)..  Wait(%d)...!!!", n, s.T);
}
void show_write_qc(Station& s, int n, int ch) {
    gotoxy(s, 21, 11);
    if (ch == 0) cprintf(s, "Write EDID to EEPROM in Analog(%d byte)...  Wait(%d)...!!!", n, s.T);
    else cprintf(s, "Write EDID to EEPROM in Digital(%d byte)...  Wait(%d)...!!!", n, s.T);
}
void show_second_qc(Station& s, int n) { show_write_qc(s, n, 3); }

}  // namespace

int Write_Eeprom(Station& s) {
    switch (s.build.program) {
    case Program::Stamp440: return Write_Eeprom_440(s);
    case Program::QcStamp: return Write_Eeprom_qc(s);
    case Program::Stamper2: return Write_Eeprom_edid2(s);
    case Program::Stamper: break;
    }
    return write_ladder(s, {page_read_stamper, show_write_stamper, show_second_stamper});
}

int Write_Eeprom_440(Station& s) {
    return write_ladder(s, {page_read_440, show_write_stamper, show_second_stamper});
}

int Write_Eeprom_qc(Station& s) {
    Clr_buffer(s);
    if (Find_InterfaceBoard_Type(s) != 1) {
        bioskey_read(s);
        return -2;
    }
    return write_ladder(s, {page_read_440, show_write_qc, show_second_qc});
}

namespace {
// stamper2: page p read back into data1 (3T after), true when its 8 entries are data's.
bool page_reads_back_edid2(Station& s, int p) {
    receive_iic8(s, p);
    Delay(s, 3 * s.T);
    for (int k = p; k < p + 8; ++k)
        if (s.data[k] != s.data1[k]) return false;
    return true;
}
}  // namespace

int Write_Eeprom_edid2(Station& s) {
    Clr_buffer(s);
    s.n2bi_Line = 1;
    s.T = 1;
    gotoxy(s, 21, 10);
    cprintf(s, "Write EDID to EEPROM(%d)...  Wait...!!!(%d)", s.n2bi_Line, static_cast<int>(s._1_micro_sec));
    for (int i = 0; i < 256; ++i) s.data1[i] = 0;
    // One extra level at T = 1 after T = 10, once per write.
    bool extra_level_used = false;
    for (;;) {
        bool level_ok = false;
        for (int pass = 1; pass <= 2 && !level_ok; ++pass) {
            bool page_failed = false;
            for (int p = 0; p < 256 && !page_failed; p += 8) {
                bool ok = false;
                for (int attempt = 0; attempt < 10 && !ok; ++attempt) {
                    if (attempt > 0) Record_Retry(s);
                    send_iic(s, p);
                    Delay(s, 3 * s.T);
                    ok = page_reads_back_edid2(s, p);
                }
                page_failed = !ok;
            }
            if (page_failed) break;
            int sum = 0;
            for (int i = 0; i < 256; ++i) sum += s.data1[i];
            level_ok = (sum & 0xFF) == 0;
        }
        if (level_ok) return 1;
        if (extra_level_used || Adapter_Bus(s)) {
            s.T = 1;
            return -1;
        }
        if (s.T < 10) {
            ++s.T;
            continue;
        }
        s.T = 1;
        extra_level_used = true;
    }
}

int Check_Eeprom_Block_edid2(Station& s) {
    // Each page was checked as it was written, but the monitor on the jig may have been
    // changed since (or its EEPROM lost): the OK goes by what it holds now. A page is read
    // up to as many times as the writer tries it.
    for (int p = 0; p < 256; p += 8) {
        bool ok = false;
        for (int attempt = 0; attempt < 10 && !ok; ++attempt) {
            if (attempt > 0) Record_Retry(s);
            ok = page_reads_back_edid2(s, p);
        }
        if (!ok) {
            Record_Read_Back(s, 0, p + 8);
            return -1;
        }
    }
    Record_Read_Back(s, 0, 256);
    return 1;
}

namespace {

// What differs between the read-backs of the 4.4x builds.
struct ReaderForm {
    int retries;
    bool retries_per_eeprom;   // the retry counter starts again for the second EEPROM
    bool qc_build;             // board check in every mode, its messages, waits for keys
    int (*finish)(Station& s, const ReaderForm& f);  // the read-back's result once the EDID is verified
};

// The EEPROM that kept reading otherwise: the differences, the build's error lines; -2.
int read_failure(Station& s, const ReaderForm& f, int ch, int n) {
    Report_Read_Difference(s, ch, n);
    Adapter_Show_Error(s, 19);
    if (f.qc_build) {
        WriteString(s, 40, 2, s.nUseJigPortNo == 3 ? " Read EEPROM error in Digital" : " Read EEPROM error in Analog.", 0x07);
        WriteString(s, 40, 24, "    Any Hit key.......", 0x07);
        Record_Held(s);  // the row is kept before the wait for the key
        bioskey_read(s);
    } else {
        WriteString(s, 17, 2,
                    ch == 3 ? "      ERROR :  Read from EEPROM in Digital     "
                            : "      ERROR :  Read from EEPROM in Analog      ",
                    0x2E);
        WriteString(s, 40, 24, "    Any Hit key.......", 0x07);
    }
    s.nFirstCheck = 0;
    return -2;
}

// The monitor read again after a label check that waited for the operator's second label: it
// may have been changed on the jig meanwhile, and the OK goes by what it holds now. 0 when every
// store still holds the EDID, else the read-back's failure with its picture (-2 an EEPROM, -3
// the MCU copy).
int still_holds(Station& s, const ReaderForm& f) {
    if (s.EepromSave_FG == 0xA0) {
        for (int ch = first_channel(s);; ch = 3) {
            const int n = (ch == 3 ? s.max_byte2 : s.max_byte1) == 256 ? 256 : 128;
            bool same = false;
            for (int attempt = 0; attempt <= f.retries && !same; ++attempt) {
                if (attempt > 0) Record_Retry(s);
                Receive_Block(s, ch, n);
                same = true;
                for (int i = 0; i < n && same; ++i) same = DataCompare(s, i, ch);
            }
            if (!same) return read_failure(s, f, ch, n);
            if (!(s.nUseJigPortNo == 3 && ch == 0)) break;
        }
    }
    if (s.McuSave_FG == 0xA0 && ReadMcuDataN_Check(s) != 1) {
        if (f.qc_build) bioskey_read(s);
        return -3;
    }
    return 0;
}

// A set/box label check; when it passed after waiting for the operator, the stores are read
// again before the OK. 1 for the OK, else what refused it (the check's -1, or the read's).
int checked_label_still_holds(Station& s, const ReaderForm& f, int (*check)(Station&)) {
    const unsigned long keys = s.m.keys_read;
    const int r = check(s);
    if (r != 1) return r;
    if (s.m.keys_read == keys) return 1;
    const int again = still_holds(s, f);
    return again ? again : 1;
}

// A monitor whose report to the PQS host would drop its label or serial number (too long for
// a frame) is refused before its OK: -4, with the text on the error screen.
int refused_for_pqs(Station& s) {
    std::string too_long;
    if (PQS_Report_Fits(s, too_long)) return 0;
    ERROR(s, "      Too long for PQS : not reported.       ");
    char line[96];
    std::snprintf(line, sizeof line, "%.30s: %zu characters, a PQS frame holds %d", too_long.c_str(), too_long.size(),
                  kPqsTextMax);
    WriteString(s, 17, 19, line, 0x74);
    return -4;
}

int finish_stamper(Station& s, const ReaderForm& f) {
    switch (s.work_method) {
    case 3:
        if (s.flag_CMS) Dco_ColorCoef(s);
        Display_Serial_No_For_QC(s);
        if (const int r = refused_for_pqs(s)) return r;
        OK(s);
        break;
    case 1: {
        const int r = checked_label_still_holds(s, f, Label_Check_After_Write);
        if (r == 1) OK(s);
        if (r < -1) return r;  // the monitor changed while the station waited: as a failed read
        break;
    }
    default:
        if (const int r = refused_for_pqs(s)) return r;
        OK(s);
        break;
    }
    return 1;
}
int finish_qc(Station& s, const ReaderForm& f) {
    switch (s.work_method) {
    case 3:
        if (s.flag_CMS) Dco_ColorCoef(s);
        if (const int r = OK(s); r != 1) return r;
        s.qc_key = Display_Serial_No_For_QC_qc(s);
        break;
    case 1:
        if (const int r = OK(s); r != 1) return r;
        break;
    default: {
        int r = checked_label_still_holds(s, f, Label_Check_After_Read_qc);
        if (r == 1) r = OK(s);
        if (r < -1) return r;
        break;
    }
    }
    return 1;
}

constexpr ReaderForm kQcReader = {3, true, true, finish_qc};

int read_eeprom_4x(Station& s, const ReaderForm& f) {
    int n = s.max_byte1 == 256 ? 256 : 128;
    if (f.qc_build || s.work_method != 1) {
        if (Find_InterfaceBoard_Type(s) != 1) {
            if (f.qc_build) {
                bioskey_read(s);
                Display_data(s, s.analog_digital);
            }
            return -2;
        }
    }
    clrscr(s);
    gotoxy(s, 21, 9);
    if (f.qc_build) cprintf(s, "Read EDID from EEPROM in Analog(%d bytes)...  Wait...!!!", n);
    else cprintf(s, "Read EDID from EEPROM in Analog...  Wait(%d)...!!!", s.T);
    const bool qc = s.work_method == 3;
    int ch = first_channel(s);
    int retry = 0;
    for (;;) {
        Receive_Block(s, ch, n);
        if (qc) Change_EDID_Data_For_QC(s, ch, n);
        bool same = true;
        for (int i = 0; i < n && same; ++i) same = DataCompare(s, i, ch);
        if (!same) {
            if (retry < f.retries) {
                if (qc) Unchange_EDID_Data_For_QC(s, ch, n);
                ++retry;
                Record_Retry(s);
                delay(s, 10);
                continue;
            }
            const int r = read_failure(s, f, ch, n);
            if (qc) Unchange_EDID_Data_For_QC(s, ch, n);
            return r;
        }
        gotoxy(s, 21, 9);
        if (f.qc_build) cprintf(s, "Read EDID from EEPROM in Analog...  Good...!!!");
        else cprintf(s, "Read EDID from EEPROM in Analog...  Good(%d)...!!!", s.T);
        // In write mode too: the MCU copy was checked before the EEPROM was written, but the
        // monitor may have been changed since, and the OK must not stand on another monitor's copy.
        if (s.EepromSave_FG == 0xA0 && s.McuSave_FG == 0xA0) {
            delay(s, 60);
            if (ReadMcuDataN_Check(s) != 1) {
                if (f.qc_build) bioskey_read(s);
                return -3;
            }
        }
        if (s.nUseJigPortNo == 3 && ch == 0) {
            n = s.max_byte2 == 256 ? 256 : 128;
            gotoxy(s, 21, 10);
            if (f.qc_build) cprintf(s, "Read EDID from EEPROM in Digital(%d bytes)..  Wait...!!!", n);
            else cprintf(s, "Read EDID from EEPROM in Digital(%d bytes..  Wait...!!!", n);
            ch = 3;
            if (f.retries_per_eeprom) retry = 0;
            delay(s, 500);
            continue;
        }
        break;
    }
    return f.finish(s, f);
}

}  // namespace

int Label_Check_After_Write(Station& s) {
    // By the buyer's name: the releases number their buyer rows differently.
    switch (buyer_of(s.build.program, s.WhatModel)) {
    case Buyer::ZEL: return ZEL_mismatch_check(s);
    case Buyer::VEK: return 1;
    default: return ElseBuyer_mismatch_check(s);
    }
}

int Label_Check_After_Read_qc(Station& s) {
    switch (buyer_of(s.build.program, s.WhatModel)) {
    case Buyer::ARVELO: return ARVELO_mismatch_check(s);
    case Buyer::ZEL: return ZEL_mismatch_check_qc(s);
    default: return 1;
    }
}

void Receive_Block(Station& s, int ch, int n) {
    switch (s.build.program) {
    case Program::Stamp440:
    case Program::QcStamp: receive_iic_128(s, ch, n); break;
    case Program::Stamper:
    case Program::Stamper2: receive_iic(s, 0, n, ch); break;
    }
    Record_Read_Back(s, ch, n);
}

int Read_eeprom(Station& s) {
    switch (s.build.program) {
    case Program::Stamp440: return Read_eeprom_440(s);
    case Program::QcStamp: return Read_eeprom_qc(s);
    case Program::Stamper2: return Read_eeprom_edid2(s);
    case Program::Stamper: break;
    }
    return Read_eeprom_stamper(s);
}

int Read_eeprom_stamper(Station& s) { return read_eeprom_4x(s, {3, true, false, finish_stamper}); }
int Read_eeprom_440(Station& s) { return read_eeprom_4x(s, {2, false, false, finish_stamper}); }
int Read_eeprom_qc(Station& s) { return read_eeprom_4x(s, kQcReader); }

namespace {
// The whole block into data1 (and tmp_data), every byte twice (data2 holds the first read); a
// byte whose reads never agree keeps its last read and the verification decides.
void read_block_edid2(Station& s) {
    for (int i = 0; i < 256; ++i) s.data2[i] = s.data1[i] = 0;
    const bool two_bi = s.n2bi_Line == 1;
    auto read_byte = [&](int addr) {
        if (two_bi) receive_iic(s, addr);
        else receive_iic_2Bplus(s, addr);
    };
    for (int addr = 0; addr < 256; ++addr) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            read_byte(addr);
            s.data2[addr] = s.data1[addr];
            Delay(s, 3 * s.T);
            read_byte(addr);
            Delay(s, 3 * s.T);
            if (s.data1[addr] == s.data2[addr]) break;
        }
        s.tmp_data[addr] = s.data1[addr];
    }
}

int read_failure_edid2(Station& s) {
    Adapter_Show_Error(s, 19);
    WriteString(s, 40, 23, "    Read EEPROM error.......", 0x07);
    WriteString(s, 40, 24, "    Any Hit key.......", 0x07);
    bioskey_read(s);
    s.nFirstCheck = 0;
    return -2;
}

// The block and the MCU copy read again against what was verified: 0 when both still hold it.
int eeprom_still_holds_edid2(Station& s) {
    read_block_edid2(s);
    if (Check_DDC_Data(s) != 1) return read_failure_edid2(s);
    if (s.McuSave_FG == 0xA0) {
        const int r = Read_Mcu_Copy_edid2(s);
        if (r != 1) return r;
    }
    return 0;
}
}  // namespace

int Stores_Still_Hold(Station& s) {
    switch (s.build.program) {
    case Program::QcStamp:
        if (s.work_method == 2) return Video_Card_Still_Holds(s);
        return still_holds(s, kQcReader);
    case Program::Stamper2:
        if (s.work_method == 2) return Video_Card_Still_Holds_edid2(s);
        return eeprom_still_holds_edid2(s);
    case Program::Stamper:
    case Program::Stamp440: break;
    }
    // Their result screens pulse after 0.1 s: the verification stands.
    return 0;
}

int Read_eeprom_edid2(Station& s) {
    if (Find_InterfaceBoard_Type(s) != 1) {
        clrscr(s);
        Display_data_edid2(s, s.tno);
        return -2;
    }
    gotoxy(s, 21, 10);
    cprintf(s, "Read EDID to EEPROM...  Wait...!!!");
    read_block_edid2(s);
    clrscr(s);
    const bool qc = s.work_method == 3;
    if (qc) Change_EDID_Data_For_QC(s);
    if (Check_DDC_Data(s) != 1) {
        const int r = read_failure_edid2(s);
        if (qc) Unchange_EDID_Data_For_QC(s);
        return r;
    }
    if (s.McuSave_FG == 0xA0) {
        const int r = Read_Mcu_Copy_edid2(s);
        if (r != 1) return r;
    }
    if (qc) {
        if (const int r = OK_edid2(s); r != 1) return r;
        Display_Serial_No_For_QC_edid2(s);
    } else if (buyer_of(s.build.program, s.WhatModel) == Buyer::ZEL) {
        const unsigned long keys = s.m.keys_read;
        if (ZEL_mismatch_check_edid2(s) != 1) return 1;
        // The check waited for the other label: the monitor on the jig may have been changed
        // meanwhile, and the OK goes by what it holds now.
        if (s.m.keys_read != keys)
            if (const int r = eeprom_still_holds_edid2(s)) return r;
        return OK_edid2(s);
    } else {
        return OK_edid2(s);
    }
    return 1;
}

int Read_Mcu_Copy_edid2(Station& s) {
    const bool qc = s.work_method == 3;
    int r = 0;
    for (int attempt = 0; attempt < 6; ++attempt)
        if ((r = ReadMcuEdid_edid2(s)) == 1) break;
    if (r != 1) {
        ERROR_edid2(s);
        WriteString(s, 46, 21, " Read error to MCU        ", 0x70);
        char line[40];
        std::snprintf(line, sizeof line, " Error No = %d            ", r);
        WriteString(s, 46, 22, line, 0x70);
        WriteString(s, 40, 23, "    Any Hit key.......", 0x07);
        bioskey_read(s);
        if (qc) Unchange_EDID_Data_For_QC(s);
        return -4;
    }
    if (Check_DDC_Data(s) != 1) {
        WriteString(s, 20, 2, "   The Result checked MCU EDID..!!!   ", 0x2E);
        WriteString(s, 40, 24, "    Any Hit key.......", 0x07);
        bioskey_read(s);
        if (qc) Unchange_EDID_Data_For_QC(s);
        return -3;
    }
    return 1;
}

int Display_Serial_No_For_QC(Station& s) {
    std::memset(s.szSetSerialNo, 0, sizeof s.szSetSerialNo);
    for (int d = 0; d < 4; ++d) {
        int start = 54 + 18 * d;
        // A serial-number descriptor, not a detailed timing whose byte 3 happens to be 0xFF.
        if (!is_serial_number_descriptor(s.data1 + start)) continue;
        std::memset(s.szSetSerialNo, 0, 14);
        int len = 0;
        for (; len < 13; ++len) {
            int c = s.data1[start + 5 + len] & 0xFF;
            if (c == 0x0A) {
                // Two buyers share one label form and differ only in the length of the number.
                const Buyer b = buyer_of(s.build.program, s.WhatModel);
                if (b == Buyer::WEDA_KAS && len == 9) s.WhatModel = buyer_index(s.build.program, Buyer::MUV);
                else if (b == Buyer::MUV && len == 10) s.WhatModel = buyer_index(s.build.program, Buyer::WEDA_KAS);
                break;
            }
            s.szSetSerialNo[len] = static_cast<unsigned char>(c);
        }
        s.szSetSerialNo[len] = 0;
        return 1;
    }
    return 0;
}

}  // namespace station
