#pragma once
// A station with a serial-number model loaded (production date: week 10 of 2004, March) for
// the label rules: a label is put into the label buffer as the prompt leaves it, a buyer
// rule runs on it, and the test sees the result, the serial fields of both EDID buffers, the
// buyer afterwards and the refusal shown.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "../pqs/jig_station.h"
#include "data/loaddata.h"
#include "serial_no/barcode.h"
#include "platform/keyboard.h"
#include "serial_no/buyer_table.h"

namespace labeltest {

using station::Buyer;

constexpr int kSerialBase = 108;  // descriptor 4 carries the serial number
constexpr int kWeek = 10, kYear = 14, kMonth = 3;

// The text bytes 5 to 17 of a descriptor.
inline std::string text_of(const int16_t* d) {
    std::string t;
    for (int k = 5; k <= 17; ++k) t.push_back(static_cast<char>(d[k] & 0xFF));
    return t;
}

inline void set_text(int16_t* d, const std::string& text) {
    for (int k = 5; k <= 17; ++k) d[k] = static_cast<int16_t>(k - 5 < static_cast<int>(text.size()) ? text[k - 5] : ' ');
}

// One reading of a label at the keyboard: its characters, then Enter.
inline std::vector<uint16_t> reading(const std::string& text) {
    std::vector<uint16_t> w;
    for (unsigned char c : text) w.push_back(platform::key_word_for_char(c));
    w.push_back(platform::keys::Enter);
    return w;
}

// The screen as a prompt waits for each reading: screens[k] is the screen at the last poll
// before reading k is given (the test keyboard gives one reply per blocking read).
struct ScreensAtReadings {
    std::vector<std::string> screens;

    void watch(station_test::JigStation& b, size_t readings) {
        b.keyboard.on_poll = [this, &b, readings] {
            if (!b.keyboard.queue.empty()) return;
            const size_t k = readings - b.keyboard.replies.size();
            if (screens.size() <= k) screens.resize(k + 1);
            screens[k] = b.m.screen.dump_utf8();
        };
    }
    // Row r (from 1) of the screen at reading k.
    std::string row(size_t k, int r) const {
        if (k >= screens.size()) return "<no screen>";
        size_t at = 0;
        for (int i = 1; i < r; ++i) at = screens[k].find('\n', at) + 1;
        return screens[k].substr(at, screens[k].find('\n', at) - at);
    }
};

struct Outcome {
    int result = -9;
    bool analysed = false;
    std::string title;    // the error box's title: the cells in its colour from column 18 ("" without one)
    bool paused = false;  // the refusal waited for the reset
};

struct LabelStation : station_test::JigStation {
    explicit LabelStation(const station::Build& b = station::kStamperBuild) : JigStation(b) {
        station::Station& st = *s;
        st.work_method = 1;
        st.flag_SN = 1;
        st.Dmonth = kMonth;
        st.MISMATCH_CHECK = 1;
        for (int16_t* e : {st.data, st.data2}) {
            for (int k = 0; k < 128; ++k) e[k] = static_cast<int16_t>((k * 5 + 3) & 0xFF);
            const int header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
            for (int k = 0; k < 8; ++k) e[k] = static_cast<int16_t>(header[k]);
            e[12] = 0x11, e[13] = 0x22, e[14] = 0x33, e[15] = 0x44;
            e[16] = kWeek;
            e[17] = kYear;
            e[23] = 0x78;
            e[54] = 0x64, e[55] = 0x19, e[56] = 0x00, e[57] = 0x40;  // a detailed timing
            for (int base : {72, 90, kSerialBase}) {
                for (int k = 0; k < 18; ++k) e[base + k] = 0;
            }
            e[72 + 3] = 0xFD;
            e[90 + 3] = 0xFC;
            set_text(e + 90, "MODEL\n");
            e[kSerialBase + 3] = 0xFF;
            set_text(e + kSerialBase, "0000000000\n");
        }
        // As a completed load leaves it: every label's cycle starts from this lot.
        station::Keep_Lot_Buffers(st);
    }

    void set_buyer(Buyer b) { s->WhatModel = station::buyer_index(s->build.program, b); }
    Buyer buyer() const { return station::buyer_of(s->build.program, s->WhatModel); }
    void set_serial_text(const std::string& t) {
        set_text(s->data + kSerialBase, t);
        set_text(s->data2 + kSerialBase, t);
        station::Keep_Lot_Buffers(*s);
    }

    // The label as the prompt leaves it: upper case, the Enter key word behind it.
    void put_label(const std::string& label) {
        std::memset(s->barcode, 0, sizeof s->barcode);
        std::memset(s->barbuff, 0, sizeof s->barbuff);
        for (size_t k = 0; k < label.size() && k < 30; ++k) {
            s->barcode[k] = static_cast<unsigned char>(label[k]);
            s->barbuff[k] = label[k];
        }
        if (label.size() < 30) s->barcode[label.size()] = 0x1C0D;
    }

    // The buyer's analyser, as the label entry picks it (with the loaded block saved first);
    // the reset is given at the pause.
    Outcome analyse(const std::string& label) {
        put_label(label);
        std::memcpy(s->data3, s->data, 128 * sizeof s->data[0]);
        Outcome o;
        keyboard.on_poll = [&] {
            if (!o.paused && row(25).find(" Enter key to continue.") != std::string::npos) {
                o.paused = true;
                o.title = title();
                jig.press("reset");
            }
        };
        o.analysed = station::Analyse_Label(*s, s->WhatModel, static_cast<int>(label.size()), o.result);
        keyboard.on_poll = nullptr;
        // A refusal without the pause leaves the error box standing.
        if (!o.paused && jig.count(bench::BenchJig::Pulse::NG) > 0) o.title = title();
        return o;
    }

    // The error box writes its title at column 18 of row 5 in yellow on blue.
    std::string title() const {
        std::string t;
        for (int x = 17; x < 80 && m.screen.at(x, 4).attr == 0x1E; ++x) t.push_back(static_cast<char>(m.screen.at(x, 4).ch));
        return t;
    }

    std::array<int, 4> serial_bytes(const int16_t* e) const { return {e[12] & 0xFF, e[13] & 0xFF, e[14] & 0xFF, e[15] & 0xFF}; }
};

// The refusal messages, as the operators know them (the test's own copy of the texts).
namespace msg {
inline constexpr char LABEL[] = "  ....... Checking Barcode LABEL .......!!!!   ";
inline constexpr char YEAR_WEEK[] = "  .......... YEAR / WEEK CHECK   .......!!!!   ";
inline constexpr char YEAR_MONTH[] = "  .......... YEAR / MONTH CHECK  .......!!!!   ";
inline constexpr char YEAR_OR_WEEK[] = "  .......... YEAR or Week Check .......!!!!   ";
inline constexpr char YEAR_OR_MONTH[] = "  .......... YEAR or Month Check .......!!!!   ";
inline constexpr char TENTH_DIGIT[] = "  ......... Barcode 10th digi. Error....!!!!   ";
inline constexpr char OLD_NEW[] = "  ... Checking Barcode LABEL(OLD/NEW)...!!!!   ";
inline constexpr char ELEVENTH_DIGIT[] = "  .. Checking Barcode: 11 digit was Wrong ..!! ";
inline constexpr char YEAR[] = "  .............. YEAR CHECK  ...........!!!!   ";
inline constexpr char MONTH[] = "  .............  MONTH CHECK  ..........!!!!   ";
}  // namespace msg


}  // namespace labeltest
