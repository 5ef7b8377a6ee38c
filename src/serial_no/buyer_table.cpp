/*
 * Pairs each row's title name with a buyer identity, one table per program, and translates between
 * row index, identity and name. The three lookups all go through buyer_table, so an index means
 * something only together with the Program it was made for. The tables are built at compile time
 * and never change, so the returned references and name pointers stay valid for the whole run. A
 * miss is answered with Buyer::None, -1 or an empty name.
 */
#include "serial_no/buyer_table.h"

#include <array>
#include <iterator>

namespace station {

namespace {

#define ROW(text, id) {text, Buyer::id}

// The position is the row index, so a row inserted in the middle renumbers all later buyers.
constexpr BuyerRow kStamperRows[] = {
    ROW("BASIC    ", BASIC),     ROW("ARVELO   ", ARVELO),    ROW("ARVELO(K)", ARVELO_K),
    ROW("NEW_ARVEL", NEW_ARVEL), ROW("TIBRA    ", TIBRA),     ROW("BRON     ", BRON),
    ROW("BRON(K)  ", BRON_K),    ROW("BRON(New)", BRON_New),  ROW("WEDA_KAS ", WEDA_KAS),
    ROW("NORVILE  ", NORVILE),   ROW("JX       ", JX),        ROW("JX(New)  ", JX_New),
    ROW("JX+ARVELO", JX_ARVELO), ROW("JX(Korea)", JX_Korea),  ROW("ZEL      ", ZEL),
    ROW("ZEL(KR)  ", ZEL_KR),    ROW("MUV      ", MUV),       ROW("POLDARE  ", POLDARE),
    ROW("WINTAR   ", WINTAR),    ROW("FOSKEL   ", FOSKEL),    ROW("GALVORINE", GALVORINE),
    ROW("RUDEN    ", RUDEN),     ROW("ORBANEX  ", ORBANEX),   ROW("TELVANO  ", TELVANO),
    ROW("KASTEMO  ", KASTEMO),   ROW("VEK      ", VEK),       ROW("MERAX    ", MERAX),
    ROW("TFT      ", TFT),       ROW("PELTRA   ", PELTRA),    ROW("QUANDERIX", QUANDERIX),
    ROW("YAB      ", YAB),       ROW("NULL     ", NUL),
};

// Release 4.40 (also the QC build): the same buyers without the JX+ARVELO row, so every later
// buyer sits one row up.
constexpr auto kStamp440Rows = [] {
    // Sized for exactly one dropped row. JX+ARVELO is row 12, so ZEL moves from 14 here to 13.
    std::array<BuyerRow, std::size(kStamperRows) - 1> rows{};
    size_t n = 0;
    for (const BuyerRow& r : kStamperRows)
        if (r.buyer != Buyer::JX_ARVELO) rows[n++] = r;
    return rows;
}();

// Read_Barcode_edid2 has the last index, 11, written out as its upper limit.
constexpr BuyerRow kStamper2Rows[] = {
    ROW("BASIC(NO SERIAL)", BASIC), ROW(" ARVELO        ", ARVELO),    ROW(" ARVELO(Korea) ", ARVELO_K),
    ROW("  BRON         ", BRON),   ROW("  JX           ", JX),        ROW(" JX(NO SERIAL) ", JX_NoSerial),
    ROW("  ZEL          ", ZEL),    ROW("  MUV          ", MUV),       ROW("  ORBANEX      ", ORBANEX),
    ROW("  KASTEMO      ", KASTEMO), ROW("  VEK          ", VEK),      ROW("  PELTRA       ", PELTRA),
};

#undef ROW

// The count is deduced from the array and cannot drift from it. Only a pointer is kept, so the
// rows must outlive the table.
template <size_t N> constexpr BuyerTable table_of(const BuyerRow (&rows)[N]) { return BuyerTable{rows, static_cast<int>(N)}; }
template <size_t N> constexpr BuyerTable table_of(const std::array<BuyerRow, N>& rows) {
    return BuyerTable{rows.data(), static_cast<int>(N)};
}

constexpr BuyerTable kStamperTable = table_of(kStamperRows);
constexpr BuyerTable kStamp440Table = table_of(kStamp440Rows);
constexpr BuyerTable kStamper2Table = table_of(kStamper2Rows);

static_assert(sizeof kStamperRows / sizeof kStamperRows[0] == 32);
static_assert(kStamp440Rows.size() == 31);

}  // namespace

const BuyerTable& buyer_table(Program p) {
    switch (p) {
    case Program::Stamper: return kStamperTable;
    case Program::Stamp440:
    case Program::QcStamp: return kStamp440Table;
    case Program::Stamper2: return kStamper2Table;
    }
    // Reached only by a value that is none of the enumerators handled above.
    return kStamperTable;
}

Buyer buyer_of(Program p, int index) {
    const BuyerTable& t = buyer_table(p);
    if (index < 0 || index >= t.count) return Buyer::None;
    return t.rows[index].buyer;
}

// Gives -1 for a buyer the program lacks, such as JX_ARVELO under Stamp440; buyer_of turns that -1
// into Buyer::None.
int buyer_index(Program p, Buyer b) {
    const BuyerTable& t = buyer_table(p);
    for (int i = 0; i < t.count; ++i)
        if (t.rows[i].buyer == b) return i;
    return -1;
}

// Outside the table the result is an empty string, not a null pointer, so it can be printed
// unchecked.
const char* szModel(Program p, int index) {
    const BuyerTable& t = buyer_table(p);
    if (index < 0 || index >= t.count) return "";
    return t.rows[index].name;
}

}  // namespace station
