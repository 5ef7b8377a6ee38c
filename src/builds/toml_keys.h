#pragma once
// A TOML table's keys in the order the file writes them (toml++ keeps them sorted), so that
// the first fault a reader names is the first in the file.
#include <algorithm>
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

}  // namespace station
