// The EDID 2.0 build's label prompt and its buyers' label rules.
#include "serial_no/barcode2.h"

#include <cstdio>
#include <cstring>

#include "data/loaddata2.h"
#include "data/param2.h"
#include "platform/keyboard.h"
#include "serial_no/buyer_table.h"
#include "station/video.h"
#include "station/record.h"
#include "viewer/decoding2.h"

namespace station {

namespace {

constexpr uint16_t kEnter = platform::keys::Enter;
constexpr char kPrompt[] = " Press Right-Button or Scan-Barcode to START or '31' Key and Enter to Show menu";
constexpr char kRetry[] = " Retry scaning.(or '31' Enter to Exit)  ";
constexpr char kFormRefused[] = " Checking Barcode LABEL.......! ";
constexpr int kSerialFirst = 0x28, kSerialBytes = 16;

// Two key words end a label; both count as Enter wherever the reading loop tests for it.
bool is_enter(uint16_t w) { return w == kEnter || w == 0xE00D; }

// Gives -1 in every case, so a rule can return the refusal directly. The message is written after
// ERROR_edid2 has returned, so nothing that call draws can cover it.
int refuse(Station& s, const char* message, int attr) {
    ERROR_edid2(s);
    WriteString(s, 39, 21, message, attr);
    return -1;
}
int form_refused(Station& s) { return refuse(s, kFormRefused, 0x47); }

// The two label characters at `at` as a decimal number against the week in byte 5.
bool week_matches(const Station& s, int at) {
    // Callers check the length first, so both characters belong to the label. "2" and "7" give 2 *
    // 10 + 7 = 27, which must equal byte 5.
    const int week = (s.barbuff[at] - '0') * 10 + (s.barbuff[at + 1] - '0');
    return week == s.data[5];
}

// A 14-character label carries the 10-character form in its last ten characters.
void last_ten_to_front(Station& s) {
    // Rotates through a copy, as source and target overlap: "5ABC0123456789" becomes
    // "01234567895ABC". The four leading characters stay in barbuff behind the ten, so callers
    // must pass 10, not 14, to take.
    char t[kLabelMax + 1] = {};
    std::memcpy(t, s.barbuff + 4, 10);
    std::memcpy(t + 10, s.barbuff, 4);
    std::memcpy(s.barbuff, t, 14);
}

// The last step of every accepting rule: data is patched only once all the tests have passed, and
// count, not the text's length, decides how much goes in.
int take(Station& s, int count) {
    InsertSerialNo(s, count);
    return 1;
}

}  // namespace

// Clearing barcode first matters to the caller, which compares whole arrays: leftovers of a longer
// label would make two equal scans differ.
int Read_Label_edid2(Station& s, bool& too_long) {
    std::memset(s.barcode, 0, sizeof s.barcode);
    int n = 0;
    too_long = false;
    for (;;) {
        const uint16_t w = bioskey_read(s);
        if (is_enter(w)) {
            // A label that fills all the places has no Enter word behind it; an empty line returns
            // 0 with Enter in the first place.
            if (n < kLabelMax) s.barcode[n] = kEnter;
            return n;
        }
        // A key without a character (F1, an arrow) is no part of the label.
        if (!platform::keys::is_character(w)) continue;
        // No label has more than 30 characters: the rest of such a line is read and dropped.
        if (n == kLabelMax) {
            too_long = true;
            continue;
        }
        int c = w & 0xFF;
        if (c >= 'a' && c <= 'z') c -= 32;
        s.barcode[n++] = c;
    }
}

void InsertSerialNo(Station& s, int count) {
    if (count < 0) count = 0;
    if (count > kSerialBytes) count = kSerialBytes;
    // With count 8 the text fills 0x28 to 0x2F, 0x30 gets 0x0A and 0x31 to 0x37 get blanks. With
    // count 16 k never reaches count, so no 0x0A is written.
    for (int k = 0; k < kSerialBytes; ++k) {
        int16_t v = 0x20;
        // The step through uint8_t keeps a character above 0x7F from becoming a negative value in
        // the 16-bit element.
        if (k < count) v = static_cast<int16_t>(static_cast<uint8_t>(s.barbuff[k]));
        else if (k == count) v = 0x0A;
        s.data[kSerialFirst + k] = v;
    }
    Record_Serial_Written(s);
}

// Both ARVELO rows arrive here, and the label's length, not the chosen row, settles which one
// WhatModel ends up with. Lengths 10 and 14 leave before the week test, which applies to the other
// form alone.
int Analysis_Barcode_ARVELO_edid2(Station& s, int n) {
    if (n == 10 || n == 14) return Analysis_Barcode_ARVELO_KOREA_edid2(s, n);
    if (n < 3 || !week_matches(s, 1)) return refuse(s, " WEEK  CHECK...            ", 0x70);
    s.WhatModel = buyer_index(s.build.program, Buyer::ARVELO);
    return take(s, n);
}

int Analysis_Barcode_ARVELO_KOREA_edid2(Station& s, int n) {
    if (n == 14) {
        // Tested before the rotation, which moves this character from index 0 to index 10.
        if (s.barbuff[0] != '5') return form_refused(s);
        last_ten_to_front(s);
    } else if (n != 10) {
        return form_refused(s);
    }
    s.WhatModel = buyer_index(s.build.program, Buyer::ARVELO_K);
    return take(s, 10);
}

int Analysis_Barcode_BRON_edid2(Station& s, int n) { return n == 12 ? take(s, n) : form_refused(s); }

int Analysis_Barcode_JX_edid2(Station& s, int n) {
    Buyer variant = Buyer::JX;
    // A 14-character label without the leading "6" falls through to the length test and is refused
    // there.
    if (n == 14 && s.barbuff[0] == '6') {
        last_ten_to_front(s);
        variant = Buyer::JX_NoSerial;
    } else if (n != 10) {
        return form_refused(s);
    }
    // Index 3 counts in the ten-character form; on a 14-character label these are the characters
    // scanned at indices 7 and 8.
    if (!week_matches(s, 3)) return refuse(s, " YEAR/WEEK  CHECK...            ", 0x70);
    s.WhatModel = buyer_index(s.build.program, variant);
    return take(s, 10);
}

int Analysis_Barcode_ZEL_edid2(Station& s, int n) {
    // The second character alone separates the two label kinds; the full "1S" is demanded only
    // after the length test.
    const bool box = n >= 2 && s.barbuff[1] == 'S';
    s.What_label = box ? 1 : 2;
    // A set label under three characters passes this test but fails the next one, with the other
    // message.
    if ((box && n >= 11 && n <= 15) || (!box && n >= 3 && n <= 7)) return form_refused(s);
    if (box ? std::strncmp(s.barbuff, "1S", 2) != 0 : (n < 3 || s.barbuff[2] != '-'))
        return refuse(s, " Checking ZEL-Model OR Barcode.!", 0x47);
    if (!box) return take(s, n);
    // A box label's first nine characters are not part of the serial number.
    const int rest = n > 9 ? n - 9 : 0;
    // A 20-character box label leaves rest = 11: indices 9 to 19 move to the front, and the memset
    // then wipes the old tail that the move left behind.
    std::memmove(s.barbuff, s.barbuff + 9, static_cast<size_t>(rest));
    std::memset(s.barbuff + rest, 0, sizeof s.barbuff - static_cast<size_t>(rest));
    return take(s, rest);
}

int Analysis_Barcode_MUV_edid2(Station& s, int n) {
    // The length test comes first, so the week characters at indices 3 and 4 are there to read.
    if (n != 8 || s.barbuff[0] != 'S') return form_refused(s);
    if (!week_matches(s, 3)) return refuse(s, " WEEK  CHECK...            ", 0x70);
    return take(s, n);
}

int Analysis_Barcode_ORBANEX_edid2(Station& s, int n) {
    return n == 14 && s.barbuff[4] == 'H' ? take(s, n) : form_refused(s);
}
// For KASTEMO, VEK and PELTRA, as for BRON, the length is the whole rule.
int Analysis_Barcode_KASTEMO_edid2(Station& s, int n) { return n == 8 || n == 10 ? take(s, n) : form_refused(s); }
int Analysis_Barcode_VEK_edid2(Station& s, int n) { return n == 11 ? take(s, n) : form_refused(s); }
int Analysis_Barcode_PELTRA_edid2(Station& s, int n) { return n == 9 ? take(s, n) : form_refused(s); }

int Analyse_Label_edid2(Station& s, int whatmodel, int n) {
    switch (buyer_of(s.build.program, whatmodel)) {
    case Buyer::ARVELO:
    case Buyer::ARVELO_K: return Analysis_Barcode_ARVELO_edid2(s, n);
    case Buyer::BRON: return Analysis_Barcode_BRON_edid2(s, n);
    case Buyer::JX:
    case Buyer::JX_NoSerial: return Analysis_Barcode_JX_edid2(s, n);
    case Buyer::ZEL: return Analysis_Barcode_ZEL_edid2(s, n);
    case Buyer::MUV: return Analysis_Barcode_MUV_edid2(s, n);
    case Buyer::ORBANEX: return Analysis_Barcode_ORBANEX_edid2(s, n);
    case Buyer::KASTEMO: return Analysis_Barcode_KASTEMO_edid2(s, n);
    case Buyer::VEK: return Analysis_Barcode_VEK_edid2(s, n);
    case Buyer::PELTRA: return Analysis_Barcode_PELTRA_edid2(s, n);
    // A row without a rule takes any label, but nothing is inserted: data keeps the bytes it had
    // before the call.
    default: return 1;
    }
}

void Read_Barcode_edid2(Station& s, int whatmodel) {
    // Saved before anything else, since every way out of this function overwrites key.
    s.Old_Key = s.key;
    // Every buyer but BASIC scans each label twice, except ZEL when only reading.
    const bool twice = whatmodel > 0 && !(buyer_of(s.build.program, whatmodel) == Buyer::ZEL && s.work_method == 0);
    int reference[kLabelMax] = {};
    bool have_reference = false;
    for (;;) {
        char row[81];
        std::snprintf(row, sizeof row, "%-80s", kPrompt);
        WriteString(s, 0, 24, row, 0x74);

        // The right button starts a cycle without a label where the mode or the buyer has none.
        while (!kbhit(s)) {
            // Polls until a key is waiting. A press counts only once the button is released, so
            // holding it starts one cycle; where the condition below fails, the press is ignored
            // and polling goes on.
            if (!RightbPressed(s)) continue;
            while (RightbPressed(s)) {
            }
            if (s.EepromSave_FG == 0xA0 && (whatmodel == 0 || s.work_method == 2 || s.work_method == 3)) {
                s.start_t = clock(s);
                Unlabelled_Cycle_Buffers_edid2(s);  // no earlier label's serial number
                s.key = s.work_method == 1 ? 27 : s.work_method == 2 ? 30 : 26;
                return;
            }
        }

        // Cleared for each reading because Read_Label_edid2 resets barcode alone; these zeros also
        // end the text copied in below.
        std::memset(s.barbuff, 0, sizeof s.barbuff);
        bool too_long = false;
        const int n = Read_Label_edid2(s, too_long);
        for (int k = 0; k < n; ++k) s.barbuff[k] = static_cast<char>(s.barcode[k]);
        s.start_t = clock(s);

        // Tested before the double reading and the row check, so one entry is enough and it works
        // with any whatmodel.
        if (n >= 2 && s.barbuff[0] == '3' && s.barbuff[1] == '1') {
            clrscr(s);
            Display_data_edid2(s, s.tno);
            s.key = 0;
            return;
        }
        if (whatmodel < 0 || whatmodel > 11) {
            s.key = 0;
            return;
        }
        Record_Label(s, std::string(s.barbuff, strnlen(s.barbuff, sizeof s.barbuff)));
        if (too_long) {
            // An over-long line breaks the pair: the next label needs two equal readings again.
            have_reference = false;
            WriteString(s, 39, 22, kRetry, 0x07);
            continue;
        }
        // The Enter word and the zeros behind it make length count too: "AB" and "ABC" differ at
        // index 2. A differing reading becomes the new reference, so A, B, B is accepted at the
        // third scan.
        if (twice && (!have_reference || std::memcmp(reference, s.barcode, sizeof reference) != 0)) {
            std::memcpy(reference, s.barcode, sizeof reference);
            have_reference = true;
            continue;
        }
        // Each reading's rule patches the lot, never an earlier label's bytes.
        Unlabelled_Cycle_Buffers_edid2(s);
        // Row 0 skips the rules, so its label is read but never written into data.
        if (whatmodel > 0 && Analyse_Label_edid2(s, whatmodel, n) != 1) {
            Record_Refused(s, "label", true);
            WriteString(s, 39, 22, kRetry, 0x07);
            continue;
        }
        // Must follow the rule, which may have changed the serial-number bytes.
        Cal_Checksum(s);
        // The verify modes check a scanned label by its rule but start their cycles only with
        // the right button.
        if (s.work_method == 2 || s.work_method == 3) continue;
        clrscr(s);
        s.key = s.work_method == 1 ? 27 : 26;
        return;
    }
}

}  // namespace station
