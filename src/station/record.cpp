#include "station/record.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/files.h"
#include "serial_no/buyer_table.h"
#include "station/video.h"

namespace station {

namespace {

platform::CycleSink& sink(Station& s) {
    static platform::NullSink nothing;
    return s.m.record ? *s.m.record : nothing;
}

std::string trimmed(const std::string& t) {
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// "YYYY-MM-DD hh:mm:ss" of the station's local time and of the same moment in UTC.
void times(Station& s, std::string& local, std::string& utc) {
    std::tm t = s.m.clock->local_time();
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
    local = text;
    std::tm copy = t;
    copy.tm_isdst = -1;
    const std::time_t when = std::mktime(&copy);
    std::tm u{};
    if (when != static_cast<std::time_t>(-1) && gmtime_r(&when, &u)) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &u);
        utc = text;
    } else {
        utc = local;
    }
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
    for (const char* p = title; *p; ++p)
        if ((*p >= '0' && *p <= '9') || *p == '.') r.push_back(*p);
    while (!r.empty() && r.back() == '.') r.pop_back();
    return r;
}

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
    const int id = (s.data[at] & 0xFF) << 8 | (s.data[at + 1] & 0xFF);
    char letters[4] = {static_cast<char>('@' + ((id >> 10) & 31)), static_cast<char>('@' + ((id >> 5) & 31)),
                       static_cast<char>('@' + (id & 31)), 0};
    const int code = (s.data[at + 2] & 0xFF) | (s.data[at + 3] & 0xFF) << 8;
    char text[16];
    std::snprintf(text, sizeof text, "%s %04X", letters, code);
    return text;
}

bool two_edids(const Station& s) { return s.nUseJigPortNo == 3 && s.build.program != Program::Stamper2; }

// The serial number's text as written: the serial-number descriptor (EDID 1.x) or the EDID
// 2.0 serial field.
std::string serial_text(const Station& s) {
    std::string t;
    if (s.build.program == Program::Stamper2) {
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
    for (int row = 18; row < platform::TextScreen::kRows - 1; ++row) {
        const std::string line = trimmed(s.m.screen.row_utf8(row));
        if (line.empty()) continue;
        if (!t.empty()) t += " / ";
        t += line;
    }
    return t;
}

bool cycle_step(int key) { return key == 26 || key == 27 || key == 30; }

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
    s.cycle_start_ns = s.m.clock->now_ns();
    s.cycle_verdict_ns = s.cycle_start_ns;

    platform::CycleStart c;
    times(s, c.local_start, c.utc_start);
    s.cycle_local_start = c.local_start;
    c.program = s.build.name;
    c.release = release_of(s.build.release);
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
    if (!s.verdict_given) s.cycle_step = step;
}

void Record_Label(Station& s, const std::string& label) {
    // A label after a verdict is the next monitor's.
    if (s.cycle_open && s.verdict_given) Record_End(s);
    Record_Start(s);
    if (!s.verdict_given) s.cycle_step = "label";
    if (label == s.last_label) return;
    s.last_label = label;
    sink(s).label(label);
}

void Record_Written(Station& s) {
    Record_Step(s, "write");
    platform::CycleWritten w;
    if (s.build.program != Program::Stamper2) w.serial_hex = hex_of(s.data, 12, 16);
    w.descriptor = serial_text(s);
    w.edid_hex = hex_of(s.data, 0, s.max_byte1);
    if (two_edids(s)) w.edid_hex += " " + hex_of(s.data2, 0, s.max_byte2);
    sink(s).written(w);
}

void Record_Read_Back(Station& s, int ch, int count) {
    if (!s.cycle_open) return;
    s.read_hex[ch == 3 ? 1 : 0] = hex_of(s.data1, 0, count);
    std::string both = s.read_hex[0];
    if (!s.read_hex[1].empty()) both += (both.empty() ? "" : " ") + s.read_hex[1];
    sink(s).read_back(both);
}

void Record_Ok(Station& s) {
    if (!s.cycle_open || s.verdict_given) return;
    s.verdict_given = true;
    s.cycle_verdict = platform::Verdict::Ok;
    s.cycle_step.clear();
    s.cycle_verdict_ns = s.m.clock->now_ns();
}

void Record_Ng(Station& s, const char* message) {
    if (!s.cycle_open || s.verdict_given) return;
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
    if (s.cycle_message.empty()) s.cycle_message = screen_message(s);
}

void Record_Held(Station& s) {
    if (!s.cycle_open || !s.verdict_given) return;
    Record_Message_From_Screen(s);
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
    s.data_sha256[which ? 1 : 0] = platform::read_regular_file(path, 1 << 20, bytes, why) ? platform::sha256_hex(bytes) : "";
}

void Record_Pass_End(Station& s) {
    if (s.cycle_open && (s.verdict_given || !cycle_step(s.key))) Record_End(s);
}

void Record_End(Station& s) {
    if (!s.cycle_open) return;
    s.cycle_open = false;
    platform::CycleEnd e;
    times(s, e.local_end, e.utc_end);
    e.verdict = s.verdict_given ? s.cycle_verdict : platform::Verdict::Cancelled;
    e.step = e.verdict == platform::Verdict::Ok ? "" : s.cycle_step;
    e.message = s.cycle_message;
    const uint64_t end_ns = s.verdict_given ? s.cycle_verdict_ns : s.m.clock->now_ns();
    e.cycle_s = static_cast<double>(end_ns - s.cycle_start_ns) / 1e9;
    e.pqs_delivered = s.pqs_delivered;
    e.cms_written = s.cms_written;
    platform::CycleSink& k = sink(s);
    if (k.verdict(e)) return;
    // The station goes on; the operator sees at once that this monitor's row was not kept (on
    // the row under the failed-write notices), and standard error names it at the end.
    char line[81];
    std::snprintf(line, sizeof line, " Record not kept: %s: %s", k.where().c_str(), k.trouble().c_str());
    char row[81];
    std::snprintf(row, sizeof row, "%-79.79s", line);
    WriteString(s, 0, 22, row, 0x47);
    s.m.write_failed(k.where() + ": the record of the cycle started " + s.cycle_local_start + " (" +
                     platform::verdict_name(e.verdict) + ") was not kept: " + k.trouble());
}

}  // namespace station
