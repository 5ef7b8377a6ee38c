// The model file in TOML, read with toml++. One entry per model:
//
//   [[edid1]]                 # the table of stamper, stamp440 and qcstamp
//   name = "AV-1990"          # optional, shown by --list-models
//   manufacturer = "QAV"      # the three letters (or the ID as four hex digits, "4436")
//   product = "9019"          # EDID bytes 10 and 11 as they stand in the data file
//   store = "both"            # eeprom, mcu or both
//   mcu_start = 0x40          # with mcu or both: the MCU address of the first 8-byte block
//   replace = true            # only to replace the built-in entry of the same ID and product
//
//   [[edid2]]                 # the table of stamper2: product is EDID 2.0 bytes 3 and 4, and
//   mcu_blocks = [0x00, ...]  # the sixteen block addresses one by one (or mcu_start + 8 each)
#include "builds/model_file.h"

#include <fstream>
#include <sstream>

#include <toml++/toml.h>

#include "builds/toml_keys.h"
#include "platform/record.h"

namespace station {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two bytes from four hexadecimal digits; false when the text is not that.
bool hex_bytes(const std::string& t, int out[2]) {
    if (t.size() != 4) return false;
    for (char ch : t)
        if (hex_digit(ch) < 0) return false;
    out[0] = hex_digit(t[0]) * 16 + hex_digit(t[1]);
    out[1] = hex_digit(t[2]) * 16 + hex_digit(t[3]);
    return true;
}

// The manufacturer ID from its three letters (five bits each, A = 1) or four hex digits.
bool manufacturer_bytes(const std::string& t, int out[2]) {
    if (t.size() == 3) {
        int v = 0;
        for (char ch : t) {
            const char u = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
            if (u < 'A' || u > 'Z') return false;
            v = (v << 5) | (u - 'A' + 1);
        }
        out[0] = (v >> 8) & 0xFF;
        out[1] = v & 0xFF;
        return true;
    }
    return hex_bytes(t, out);
}

struct Reader {
    const std::string& path;
    std::string& error;

    bool fail(const toml::source_region& r, const std::string& why) {
        error = path + ":" + std::to_string(r.begin.line) + ": " + why;
        return false;
    }

    bool text(const toml::node& n, const std::string& key, std::string& out) {
        if (!n.is_string()) return fail(n.source(), key + ": a text value is needed, in quotes");
        out = *n.value<std::string>();
        return true;
    }

    bool address(const toml::node& n, const std::string& key, int& out) {
        if (!n.is_integer()) return fail(n.source(), key + ": an address is a number (0x40)");
        const int64_t v = *n.value<int64_t>();
        if (v < 0 || v > 0xFF) return fail(n.source(), key + ": " + std::to_string(v) + " is not an MCU address (0 to 0xFF)");
        out = static_cast<int>(v);
        return true;
    }

    bool entry(const toml::table& e, bool edid2, ModelTable& t) {
        ModelFields f;
        std::string name, store;
        bool have_id = false, have_code = false, replace = false, have_start = false, have_blocks = false;
        int start = 0;
        for (const TomlKey& tk : keys_in_file_order(e)) {
            const toml::key& k = *tk.key;
            const toml::node& node = *tk.node;
            const std::string key(k.str());
            std::string v;
            if (key == "name") {
                if (!text(node, key, name)) return false;
            } else if (key == "manufacturer") {
                if (!text(node, key, v)) return false;
                if (!manufacturer_bytes(v, f.id))
                    return fail(node.source(), "manufacturer: \"" + v + "\" is neither three letters nor four hex digits");
                have_id = true;
            } else if (key == "product") {
                if (!text(node, key, v)) return false;
                if (!hex_bytes(v, f.code))
                    return fail(node.source(), "product: \"" + v + "\" is not four hex digits (the two EDID bytes)");
                have_code = true;
            } else if (key == "store") {
                if (!text(node, key, store)) return false;
                if (store != "eeprom" && store != "mcu" && store != "both")
                    return fail(node.source(), "store: \"" + store + "\" is not eeprom, mcu or both");
            } else if (key == "mcu_start") {
                if (!address(node, key, start)) return false;
                have_start = true;
            } else if (key == "mcu_blocks" && edid2) {
                const toml::array* a = node.as_array();
                if (!a || a->size() != 16)
                    return fail(node.source(), "mcu_blocks: sixteen addresses are needed, one per 8-byte block");
                for (size_t i = 0; i < 16; ++i)
                    if (!address(*a->get(i), key, f.mcu[i])) return false;
                have_blocks = true;
            } else if (key == "replace") {
                if (!node.is_boolean()) return fail(node.source(), "replace: true or false");
                replace = *node.value<bool>();
            } else {
                return fail(k.source(), key + ": unknown field (an entry takes name, manufacturer, product, store, " +
                                            (edid2 ? "mcu_start or mcu_blocks" : "mcu_start") + ", replace)");
            }
        }
        if (!have_id) return fail(e.source(), "the entry has no manufacturer");
        if (!have_code) return fail(e.source(), "the entry has no product");
        if (store.empty()) return fail(e.source(), "the entry has no store (eeprom, mcu or both)");
        const bool in_mcu = store != "eeprom";
        if (in_mcu && !have_start && !have_blocks)
            return fail(e.source(), std::string("a model kept in the MCU needs ") +
                                        (edid2 ? "mcu_blocks or mcu_start" : "mcu_start"));
        if (!in_mcu && (have_start || have_blocks))
            return fail(e.source(), "MCU addresses given for a model kept in the EEPROM only");
        if (have_start && have_blocks) return fail(e.source(), "give mcu_start or mcu_blocks, not both");
        if (have_start)
            for (int k = 0; k < 16; ++k) f.mcu[k] = start + 8 * k;
        f.eeprom_flag = store != "mcu" ? 0xA0 : 0xAF;
        f.mcu_flag = in_mcu ? 0xA0 : 0xAF;
        // Checked here as well as by the table: a record holds each address in one byte.
        for (int k = 0; in_mcu && k < 16; ++k)
            if (f.mcu[k] + 7 > 0xFF)
                return fail(e.source(), "MCU block " + std::to_string(k + 1) + " would end past 0xFF, the MCU's last "
                                        "address" + (have_start ? " (mcu_start is at most 0x80)" : ""));
        ModelEntry m;
        m.record = model_record(f, edid2);
        m.origin = path + ":" + std::to_string(e.source().begin.line);
        m.name = name;
        if (std::string why = put_model(t, std::move(m), replace); !why.empty()) return fail(e.source(), why);
        return true;
    }
};

}  // namespace

bool read_model_text(const std::string& text, const std::string& path, bool edid2, ModelTable& t, std::string& error) {
    toml::table doc;
    if (!parse_toml_file(text, path, doc, error)) return false;
    Reader r{path, error};
    // The other program kind's table is checked as well, so a file is found wrong on any PC.
    ModelTable other = builtin_model_table(!edid2);
    for (const TomlKey& tk : keys_in_file_order(doc)) {
        const toml::key& k = *tk.key;
        const toml::node& node = *tk.node;
        const std::string key(k.str());
        if (key != "edid1" && key != "edid2")
            return r.fail(k.source(), key + ": unknown table (the file holds [[edid1]] and [[edid2]] entries)");
        const toml::array* a = node.as_array();
        if (!a || !a->is_array_of_tables())
            return r.fail(k.source(), key + ": entries are written [[" + key + "]], one per model");
        const bool for_edid2 = key == "edid2";
        for (const toml::node& n : *a)
            if (!r.entry(*n.as_table(), for_edid2, for_edid2 == edid2 ? t : other)) return false;
    }
    return true;
}

bool load_model_file(const std::string& path, bool edid2, ModelFile& f, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    const std::string text = buf.str();
    auto table = std::make_shared<ModelTable>(builtin_model_table(edid2));
    if (!read_model_text(text, path, edid2, *table, error)) return false;
    f.table = std::move(table);
    // The digest of the very bytes the table was read from.
    f.sha256 = platform::sha256_hex(text);
    return true;
}

}  // namespace station
