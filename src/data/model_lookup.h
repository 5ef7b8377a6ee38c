#pragma once
// The model table in force: the build's built-in records first, then entries put in from
// outside (replacing a built-in record of the same manufacturer ID and product code, or added
// after them). Every entry knows where it came from. The lookups of data/modelinf*.cpp walk it;
// who puts entries in is not their business.
#include <memory>
#include <string>
#include <vector>

namespace station {

struct Station;

struct ModelEntry {
    // The record as the built-in table writes it: 14 hexadecimal characters for the 1.x table
    // (ID, code, MCU start, EEPROM flag, MCU flag), 44 for the EDID 2.0 one (ID, code, sixteen
    // MCU block addresses, EEPROM flag, MCU flag).
    std::string record;
    std::string origin;      // "built-in", or where the entry was given ("models.toml:12")
    std::string name;        // the model's name where one is known (empty: none)
    bool replaced = false;   // a built-in position whose record was given from outside
};

struct ModelTable {
    bool edid2 = false;
    std::vector<ModelEntry> entries;  // the built-in positions first, in their order
    size_t builtin_count = 0;
};

// The build's own table (1.x, or the EDID 2.0 build's), every entry "built-in".
ModelTable builtin_model_table(bool edid2);

// The record's fields, as the lookup reads them.
struct ModelFields {
    int id[2] = {};       // manufacturer ID bytes (1.x: EDID bytes 8, 9; 2.0: bytes 1, 2)
    int code[2] = {};     // product code bytes (1.x: EDID bytes 10, 11; 2.0: bytes 3, 4)
    int mcu[16] = {};     // MCU block addresses (1.x: the start, then + 8 each)
    int eeprom_flag = 0;  // 0xA0 kept in the EEPROM, 0xAF not
    int mcu_flag = 0;     // 0xA0 kept in the MCU, 0xAF not
};
// Reads a record of the table's kind; false when it is not one (length, digits).
bool read_model_record(const std::string& record, bool edid2, ModelFields& f);
// Writes the record of fields.
std::string model_record(const ModelFields& f, bool edid2);

// Puts an entry in: a record naming a built-in model's ID and code replaces it only when
// replace is set; otherwise it is added after the built-in ones. An empty result, or why the
// entry is refused (a record the station cannot serve, a model given twice, a built-in one
// named without replace, replace for a model the table does not have).
std::string put_model(ModelTable& t, ModelEntry e, bool replace);

// The table a station's lookups walk (the built-in one unless another was installed).
const ModelTable& model_table(const Station& s);
void install_model_table(Station& s, std::shared_ptr<const ModelTable> t);

// One line per entry: ID (letters and hexadecimal), product code (the two EDID bytes as they
// stand in the data file, as the model file gives them), stores, MCU addresses, name, origin.
std::string list_models(const ModelTable& t);

}  // namespace station
