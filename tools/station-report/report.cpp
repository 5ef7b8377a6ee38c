#include "station-report/report.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "common/command_line.h"
#include "platform/headless/script.h"

namespace station_report {

namespace {

double percent(int part, int whole) { return whole ? 100.0 * part / whole : 0.0; }

// Yield: of the monitors that were written or verified (OK or NG), the share that passed;
// refused labels and cancelled cycles tested no monitor.
std::string yield_text(const Count& c) {
    if (c.ok + c.ng == 0) return "-";
    char t[16];
    std::snprintf(t, sizeof t, "%.1f%%", percent(c.ok, c.ok + c.ng));
    return t;
}

std::string first_pass_text(const Count& c) {
    if (c.monitors == 0) return "-";
    char t[16];
    std::snprintf(t, sizeof t, "%.1f%%", percent(c.first_pass, c.monitors));
    return t;
}

void add(Count& c, const std::string& verdict) {
    if (verdict == "OK") ++c.ok;
    else if (verdict == "NG") ++c.ng;
    else if (verdict == "refused") ++c.refused;
    else ++c.cancelled;
}

std::string first_line(const std::string& t) { return t.substr(0, t.find('\n')); }

std::string fit(const std::string& t, size_t width) {
    if (t.size() <= width) return t;
    return t.substr(0, width - 3) + "...";
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

template <class... A> std::string format(const char* fmt, A... a) {
    char line[512];
    std::snprintf(line, sizeof line, fmt, a...);
    return line;
}

std::string csv_field(const std::string& t) {
    if (t.find_first_of(",\"\n\r") == std::string::npos) return t;
    std::string q = "\"";
    for (char c : t) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string json_string(const std::string& t) {
    std::string q = "\"";
    for (unsigned char c : t) {
        switch (c) {
        case '"': q += "\\\""; break;
        case '\\': q += "\\\\"; break;
        case '\n': q += "\\n"; break;
        case '\r': q += "\\r"; break;
        case '\t': q += "\\t"; break;
        default:
            if (c < 0x20) q += format("\\u%04x", c);
            else q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

std::string xml_text(const std::string& t) { return platform::xml_escaped(t); }

}  // namespace

Figures figures(const std::vector<platform::StoredCycle>& rows, const Options& o) {
    std::vector<const platform::StoredCycle*> kept;
    std::set<std::string> sources;
    for (const auto& r : rows) {
        sources.insert(r.source);
        if (!o.since.empty() && r.local_start < o.since) continue;
        if (!o.until.empty() && r.local_start >= o.until) continue;
        if (!o.model.empty() && r.model != o.model && r.buyer != o.model) continue;
        kept.push_back(&r);
    }
    // The stations' cycles in the order they happened (UTC: stations may keep other zones).
    std::stable_sort(kept.begin(), kept.end(),
                     [](const platform::StoredCycle* a, const platform::StoredCycle* b) { return a->utc_start < b->utc_start; });

    Figures f;
    f.databases = sources.size();
    std::map<std::string, Count> models, periods, hours;
    std::map<std::string, std::string> buyers;
    std::map<std::pair<std::string, std::string>, int> reasons;
    // A monitor is known by its label; a cycle without one (a model without serial numbers) is
    // a monitor of its own. Its first test (OK or NG) decides its first pass.
    std::set<std::string> tested;
    std::map<std::pair<std::string, std::string>, Duplicate> written;
    int unlabelled = 0;
    for (const platform::StoredCycle* r : kept) {
        if (f.first.empty()) f.first = r->local_start;
        f.last = std::max(f.last, r->local_start);
        Count& m = models[r->model];
        buyers[r->model] = r->buyer;
        Count& p = periods[r->local_start.substr(0, o.per_day ? 10 : 13)];
        Count& h = hours[r->local_start.substr(0, 13)];
        for (Count* c : {&m, &p, &h, &f.total}) add(*c, r->verdict);
        if (r->verdict == "NG" || r->verdict == "refused") ++reasons[{r->step, r->message}];
        if (r->verdict == "OK" || r->verdict == "NG") {
            const std::string label = first_line(r->labels);
            const std::string key = r->model + "\n" + (label.empty() ? "#" + std::to_string(unlabelled++) : label);
            if (tested.insert(key).second) {
                for (Count* c : {&m, &p, &h, &f.total}) {
                    ++c->monitors;
                    if (r->verdict == "OK") ++c->first_pass;
                }
            }
        }
        // The serial numbers that went out: every good write of a serial text.
        if (r->verdict == "OK" && r->mode == "write" && !r->serial_text.empty()) {
            Duplicate& d = written[{r->model, r->serial_text}];
            d.serial = r->serial_text;
            d.model = r->model;
            d.cycles.push_back({r->source, r->local_start, r->station});
        }
    }
    f.models.assign(models.begin(), models.end());
    f.buyers.assign(buyers.begin(), buyers.end());
    f.periods.assign(periods.begin(), periods.end());
    f.hours.assign(hours.begin(), hours.end());
    for (const auto& [k, n] : reasons) f.reasons.push_back({k.first, k.second, n});
    std::stable_sort(f.reasons.begin(), f.reasons.end(), [](const Reason& a, const Reason& b) { return a.count > b.count; });
    for (auto& [k, d] : written)
        if (d.cycles.size() > 1) f.duplicates.push_back(std::move(d));
    return f;
}

namespace {

std::string buyer_of(const Figures& f, const std::string& model) {
    for (const auto& [m, b] : f.buyers)
        if (m == model) return b;
    return "";
}

std::string count_columns(const Count& c) {
    return format("%6d %6d %7d %9d %7s", c.ok, c.ng, c.refused, c.cancelled, yield_text(c).c_str());
}

std::string where(const Written& c) { return base_name(c.source) + " " + c.start + " " + c.station; }

}  // namespace

std::string table(const Figures& f, const Options& o) {
    std::string t;
    t += format("Production record: %zu database%s, %d cycle%s", f.databases, f.databases == 1 ? "" : "s",
                f.total.cycles(), f.total.cycles() == 1 ? "" : "s");
    if (!f.first.empty()) t += format(", %s to %s", f.first.substr(0, 16).c_str(), f.last.substr(0, 16).c_str());
    t += "\n\nYield per model\n";
    t += format("%-10s %-10s %6s %6s %7s %9s %7s %10s\n", "Model", "Buyer", "OK", "NG", "Refused", "Cancelled", "Yield",
                "First pass");
    for (const auto& [model, c] : f.models)
        t += format("%-10s %-10s %s %10s\n", fit(model, 10).c_str(), fit(buyer_of(f, model), 10).c_str(),
                    count_columns(c).c_str(), first_pass_text(c).c_str());
    t += format("%-21s %s %10s\n", "All", count_columns(f.total).c_str(), first_pass_text(f.total).c_str());

    t += o.per_day ? "\nYield per day\n" : "\nYield per hour\n";
    t += format("%-21s %6s %6s %7s %9s %7s %10s\n", o.per_day ? "Day" : "Hour", "OK", "NG", "Refused", "Cancelled", "Yield",
                "First pass");
    for (const auto& [period, c] : f.periods)
        t += format("%-21s %s %10s\n", (o.per_day ? period : period + ":00").c_str(), count_columns(c).c_str(),
                    first_pass_text(c).c_str());

    t += "\nMost frequent failures\n";
    if (f.reasons.empty()) t += "  none\n";
    else t += format("%5s  %-12s %s\n", "Count", "Step", "Message");
    for (size_t i = 0; i < f.reasons.size() && i < 10; ++i) {
        const Reason& r = f.reasons[i];
        t += format("%5d  %-12s %s\n", r.count, fit(r.step, 12).c_str(), fit(r.message, 60).c_str());
    }

    t += "\nSerial numbers written with OK more than once\n";
    if (f.duplicates.empty()) t += "  none\n";
    else t += format("%-16s %-10s %5s  %s\n", "Serial", "Model", "Times", "Where (database, start, station)");
    for (const Duplicate& d : f.duplicates) {
        t += format("%-16s %-10s %5zu\n", fit(d.serial, 16).c_str(), fit(d.model, 10).c_str(), d.cycles.size());
        for (const Written& c : d.cycles) t += "    " + fit(where(c), 76) + "\n";
    }
    return t;
}

std::string csv(const Figures& f, const Options& o) {
    std::string t = "model,buyer,ok,ng,refused,cancelled,monitors,first_pass\n";
    auto counts = [](const Count& c) {
        return format("%d,%d,%d,%d,%d,%d", c.ok, c.ng, c.refused, c.cancelled, c.monitors, c.first_pass);
    };
    for (const auto& [model, c] : f.models)
        t += csv_field(model) + "," + csv_field(buyer_of(f, model)) + "," + counts(c) + "\n";
    t += std::string("\n") + (o.per_day ? "day" : "hour") + ",ok,ng,refused,cancelled,monitors,first_pass\n";
    for (const auto& [period, c] : f.periods) t += csv_field(period) + "," + counts(c) + "\n";
    t += "\ncount,step,message\n";
    for (const Reason& r : f.reasons) t += format("%d,", r.count) + csv_field(r.step) + "," + csv_field(r.message) + "\n";
    t += "\nserial,model,database,start,station\n";
    for (const Duplicate& d : f.duplicates)
        for (const Written& c : d.cycles)
            t += csv_field(d.serial) + "," + csv_field(d.model) + "," + csv_field(c.source) + "," + csv_field(c.start) +
                 "," + csv_field(c.station) + "\n";
    return t;
}

std::string json(const Figures& f, const Options& o) {
    auto counts = [](const Count& c) {
        return format("\"ok\": %d, \"ng\": %d, \"refused\": %d, \"cancelled\": %d, \"monitors\": %d, \"first_pass\": %d",
                      c.ok, c.ng, c.refused, c.cancelled, c.monitors, c.first_pass);
    };
    std::string t = "{\n  \"databases\": " + std::to_string(f.databases) + ",\n  \"total\": {" + counts(f.total) +
                    "},\n  \"models\": [";
    for (size_t i = 0; i < f.models.size(); ++i)
        t += std::string(i ? "," : "") + "\n    {\"model\": " + json_string(f.models[i].first) +
             ", \"buyer\": " + json_string(buyer_of(f, f.models[i].first)) + ", " + counts(f.models[i].second) + "}";
    t += std::string("\n  ],\n  \"per\": \"") + (o.per_day ? "day" : "hour") + "\",\n  \"periods\": [";
    for (size_t i = 0; i < f.periods.size(); ++i)
        t += std::string(i ? "," : "") + "\n    {\"period\": " + json_string(f.periods[i].first) + ", " +
             counts(f.periods[i].second) + "}";
    t += "\n  ],\n  \"failures\": [";
    for (size_t i = 0; i < f.reasons.size(); ++i)
        t += std::string(i ? "," : "") + "\n    {\"count\": " + std::to_string(f.reasons[i].count) +
             ", \"step\": " + json_string(f.reasons[i].step) + ", \"message\": " + json_string(f.reasons[i].message) + "}";
    t += "\n  ],\n  \"duplicates\": [";
    for (size_t i = 0; i < f.duplicates.size(); ++i) {
        const Duplicate& d = f.duplicates[i];
        t += std::string(i ? "," : "") + "\n    {\"serial\": " + json_string(d.serial) + ", \"model\": " +
             json_string(d.model) + ", \"cycles\": [";
        for (size_t k = 0; k < d.cycles.size(); ++k)
            t += std::string(k ? ", " : "") + "{\"database\": " + json_string(d.cycles[k].source) +
                 ", \"start\": " + json_string(d.cycles[k].start) + ", \"station\": " + json_string(d.cycles[k].station) +
                 "}";
        t += "]}";
    }
    t += "\n  ]\n}\n";
    return t;
}

std::string svg(const Figures& f) {
    // One bar per hour, its cycles stacked by verdict, on a scale of the busiest hour.
    struct Part {
        const char* name;
        const char* colour;
        int Count::*n;
    } const parts[] = {{"OK", "#2e7d32", &Count::ok},
                       {"NG", "#c62828", &Count::ng},
                       {"refused", "#ef6c00", &Count::refused},
                       {"cancelled", "#9e9e9e", &Count::cancelled}};
    const int left = 50, top = 40, plot_h = 240, bar_w = 28, gap = 12;
    const int n = static_cast<int>(f.hours.size());
    const int width = std::max(360, left + n * (bar_w + gap) + 140);
    const int height = top + plot_h + 70;
    int most = 1;
    for (const auto& [h, c] : f.hours) most = std::max(most, c.cycles());
    std::string t = format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                           "font-family=\"sans-serif\" font-size=\"11\">\n",
                           width, height, width, height);
    t += "<title>Yield per hour</title>\n";
    t += format("<text x=\"%d\" y=\"20\" font-size=\"14\">Cycles per hour by verdict", left);
    if (!f.first.empty()) t += xml_text(", " + f.first.substr(0, 10) + (f.last.substr(0, 10) != f.first.substr(0, 10) ? " to " + f.last.substr(0, 10) : ""));
    t += "</text>\n";
    t += format("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, top, left, top + plot_h);
    t += format("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, top + plot_h,
                left + n * (bar_w + gap) + gap, top + plot_h);
    t += format("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%d</text>\n", left - 4, top + 4, most);
    t += format("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">0</text>\n", left - 4, top + plot_h + 4);
    for (int i = 0; i < n; ++i) {
        const auto& [hour, c] = f.hours[static_cast<size_t>(i)];
        const int x = left + gap + i * (bar_w + gap);
        t += format("<g class=\"hour\" data-hour=\"%s\">\n", xml_text(hour).c_str());
        int y = top + plot_h;
        for (const Part& p : parts) {
            const int v = c.*p.n;
            if (v == 0) continue;
            const double h = static_cast<double>(plot_h) * v / most;
            t += format("<rect class=\"%s\" x=\"%d\" y=\"%.2f\" width=\"%d\" height=\"%.2f\" fill=\"%s\"><title>%s %s: %d</title></rect>\n",
                        p.name, x, y - h, bar_w, h, p.colour, xml_text(hour).c_str(), p.name, v);
            y = static_cast<int>(y - h + 0.5);
        }
        t += format("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x + bar_w / 2, top + plot_h + 16,
                    xml_text(hour.size() >= 13 ? hour.substr(11, 2) + "h" : hour).c_str());
        t += format("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n</g>\n", x + bar_w / 2, top + plot_h + 30,
                    xml_text(yield_text(c)).c_str());
    }
    const int lx = left + n * (bar_w + gap) + gap + 16;
    for (int k = 0; k < 4; ++k) {
        t += format("<rect x=\"%d\" y=\"%d\" width=\"12\" height=\"12\" fill=\"%s\"/>", lx, top + k * 18, parts[k].colour);
        t += format("<text x=\"%d\" y=\"%d\">%s</text>\n", lx + 18, top + k * 18 + 10, parts[k].name);
    }
    t += format("<text x=\"%d\" y=\"%d\">hour (yield below)</text>\n", left, top + plot_h + 50);
    t += "</svg>\n";
    return t;
}

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error)) return tools::usage_error(err, "station-report", error);
    if (o.help || o.version) {
        std::fputs(o.help ? usage_text() : version_text().c_str(), out);
        return 0;
    }
    if (!check_sources(o, error)) {
        std::fprintf(err, "station-report: %s\n", error.c_str());
        return 1;
    }
    std::vector<platform::StoredCycle> rows;
    for (const std::string& file : o.files) {
        if (!platform::read_record(file, rows, error)) {
            std::fprintf(err, "station-report: %s\n", error.c_str());
            return 1;
        }
    }
    const Figures f = figures(rows, o);
    const std::string text = o.csv ? csv(f, o) : o.json ? json(f, o) : table(f, o);
    std::fputs(text.c_str(), out);
    if (!o.svg.empty()) {
        std::ofstream s(o.svg, std::ios::binary);
        s << svg(f);
        s.flush();
        if (!s) {
            std::fprintf(err, "station-report: %s: cannot be written\n", o.svg.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace station_report
