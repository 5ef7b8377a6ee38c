/*
 * Serves the line's live page over HTTP and builds the JSON figures behind it. serve parses the
 * command line, builds the figures once as a trial, registers the handlers, binds the port and
 * then blocks until a signal stops the server. A request for the figures runs live_json at the
 * current local time, which opens the databases, counts hour, shift and chart, and closes them
 * again, so requests share just the parsed options and the error stream. Times travel as local
 * text of fixed width: a prefix gives the hour, and comparing two texts compares the times.
 */
#include "station-report/live.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "builds/builds.h"
#include "common/command_line.h"
#include "platform/version.h"
#include "station-report/report.h"
#include "station-report/postgres/pg_source.h"
#include "station-report/sqlite/sqlite_source.h"

extern const unsigned char live_page_html[], live_js[], live_css[];
extern const std::size_t live_page_html_size, live_js_size, live_css_size;

namespace station_report {

namespace {

const char kUsage[] =
    "usage: station-report --serve ADDR:PORT [--refresh=SECONDS] [--hours=N] DATABASE...\n"
    "Serves the line's live page at http://ADDR:PORT/ (its figures at /api/live.json), read-only,\n"
    "from the stations' records (one station each).\n"
    "  --refresh=SECONDS   how often the page updates itself (default 5)\n"
    "  --hours=N           the chart's hours (default 8)\n";

// Quotes a text as a JSON string after visible has run over it. The loop reads unsigned char so
// that bytes from 0x80 up, the pieces of UTF-8 letters, do not turn negative and fall under the
// test for control characters; they pass through unchanged.
std::string js(const std::string& t) {
    std::string q = "\"";
    for (unsigned char c : visible(t)) {
        switch (c) {
        case '"': q += "\\\""; break;
        case '\\': q += "\\\\"; break;
        case '<': q += "\\u003c"; break;  // never "</script>" in a page that embeds it
        default:
            if (c < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                q += b;
            } else {
                q += static_cast<char>(c);
            }
        }
    }
    return q + "\"";
}

// A share in percent with one decimal, or null when nothing was tested.
std::string pct(int part, int whole) {
    // Dividing by zero here would print nan, which is not JSON. With 19 of 20 the text is "95.0".
    if (whole == 0) return "null";
    char b[16];
    std::snprintf(b, sizeof b, "%.1f", 100.0 * part / whole);
    return b;
}

// Yield is taken over OK and NG alone: 19 ok, 1 ng and 3 refused give 95.0, since refused and
// cancelled cycles stay out of the share. First pass has its own base, the monitors.
std::string counts(const Count& c) {
    return "{\"ok\": " + std::to_string(c.ok) + ", \"ng\": " + std::to_string(c.ng) + ", \"refused\": " +
           std::to_string(c.refused) + ", \"cancelled\": " + std::to_string(c.cancelled) + ", \"monitors\": " +
           std::to_string(c.monitors) + ", \"first_pass\": " + std::to_string(c.first_pass) + ", \"yield_pct\": " +
           pct(c.ok, c.ok + c.ng) + ", \"first_pass_pct\": " + pct(c.first_pass, c.monitors) + "}";
}

// Reads the fields by fixed position and leaves minutes and seconds at zero, which rounds down to
// the hour. The text must reach at least through the hour; std::stoi throws on a field without
// digits.
std::tm parse_local(const std::string& t) {
    std::tm tm{};
    tm.tm_year = std::stoi(t.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(t.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(t.substr(8, 2));
    tm.tm_hour = std::stoi(t.substr(11, 2));
    tm.tm_isdst = -1;
    return tm;
}

// The hour that starts hours before the hour of now ("YYYY-MM-DD hh").
std::string hour_before(const std::string& now, int hours) {
    std::tm tm = parse_local(now);
    // The hour may go below zero here; timegm carries it into day, month and year. Going 4 hours
    // back from 2024-03-01 02, tm_hour is -2 and the result is 2024-02-29 22.
    tm.tm_hour -= hours;
    // Through UTC-free arithmetic on the calendar: timegm/gmtime keep every hour (no summer
    // time jumps), as the stations' local hour texts do.
    const time_t t = timegm(&tm);
    std::tm out{};
    gmtime_r(&t, &out);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%d %H", &out);
    return b;
}

std::string now_local() {
    const time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

// The last piece of the path without its extension: /data/line1.db gives line1. Files of the same
// stem in different directories get the same name on the page.
std::string station_name(const std::string& file) {
    const std::filesystem::path p(file);
    return p.stem().string();
}

struct Failure {
    std::string start, station, model, verdict, step, message;
};

}  // namespace

void shift_of(const std::string& now, std::string& name, std::string& start) {
    const int h = std::stoi(now.substr(11, 2));
    // Before 06:00 the shift began yesterday at 22:00, written as -2 so that the distance works
    // across midnight. At 03:15 begins is -2, back is 5 and the start is 22:00 of the day before;
    // at 23:15 begins is 22 and back is 1.
    const int begins = h >= 22 ? 22 : h >= 14 ? 14 : h >= 6 ? 6 : -2;
    name = begins == 6 ? "06-14" : begins == 14 ? "14-22" : "22-06";
    const int back = begins < 0 ? h + 2 : h - begins;
    start = hour_before(now, back) + ":00:00";
}

// Opens the databases afresh and holds them until it returns, so nothing carries over between
// calls. json is assigned only at the end and stays as it was on failure.
bool live_json(const LiveOptions& o, const std::string& now, std::string& json, std::string& error) {
    const std::string hour_start = now.substr(0, 13) + ":00:00";
    std::string shift_name, shift_start;
    shift_of(now, shift_name, shift_start);
    // The current hour is one of the chart's hours, hence the minus one: with 8 hours at 14:20 the
    // chart starts at 07:00:00 and ends with hour 14.
    const std::string chart_start = hour_before(now, o.hours - 1) + ":00:00";

    // owned keeps the sources alive while all lends plain pointers to them for compute_figures.
    // names is filled in the same order, so one index fits both.
    std::vector<std::unique_ptr<Source>> owned;
    std::vector<Source*> all;
    std::vector<std::string> names;
    for (const std::string& f : o.files) {
        std::unique_ptr<Source> s = is_server_url(f) ? open_postgres_source(f, error) : open_sqlite_source(f, error);
        if (!s) return false;
        all.push_back(s.get());
        names.push_back(station_name(f));
        owned.push_back(std::move(s));
    }
    std::string stations;
    std::vector<Failure> failures;
    for (size_t i = 0; i < all.size(); ++i) {
        // The shift starts at or before the current hour, so its models cover the hour's and the
        // loop below can walk the shift's alone.
        Options hour, shift;
        hour.since = hour_start;
        shift.since = shift_start;
        Figures fh, fs;
        if (!compute_figures({all[i]}, hour, fh, error) || !compute_figures({all[i]}, shift, fs, error)) return false;
        // Looking up a model that ran in the shift but not in this hour adds a zero count, so it
        // is listed with zeros and null shares.
        std::map<std::string, Count> in_hour(fh.models.begin(), fh.models.end());
        std::string models;
        for (const auto& [model, c] : fs.models) {
            models += std::string(models.empty() ? "" : ",") + "\n      {\"model\": " + js(model) + ", \"hour\": " +
                      counts(in_hour[model]) + ", \"shift\": " + counts(c) + "}";
        }
        stations += std::string(stations.empty() ? "" : ",") + "\n    {\"name\": " + js(names[i]) + ", \"models\": [" +
                    models + "]}";
        // The failures of the chart's hours, newest kept.
        Query q;
        q.since = chart_start;
        q.ids = false;
        std::unique_ptr<Cursor> cur = all[i]->cycles(q);
        CycleFacts c;
        while (cur->next(c)) {
            if (c.verdict != "NG" && c.verdict != "refused") continue;
            // The texts are copied because the fields of c can point into the cursor's current
            // batch, which a later next replaces.
            failures.push_back({std::string(c.local_start), names[i], screen_model(std::string(c.model)),
                                std::string(c.verdict), std::string(c.step), std::string(c.message)});
        }
        // next returns false at the end and on an error alike; without this test a read that broke
        // off halfway would pass as a short list.
        if (!cur->error().empty()) {
            error = all[i]->name() + ": " + cur->error();
            return false;
        }
    }
    // The list is still grouped by station here, so it has to be sorted newest first before the
    // cut to 12, or the last stations would lose their failures.
    std::sort(failures.begin(), failures.end(), [](const Failure& a, const Failure& b) { return a.start > b.start; });
    if (failures.size() > 12) failures.resize(12);
    // The chart: every hour of the span, those without cycles too.
    Options span;
    span.since = chart_start;
    Figures fc;
    // The chart merges the stations, so this call takes all the sources at once, unlike the calls
    // per station above.
    if (!compute_figures(all, span, fc, error)) return false;
    std::map<std::string, Count> per_hour(fc.hours.begin(), fc.hours.end());
    std::string chart;
    for (int k = o.hours - 1; k >= 0; --k) {
        const std::string h = hour_before(now, k);
        // An hour without cycles is missing from per_hour and gets a zero count here, so the chart
        // has o.hours entries, the empty ones with a null yield.
        const Count& c = per_hour[h];
        chart += std::string(chart.empty() ? "" : ",") + "\n    {\"hour\": " + js(h) + ", \"ok\": " + std::to_string(c.ok) +
                 ", \"ng\": " + std::to_string(c.ng) + ", \"other\": " + std::to_string(c.refused + c.cancelled) +
                 ", \"yield_pct\": " + pct(c.ok, c.ok + c.ng) + "}";
    }
    std::string fails;
    for (const Failure& f : failures)
        fails += std::string(fails.empty() ? "" : ",") + "\n    {\"start\": " + js(f.start) + ", \"station\": " + js(f.station) +
                 ", \"model\": " + js(f.model) + ", \"verdict\": " + js(f.verdict) + ", \"step\": " + js(f.step) +
                 ", \"message\": " + js(f.message) + "}";
    char low[16];
    std::snprintf(low, sizeof low, "%.1f", o.low_yield_pct);
    json = "{\n  \"now\": " + js(now) + ",\n  \"hour_start\": " + js(hour_start) + ",\n  \"shift\": {\"name\": " +
           js(shift_name) + ", \"start\": " + js(shift_start) + "},\n  \"refresh_s\": " + std::to_string(o.refresh_s) +
           ",\n  \"low_yield_pct\": " + low + ",\n  \"stations\": [" + stations + "],\n  \"failures\": [" + fails +
           "],\n  \"chart\": [" + chart + "]\n}\n";
    return true;
}

int parse_live(int argc, const char* const* argv, LiveOptions& o, std::string& error) {
    tools::CommandLine line;
    if (!line.parse(argc, argv, {{"--serve", true}, {"--refresh", true}, {"--hours", true}}, error)) return tools::kUsageStatus;
    // Negative results keep help and version apart from 0 and the usage status; serve prints their
    // text and returns 0. They leave before the address is examined, so a bad address does not
    // hide them.
    if (line.help()) return -1;
    if (line.version()) return -2;
    const std::string at = line.value("--serve");
    // The last colon parts address and port, and something must stand before it: ":8080" is
    // refused with colon at 0. The reason from number_in_range goes to ignored, so a missing colon
    // and a bad port share one message.
    const size_t colon = at.rfind(':');
    long port = 0;
    std::string ignored;
    if (colon == std::string::npos || colon == 0 || !tools::number_in_range("--serve", at.substr(colon + 1), 1, 65535, port, ignored)) {
        error = "--serve takes ADDR:PORT (127.0.0.1:8080), not \"" + at + "\"";
        return tools::kUsageStatus;
    }
    o.host = at.substr(0, colon);
    o.port = static_cast<int>(port);
    long n = 0;
    if (line.has("--refresh")) {
        if (!tools::number_in_range("--refresh", line.value("--refresh"), 1, 3600, n, error)) return tools::kUsageStatus;
        o.refresh_s = static_cast<int>(n);
    }
    if (line.has("--hours")) {
        if (!tools::number_in_range("--hours", line.value("--hours"), 1, 48, n, error)) return tools::kUsageStatus;
        o.hours = static_cast<int>(n);
    }
    o.files = line.operands();
    if (o.files.empty()) {
        error = "no database to serve";
        return tools::kUsageStatus;
    }
    return 0;
}

int serve(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    LiveOptions o;
    std::string error;
    const int p = parse_live(argc, argv, o, error);
    if (p == -1) {
        std::fputs(kUsage, out);
        return 0;
    }
    if (p == -2) {
        std::fputs(platform::version_text("station-report", station::release_number(station::kStamperBuild)).c_str(), out);
        return 0;
    }
    if (p != 0) return tools::usage_error(err, "station-report", error);
    // Every record can be read before the page is offered.
    std::string json;
    // This first result is thrown away; a failure ends with status 1 before a port is opened.
    if (!live_json(o, now_local(), json, error)) {
        std::fprintf(err, "station-report: %s\n", visible(error).c_str());
        return 1;
    }
    httplib::Server http;
    // Each answer leaves at once: without TCP_NODELAY a kept-alive connection (the page's
    // refreshes) waits for the peer's delayed acknowledgement between a reply's pieces.
    http.set_socket_options([](int sock) {
        const int yes = 1;
        // This function replaces httplib's own socket options, so address reuse has to be set
        // here. It lets a restarted server bind while old connections linger in TIME_WAIT.
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    // Only what the page is made of, from this server; no frame may hold it elsewhere.
    http.set_default_headers({{"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Cache-Control", "no-store"}});
    // The handler outlives this call, so it takes pointer, size and type by value; the bytes are
    // global arrays and the types string literals, which last as long as the program.
    auto asset = [&](const char* path, const unsigned char* bytes, std::size_t size, const char* type) {
        http.Get(path, [bytes, size, type](const httplib::Request&, httplib::Response& res) {
            res.set_content(reinterpret_cast<const char*>(bytes), size, type);
        });
    };
    asset("/", live_page_html, live_page_html_size, "text/html; charset=utf-8");
    asset("/live.js", live_js, live_js_size, "text/javascript; charset=utf-8");
    asset("/live.css", live_css, live_css_size, "text/css; charset=utf-8");
    // Handlers run on httplib's worker threads, possibly several at once: body and why belong to
    // one request, and o is only read. The references hold because serve does not return before
    // listening has ended.
    http.Get("/api/live.json", [&o, err](const httplib::Request&, httplib::Response& res) {
        std::string body, why;
        if (!live_json(o, now_local(), body, why)) {
            std::fprintf(err, "station-report: %s\n", visible(why).c_str());
            // A failed read costs this one request; the server keeps running and the next request
            // opens the databases again.
            res.status = 503;
            res.set_content("{\"error\": " + js(why) + "}\n", "application/json");
            return;
        }
        res.set_content(body, "application/json");
    });
    // Binding apart from listening lets a taken port end with status 1 before the waiter thread
    // exists, which would otherwise have to be woken and joined.
    if (!http.bind_to_port(o.host, o.port)) {
        std::fprintf(err, "station-report: cannot listen on %s:%d\n", o.host.c_str(), o.port);
        return 1;
    }
    // SIGTERM and SIGINT end the server from a thread of their own (not from a handler).
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // Must come before the waiter and httplib's workers start: threads inherit the mask, so the
    // signals stay pending for sigwait. A thread without the mask would let the default action end
    // the process at once.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::atomic<bool> signalled{false};
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stop, &sig);
        // Set before stop, so that serve, once listening ends because of it, sees the flag and
        // sends no second signal.
        signalled = true;
        http.stop();
    });
    std::fprintf(err, "station-report: serving the live page at http://%s:%d/\n", o.host.c_str(), o.port);
    std::fflush(err);
    http.listen_after_bind();
    // listen ended by another way than a signal: let the waiter go.
    if (!signalled) kill(getpid(), SIGTERM);
    waiter.join();
    return 0;
}

}  // namespace station_report
