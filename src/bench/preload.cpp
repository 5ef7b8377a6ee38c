#include "bench/preload.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <unistd.h>

#include "platform/files.h"

namespace bench {

namespace {

// The production station keeps a data file's name in a DOS 8.3 field; the EDID 2.0 build
// takes longer names.
bool name_fits(const std::string& path, size_t name_max, std::string& error) {
    const std::string base = Preload::name_of(path);
    if (base.empty() || base.size() > name_max) {
        error = "load: the file name '" + base + "' must have 1 to " + std::to_string(name_max) + " characters";
        return false;
    }
    std::string why;
    const int fd = platform::open_regular_file(path, why);
    if (fd < 0) {
        error = "load: cannot open " + path + ": " + why;
        return false;
    }
    close(fd);
    return true;
}

}  // namespace

std::vector<std::string> setting_items(const std::string& settings) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= settings.size()) {
        size_t comma = settings.find(',', start);
        if (comma == std::string::npos) comma = settings.size();
        items.push_back(settings.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

std::string Preload::name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool take_preload(std::string& settings, Preload& p, std::string& error, size_t name_max) {
    if (settings.empty()) return true;
    std::vector<std::string> items = setting_items(settings);
    std::string rest;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& it = items[i];
        if (it.rfind("load=", 0) == 0) {
            p.analog = it.substr(5);
            if (!name_fits(p.analog, name_max, error)) return false;
            // A second file follows as the next item without a "=".
            if (i + 1 < items.size() && items[i + 1].find('=') == std::string::npos) {
                p.digital = items[++i];
                if (!name_fits(p.digital, name_max, error)) return false;
            }
        } else if (it.rfind("date=", 0) == 0) {
            // Eight digits and nothing else: a sign, a blank or a NUL would let a date through
            // that reads as year 0, which is taken for "no date" (today's) further on.
            const std::string d = it.substr(5);
            if (d.size() != 8 || d.find_first_not_of("0123456789") != std::string::npos) {
                error = "date: give the date as YYYYMMDD";
                return false;
            }
            const long v = std::strtol(d.c_str(), nullptr, 10);
            p.dated = true;
            p.year = static_cast<int>(v / 10000);
            p.month = static_cast<int>(v / 100 % 100);
            p.day = static_cast<int>(v % 100);
        } else if (it.rfind("readback=", 0) == 0) {
            const std::string v = it.substr(9);
            if (v != "1" && v != "2") {
                error = "readback: give 1 (1.5 s) or 2 (3.0 s), the answers of the read-back wait question";
                return false;
            }
            p.readback_wait = v[0] - '0';
            p.readback_given = true;
        } else {
            if (!rest.empty()) rest += ',';
            rest += it;
        }
    }
    if (p.dated && !p.wanted()) {
        error = "date: only with load=FILE";
        return false;
    }
    if (p.readback_given && !p.wanted()) {
        error = "readback: only with load=FILE";
        return false;
    }
    // The load dialogue refuses a digital file of the analog file's name.
    if (!p.digital.empty() && Preload::name_of(p.digital) == Preload::name_of(p.analog)) {
        error = "load: the analog and the digital file have the same name '" + Preload::name_of(p.analog) +
                "' (a dual-input model has two files)";
        return false;
    }
    settings = rest;
    return true;
}

}  // namespace bench
