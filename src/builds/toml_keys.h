#pragma once
// A TOML table's keys in the order the file writes them (toml++ keeps them sorted), so that
// the first fault a reader names is the first in the file.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

namespace station {

struct TomlKey {
    const toml::key* key;
    const toml::node* node;
};

inline std::vector<TomlKey> keys_in_file_order(const toml::table& t) {
    std::vector<TomlKey> out;
    for (auto&& [k, n] : t) out.push_back({&k, &n});
    std::stable_sort(out.begin(), out.end(), [](const TomlKey& a, const TomlKey& b) {
        const auto& x = a.key->source().begin;
        const auto& y = b.key->source().begin;
        return x.line != y.line ? x.line < y.line : x.column < y.column;
    });
    return out;
}

// The line of the first byte outside the ASCII set, or 0 for none. The packaged toml++ (3.3)
// reaches undefined behaviour on some such characters (Latin-1 letters among them) where it
// looks for white space, in its error paths too, instead of refusing them: the readers take
// plain ASCII files only, and refuse any other before the parser looks.
inline size_t non_ascii_line(std::string_view t) {
    size_t line = 1;
    for (char c : t) {
        if (c == '\n') ++line;
        else if (static_cast<unsigned char>(c) >= 0x80) return line;
    }
    return 0;
}

// Parses a configuration or model file's text into doc; false with "PATH:LINE: reason" in
// error (a byte outside ASCII is refused before the parser looks).
inline bool parse_toml_file(const std::string& text, const std::string& path, toml::table& doc, std::string& error) {
    if (size_t line = non_ascii_line(text)) {
        error = path + ":" + std::to_string(line) + ": a character outside ASCII (the file is plain ASCII text)";
        return false;
    }
    try {
        doc = toml::parse(text, path);
    } catch (const toml::parse_error& e) {
        error = path + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
        return false;
    }
    return true;
}

}  // namespace station
