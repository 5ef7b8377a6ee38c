#pragma once
// The buyer table szModel of each program: the name row shown on the title line and the
// buyer identity that the serial-number forms and label rules go by. The programs number
// their rows differently (the 4.40 table has no JX+ARVELO row), so code that means a buyer
// asks for it by identity, never by a fixed index.
#include "station/build.h"

namespace station {

enum class Buyer {
    BASIC, ARVELO, ARVELO_K, NEW_ARVEL, TIBRA, BRON, BRON_K, BRON_New, WEDA_KAS, NORVILE,
    JX, JX_New, JX_ARVELO, JX_Korea, ZEL, ZEL_KR, MUV, POLDARE, WINTAR, FOSKEL, GALVORINE,
    RUDEN, ORBANEX, TELVANO, KASTEMO, VEK, MERAX, TFT, PELTRA, QUANDERIX, YAB, NUL,
    // The EDID 2.0 build's own rows.
    JX_NoSerial,
    None,  // not a row of the table (negative or too large an index)
};

struct BuyerRow {
    const char* name;  // as the title line shows it (9 characters in the 1.x builds)
    Buyer buyer;
};

struct BuyerTable {
    const BuyerRow* rows;
    int count;
    int last() const { return count - 1; }  // the NULL row in the 1.x builds
};

const BuyerTable& buyer_table(Program p);

// The buyer of row index, Buyer::None outside the table.
Buyer buyer_of(Program p, int index);
// The row of a buyer, -1 when the program's table has no such row.
int buyer_index(Program p, Buyer b);
// The row's name, "" outside the table.
const char* szModel(Program p, int index);

// Manufacturer ID (EDID bytes 8 and 9, byte 8 high) of the buyer MUV whose ID serial
// number the identification block shows as hexadecimal digits and a letter: QMU, one of the
// two IDs the model table gives to MUV.
constexpr int kMuvHexSerialMfrId = (17 << 10) | (13 << 5) | 21;

}  // namespace station
