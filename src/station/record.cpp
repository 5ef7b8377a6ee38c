#include "station/record.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/files.h"
#include "platform/version.h"
#include "pqs/pqs.h"
#include "serial_no/buyer_table.h"
#include "station/video.h"

namespace station {

namespace {

// With no recorder attached, calls go to one shared NullSink, so callers need no null check.
platform::CycleSink& sink(Station& s) {
    static platform::NullSink nothing;
    return s.m.record ? *s.m.record : nothing;
}

std::string trimmed(const std::string& t) {
    // A blank text must return here, because substr with npos as its start would throw.
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// "YYYY-MM-DD hh:mm:ss" of the station's local time and of the same moment in UTC (taken from
// the clock's epoch: a local time in the hour that repeats in the autumn names two moments);
// the local time's offset from UTC in minutes.
int times(Station& s, std::string& local, std::string& utc) {
    const platform::Clock::Wall w = s.m.clock->wall();
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &w.local);
    local = text;
    std::tm u{};
    gmtime_r(&w.epoch, &u);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &u);
    utc = text;
    return w.utc_offset_min;
}

const char* mode_name(int work_method) {
    switch (work_method) {
    case 0: return "read";
    case 1: return "write";
    case 2: return "video card";
    case 3: return "QC";
    default: return "?";
    }
}

// "4.45.11" out of the title's "<Ver 4.45.11%c>".
std::string release_of(const char* title) {
    std::string r;
    // Digits and dots are taken from the whole title, so a second number in it would run onto the
    // release.
    for (const char* p = title; *p; ++p)
        if ((*p >= '0' && *p <= '9') || *p == '.') r.push_back(*p);
    while (!r.empty() && r.back() == '.') r.pop_back();
    return r;
}

// Each int16_t entry holds one byte, hence the mask; `to` is exclusive, so 12 to 16 gives four
// bytes, eight digits.
std::string hex_of(const int16_t* b, int from, int to) {
    std::string t;
    char two[3];
    for (int i = from; i < to; ++i) {
        std::snprintf(two, sizeof two, "%02X", b[i] & 0xFF);
        t += two;
    }
    return t;
}

// The model as the EDID names it: the manufacturer's three letters and the product code.
std::string model_of(const Station& s) {
    const bool edid2 = s.build.program == Program::Stamper2;
    const int at = edid2 ? 1 : 8;
    // High byte first, then three five-bit letters counted from '@': bytes 04 43 give 0x0443, that
    // is 1, 2, 3, or "ABC".
    const int id = (s.data[at] & 0xFF) << 8 | (s.data[at + 1] & 0xFF);
    char letters[4] = {static_cast<char>('@' + ((id >> 10) & 31)), static_cast<char>('@' + ((id >> 5) & 31)),
                       static_cast<char>('@' + (id & 31)), 0};
    // Unlike the letters, the code has its low byte first: bytes 34 12 print as 1234.
    const int code = (s.data[at + 2] & 0xFF) | (s.data[at + 3] & 0xFF) << 8;
    char text[16];
    std::snprintf(text, sizeof text, "%s %04X", letters, code);
    return text;
}

bool two_edids(const Station& s) { return s.nUseJigPortNo == 3 && s.build.program != Program::Stamper2; }

// The production week and year in the EDID to be written: "2026-W05", "2026" for a year
// without a week (week 0, or 255 for a model year).
std::string production_date(const Station& s) {
    int week, year;
    if (s.build.program == Program::Stamper2) {
        week = s.data[5] & 0xFF;
        year = (s.data[6] & 0xFF) | (s.data[7] & 0xFF) << 8;
    } else {
        week = s.data[16] & 0xFF;
        year = 1990 + (s.data[17] & 0xFF);
    }
    char text[16];
    if (week >= 1 && week <= 54) std::snprintf(text, sizeof text, "%04d-W%02d", year, week);
    else std::snprintf(text, sizeof text, "%04d", year);
    return text;
}

// The serial number's text as written: the serial-number descriptor (EDID 1.x) or the EDID
// 2.0 serial field, which holds a serial number only when a label's was put there (a model
// without serial numbers keeps its data file's filler, which is no serial number).
std::string serial_text(const Station& s) {
    std::string t;
    if (s.build.program == Program::Stamper2) {
        if (!s.serial_written) return t;
        for (int k = 40; k <= 55 && s.data[k] != 0x0A && s.data[k] != 0; ++k) t.push_back(static_cast<char>(s.data[k]));
        return t;
    }
    for (int n = 0; n < 4; ++n) {
        const int16_t* d = s.data + 54 + 18 * n;
        if ((d[0] & 0xFF) != 0 || (d[1] & 0xFF) != 0 || (d[3] & 0xFF) != 0xFF) continue;
        for (int i = 5; i < 18 && (d[i] & 0xFF) != 0x0A && (d[i] & 0xFF) != 0; ++i) t.push_back(static_cast<char>(d[i]));
        break;
    }
    return t;
}

// The picture's own lines under its banner, as one text.
std::string screen_message(const Station& s) {
    std::string t;
    // The last screen row is left out.
    for (int row = 18; row < platform::TextScreen::kRows - 1; ++row) {
        const std::string line = trimmed(s.m.screen.row_utf8(row));
        if (line.empty()) continue;
        if (!t.empty()) t += " / ";
        t += line;
    }
    return t;
}

bool cycle_step(int key) { return key == 26 || key == 27 || key == 30; }

// The bus speed level the cycle has come down to (the delay multiplier; 1 full speed).
void note_bus_speed(Station& s) {
    if (s.cycle_open && s.T > s.cycle_bus_speed) s.cycle_bus_speed = s.T;
}

// The row as the cycle stands now.
platform::CycleEnd cycle_end(Station& s) {
    platform::CycleEnd e;
    times(s, e.local_end, e.utc_end);
    e.verdict = s.verdict_given ? s.cycle_verdict : platform::Verdict::Cancelled;
    e.step = e.verdict == platform::Verdict::Ok ? "" : s.cycle_step;
    e.message = s.cycle_message;
    const uint64_t end_ns = s.verdict_given ? s.cycle_verdict_ns : s.m.clock->now_ns();
    e.cycle_s = static_cast<double>(end_ns - s.cycle_start_ns) / 1e9;
    // The good picture's "The time was" is what the operator saw and what the row says.
    if (e.verdict == platform::Verdict::Ok && s.cycle_shown_s >= 0) e.cycle_s = s.cycle_shown_s;
    e.pqs_delivered = s.pqs_delivered;
    e.cms_written = s.cms_written;
    if (Enable_PQS_MODEL(s)) e.pqs_label = std::string(s.PQS_Barcode, strnlen(s.PQS_Barcode, sizeof s.PQS_Barcode));
    e.box_label = s.box_label;
    e.retries = s.cycle_retries;
    e.bus_speed = s.cycle_bus_speed;
    return e;
}

// Hands the row to the record. What the operator must hear of it (a row that cannot be kept,
// a file replaced or locked) is said on the screen when the cycle ends (on the row under the
// failed-write notices), after the cycle's own pictures; the station goes on.
void keep(Station& s, const platform::CycleEnd& e) {
    platform::CycleSink& k = sink(s);
    const bool kept = k.verdict(e);
    std::string note = k.take_notice();
    if (!kept) note = "Record not kept: " + k.where() + ": " + k.trouble();
    if (!note.empty()) s.record_note = note;
}

void show_record_note(Station& s) {
    if (s.record_note.empty()) return;
    char row[81];
    std::snprintf(row, sizeof row, " %-78.78s", s.record_note.c_str());
    WriteString(s, 0, 22, row, 0x47);
    s.record_note.clear();
}

}  // namespace

void Record_Start(Station& s) {
    if (s.cycle_open) return;
    s.cycle_open = true;
    s.verdict_given = false;
    s.cycle_verdict = platform::Verdict::Cancelled;
    s.cycle_step.clear();
    s.cycle_message.clear();
    s.adapter_error.clear();  // a reason of the last monitor's is not this one's
    s.last_label.clear();
    s.read_hex[0].clear();
    s.read_hex[1].clear();
    s.pqs_delivered = false;
    s.cms_written = false;
    s.ok_kept = false;
    s.cycle_shown_s = -1;
    s.serial_written = false;
    s.cycle_retries = 0;
    s.cycle_bus_speed = 0;
    s.box_label.clear();
    s.cycle_start_ns = s.m.clock->now_ns();
    s.cycle_verdict_ns = s.cycle_start_ns;

    platform::CycleStart c;
    c.utc_offset_min = times(s, c.local_start, c.utc_start);
    s.cycle_local_start = c.local_start;
    c.station = s.station_name;
    c.program = s.build.name;
    c.release = release_of(s.build.release);
    c.build_id = platform::build_id();
    c.models_sha256 = s.models_sha256;
    c.mode = mode_name(s.work_method);
    c.options = s.record_options;
    c.data_file = s.szDataFileName;
    c.data_sha256 = s.data_sha256[0];
    if (two_edids(s)) {
        c.data_file += std::string("+") + s.szDataFileName2;
        c.data_sha256 += "+" + s.data_sha256[1];
    }
    c.buyer = trimmed(szModel(s.build.program, s.WhatModel));
    c.model = model_of(s);
    sink(s).cycle_started(c);
}

void Record_Step(Station& s, const char* step) {
    Record_Start(s);
    // After a verdict the step stays, so a failure still names where it happened.
    if (!s.verdict_given) s.cycle_step = step;
}

void Record_Label(Station& s, const std::string& label) {
    // A label after a verdict is the next monitor's.
    if (s.cycle_open && s.verdict_given) Record_End(s);
    Record_Start(s);
    if (!s.verdict_given) s.cycle_step = "label";
    // Rereading a label within a cycle sends nothing; Record_Start clears last_label, so the next
    // cycle reports the same label again.
    if (label == s.last_label) return;
    s.last_label = label;
    sink(s).label(label);
}

void Record_Written(Station& s) {
    Record_Step(s, "write");
    platform::CycleWritten w;
    if (s.build.program != Program::Stamper2) w.serial_hex = hex_of(s.data, 12, 16);
    w.descriptor = serial_text(s);
    w.production_date = production_date(s);
    w.edid_hex = hex_of(s.data, 0, s.max_byte1);
    if (two_edids(s)) w.edid_hex += " " + hex_of(s.data2, 0, s.max_byte2);
    sink(s).written(w);
}

void Record_Read_Back(Station& s, int ch, int count) {
    if (!s.cycle_open) return;
    note_bus_speed(s);
    s.read_hex[ch == 3 ? 1 : 0] = hex_of(s.data1, 0, count);
    std::string both = s.read_hex[0];
    if (!s.read_hex[1].empty()) both += (both.empty() ? "" : " ") + s.read_hex[1];
    sink(s).read_back(both);
}

void Record_Ok(Station& s) {
    if (!s.cycle_open || s.verdict_given) return;
    note_bus_speed(s);
    s.verdict_given = true;
    s.cycle_verdict = platform::Verdict::Ok;
    s.cycle_step.clear();
    s.cycle_verdict_ns = s.m.clock->now_ns();
}

void Record_Ok_Pulse(Station& s) {
    if (!s.cycle_open || !s.verdict_given || s.cycle_verdict != platform::Verdict::Ok || s.ok_kept) return;
    s.ok_kept = true;
    platform::CycleEnd e = cycle_end(s);
    e.completed_later = true;
    keep(s, e);
}

void Record_Time_Shown(Station& s, double seconds) {
    if (s.cycle_open) s.cycle_shown_s = seconds;
}

void Record_Retry(Station& s) {
    if (s.cycle_open) ++s.cycle_retries;
    note_bus_speed(s);
}

void Record_Box_Label(Station& s, const std::string& label) {
    if (s.cycle_open) s.box_label = label;
}

void Record_Serial_Written(Station& s) { s.serial_written = true; }

void Record_Ng(Station& s, const char* message) {
    if (!s.cycle_open || s.verdict_given) return;
    note_bus_speed(s);
    s.verdict_given = true;
    s.cycle_verdict = platform::Verdict::Ng;
    s.cycle_message = trimmed(message);
    // The adapter's own reason, where its last transfer failed (a picture without a title
    // takes it from its lines).
    if (!s.cycle_message.empty() && !s.adapter_error.empty()) s.cycle_message += " / I2C adapter " + s.adapter_error;
    s.cycle_verdict_ns = s.m.clock->now_ns();
}

void Record_Refused(Station& s, const char* step, bool end_now) {
    if (!s.cycle_open) return;
    // A refusal may replace an Ng but never an Ok; the Ng's time is kept, and its message too
    // unless empty.
    if (!s.verdict_given || s.cycle_verdict == platform::Verdict::Ng) {
        if (!s.verdict_given) s.cycle_verdict_ns = s.m.clock->now_ns();
        s.verdict_given = true;
        s.cycle_verdict = platform::Verdict::Refused;
        s.cycle_step = step;
        Record_Message_From_Screen(s);
    }
    if (end_now) Record_End(s);
}

void Record_Message_From_Screen(Station& s) {
    if (!s.cycle_open || !s.verdict_given || s.cycle_verdict == platform::Verdict::Ok) return;
    // Must run before the screen is cleared or redrawn, since the text comes from the picture
    // still showing.
    if (s.cycle_message.empty()) s.cycle_message = screen_message(s);
}

void Record_Held(Station& s) {
    if (!s.cycle_open || !s.verdict_given) return;
    Record_Message_From_Screen(s);
    // Closing before the wait for the key or jig keeps the operator's delay out of the end time.
    Record_End(s);
}

void Record_Pqs(Station& s, bool delivered) {
    if (s.cycle_open) s.pqs_delivered = delivered;
}

void Record_Cms(Station& s, bool written) {
    if (s.cycle_open) s.cms_written = written;
}

void Record_Data_File(Station& s, const char* path, int which) {
    std::string bytes, why;
    // A file that cannot be read within the 1 MiB limit leaves an empty hash.
    s.data_sha256[which ? 1 : 0] = platform::read_regular_file(path, 1 << 20, bytes, why) ? platform::sha256_hex(bytes) : "";
}

void Record_Pass_End(Station& s) {
    // A good write sets key 26 without a verdict, so the record stays open for the read-back. With
    // no verdict and no cycle step next, it closes as Cancelled.
    if (s.cycle_open && (s.verdict_given || !cycle_step(s.key))) Record_End(s);
}

void Record_End(Station& s) {
    if (!s.cycle_open) return;
    s.cycle_open = false;
    platform::CycleEnd e = cycle_end(s);
    // An OK the jig never heard (the program ended between the verdict and the pulse) gave
    // the monitor no good result.
    if (e.verdict == platform::Verdict::Ok && !s.ok_kept) {
        e.verdict = platform::Verdict::Cancelled;
        e.step = "OK pulse";
        e.message = "ended before the OK pulse";
    }
    keep(s, e);
    show_record_note(s);
}

void Record_Finish(Station& s) {
    Record_End(s);
    platform::CycleSink& k = sink(s);
    for (std::string& lost : k.finish()) s.m.write_failed(k.where() + ": " + lost);
}

}  // namespace station
