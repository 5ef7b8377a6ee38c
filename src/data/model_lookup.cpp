// The model table in force and the rules every entry keeps, whoever gives it.
#include "data/model_lookup.h"

#include <cstdio>
#include <cstring>

#include "data/model_table.h"
#include "data/model_table2.h"
#include "station/station.h"

namespace station {

namespace {

// Reads, checks and lists the records that say which models the station serves and where each
// keeps its EDID. Records stay hexadecimal text in the table and are parsed by read_model_record
// whenever their fields are needed. A table begins as the built-in list, takes further entries
// through put_model and comes into force through install_model_table; model_table then hands it
// out, or the built-in one if none of the build's kind is installed.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Only ID and product code make a model the same; flags and MCU addresses may differ, which is
// what lets a replacement change them.
bool same_model(const ModelFields& a, const ModelFields& b) {
    return a.id[0] == b.id[0] && a.id[1] == b.id[1] && a.code[0] == b.code[0] && a.code[1] == b.code[1];
}

std::string hex2(int v) {
    // Room for two digits and the terminator; the mask keeps each field at two digits, so the
    // record length stays fixed.
    char t[4];
    std::snprintf(t, sizeof t, "%02X", v & 0xFF);
    return t;
}

// The three letters of a manufacturer ID (five bits each, 1 = A), or "???" for a code
// outside the letters.
std::string id_letters(int hi, int lo) {
    const int v = (hi << 8) | lo;
    std::string out;
    for (int shift : {10, 5, 0}) {
        // 0x4436 splits into 17, 1 and 22, giving QAV. Each group is judged alone, so one bad
        // group gives one question mark beside the good letters.
        const int c = (v >> shift) & 0x1F;
        out += (c >= 1 && c <= 26) ? static_cast<char>('A' + c - 1) : '?';
    }
    return out;
}

const ModelTable& builtin(bool edid2) {
    // Both tables are built on the first call and live until the program ends, so the returned
    // reference stays valid.
    static const ModelTable t1 = builtin_model_table(false);
    static const ModelTable t2 = builtin_model_table(true);
    return edid2 ? t2 : t1;
}

}  // namespace

bool read_model_record(const std::string& record, bool edid2, ModelFields& f) {
    const size_t length = edid2 ? kModelRecord2Length : kModelRecordLength;
    if (record.size() != length) return false;
    // 22 pairs fit the longer record of 44 characters; a 1.x record fills seven.
    int pairs[22] = {};
    for (size_t i = 0; i < length / 2; ++i) {
        const int h = hex_digit(record[2 * i]), l = hex_digit(record[2 * i + 1]);
        if (h < 0 || l < 0) return false;
        pairs[i] = h * 16 + l;
    }
    // Cleared only after every digit has been accepted, so a false result leaves the caller's
    // fields unchanged.
    f = ModelFields{};
    f.id[0] = pairs[0];
    f.id[1] = pairs[1];
    f.code[0] = pairs[2];
    f.code[1] = pairs[3];
    if (edid2) {
        for (int k = 0; k < 16; ++k) f.mcu[k] = pairs[4 + k];
        f.eeprom_flag = pairs[20];
        f.mcu_flag = pairs[21];
    } else {
        // The 1.x record has only a start: 0x40 gives 0x40, 0x48 and so on to 0xB8. The sum is not
        // cut to a byte, so put_model can see a start that is too high.
        for (int k = 0; k < 16; ++k) f.mcu[k] = pairs[4] + 8 * k;
        f.eeprom_flag = pairs[5];
        f.mcu_flag = pairs[6];
    }
    return true;
}

// The 1.x form writes only the first MCU address, so the other fifteen survive a round trip only
// if they follow in steps of 8.
std::string model_record(const ModelFields& f, bool edid2) {
    std::string r = hex2(f.id[0]) + hex2(f.id[1]) + hex2(f.code[0]) + hex2(f.code[1]);
    if (edid2)
        for (int a : f.mcu) r += hex2(a);
    else
        r += hex2(f.mcu[0]);
    return r + hex2(f.eeprom_flag) + hex2(f.mcu_flag);
}

ModelTable builtin_model_table(bool edid2) {
    ModelTable t;
    t.edid2 = edid2;
    if (edid2) {
        for (size_t i = 0; i < kModelInfo2Count; ++i) t.entries.push_back({ModelInfo2[i], "built-in", "", false});
    } else {
        const size_t n = std::strlen(ModelInfo) / kModelRecordLength;
        for (size_t i = 0; i < n; ++i)
            t.entries.push_back({std::string(ModelInfo + i * kModelRecordLength, kModelRecordLength), "built-in", "", false});
    }
    // Later additions do not change this count, so an index below it marks a built-in position
    // even after its record is replaced.
    t.builtin_count = t.entries.size();
    return t;
}

std::string put_model(ModelTable& t, ModelEntry e, bool replace) {
    ModelFields f;
    if (!read_model_record(e.record, t.edid2, f)) return "not a model record of this table";
    for (int flag : {f.eeprom_flag, f.mcu_flag})
        if (flag != 0xA0 && flag != 0xAF) return "a store flag is A0 (kept there) or AF (not kept there)";
    if (f.eeprom_flag != 0xA0 && f.mcu_flag != 0xA0)
        return "the model keeps its EDID in neither the EEPROM nor the MCU: the station could not serve it";
    // A 1.x start of 0x80 puts the last block at 0xF8 to 0xFF, which fits; 0x88 would put it at
    // 0x100. Addresses of a model not kept in the MCU are not checked.
    if (f.mcu_flag == 0xA0) {
        // Each of the sixteen 8-byte blocks must fit in the MCU's 256 addresses (a one-byte address).
        for (int k = 0; k < 16; ++k)
            if (f.mcu[k] < 0 || f.mcu[k] + 7 > 0xFF) {
                char why[160];
                std::snprintf(why, sizeof why,
                              "MCU block %d would start at 0x%X and end past 0xFF, the MCU's last address%s", k + 1,
                              f.mcu[k], t.edid2 ? "" : " (the start address is at most 0x80)");
                return why;
            }
    }
    for (size_t i = 0; i < t.entries.size(); ++i) {
        ModelFields g;
        if (!read_model_record(t.entries[i].record, t.edid2, g) || !same_model(f, g)) continue;
        const bool builtin_position = i < t.builtin_count;
        // A built-in position can be replaced once; a second entry for the same model falls
        // through to the refusal below.
        if (builtin_position && !t.entries[i].replaced) {
            if (!replace) {
                std::string why = "this manufacturer ID and product code are a built-in model";
                if (!t.entries[i].name.empty()) why += " (" + t.entries[i].name + ")";
                return why + "; give replace = true to replace it";
            }
            e.replaced = true;
            // Replaced in place, so the model keeps its position in the search order.
            t.entries[i] = std::move(e);
            return "";
        }
        return "this manufacturer ID and product code are given already, at " + t.entries[i].origin;
    }
    // Reached only when no entry matched, so a replacement with no target is refused instead of
    // being added.
    if (replace) return "replace = true, but no built-in model has this manufacturer ID and product code";
    e.replaced = false;
    t.entries.push_back(std::move(e));
    return "";
}

const ModelTable& model_table(const Station& s) {
    // The kind must match the build, since the two kinds have records of different lengths and the
    // lookup would read none of them.
    if (s.model_table_in_force && s.model_table_in_force->edid2 == (s.build.program == Program::Stamper2))
        return *s.model_table_in_force;
    return builtin(s.build.program == Program::Stamper2);
}

// The station shares ownership of the table; a null pointer brings the built-in one back.
void install_model_table(Station& s, std::shared_ptr<const ModelTable> t) { s.model_table_in_force = std::move(t); }

std::string list_models(const ModelTable& t) {
    std::string out;
    char line[400];
    for (const ModelEntry& e : t.entries) {
        ModelFields f;
        if (!read_model_record(e.record, t.edid2, f)) continue;
        const char* store = f.eeprom_flag == 0xA0 ? (f.mcu_flag == 0xA0 ? "both" : "eeprom") : "mcu";
        std::string mcu = "-";
        if (f.mcu_flag == 0xA0) {
            if (t.edid2) {
                mcu.clear();
                // An EDID 2.0 model lists all sixteen addresses, since they need not be evenly
                // spaced; a 1.x model shows just its start.
                for (int k = 0; k < 16; ++k) mcu += (k ? "," : "") + hex2(f.mcu[k]);
            } else {
                mcu = "0x" + hex2(f.mcu[0]);
            }
        }
        std::string origin = e.origin;
        if (e.replaced) origin += " (replaces the built-in record)";
        std::snprintf(line, sizeof line, "%s %02X%02X  product %02X%02X  %-6s  mcu %-10s  %-12s %s\n",
                      id_letters(f.id[0], f.id[1]).c_str(), f.id[0], f.id[1], f.code[0], f.code[1], store, mcu.c_str(),
                      e.name.c_str(), origin.c_str());
        out += line;
    }
    return out;
}

}  // namespace station
