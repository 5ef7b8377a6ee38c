#pragma once
// What the station tells the production record about each cycle. Each step calls the one that
// names what it knows; the record's sink (the machine's) keeps the row when the cycle ends.
#include <string>

#include "station/station.h"

namespace station {

// A monitor's cycle begins (the jig's start, a label read, a step without either): opens a
// cycle unless one is open.
void Record_Start(Station& s);
// The step that now runs ("write", "read back", "video card"): opens a cycle if none is open.
void Record_Step(Station& s, const char* step);
// A label was read (a repeat of the cycle's last label is not told again).
void Record_Label(Station& s, const std::string& label);
// The stores are about to be written with data (and data2).
void Record_Written(Station& s);
// count bytes of data1 were read back from the store of channel ch (3: the second EEPROM).
void Record_Read_Back(Station& s, int ch, int count);
// The good result (the jig's OK) and a failure picture with its title ("" for a picture
// without one: its lines are taken from the screen when the station holds on it).
void Record_Ok(Station& s);
// The jig is about to hear the OK: the row is committed now, so that a monitor with its OK
// always has its row. A cycle that ends after its OK verdict without getting here (a signal,
// the end of a script) is kept as cancelled.
void Record_Ok_Pulse(Station& s);
// The OK picture shows the cycle's time: the row keeps the same figure.
void Record_Time_Shown(Station& s, double seconds);
// A bus transfer is tried again (a page, a read, an MCU frame).
void Record_Retry(Station& s);
// The second label of the mismatch check was read.
void Record_Box_Label(Station& s, const std::string& label);
// A label's serial number was written into the EDID 2.0 block.
void Record_Serial_Written(Station& s);
void Record_Ng(Station& s, const char* message);
// The monitor was refused before anything was written (its label, its product code); with
// end_now the cycle ends here (the label prompt asks again at once).
void Record_Refused(Station& s, const char* step, bool end_now);
// A failure picture that names its failure only in its lines: taken from the screen now.
void Record_Message_From_Screen(Station& s);
// The station holds on a failure picture until the operator acts (the jig's reset, Esc): the
// cycle's verdict is final and its row is kept now, so that it outlives whatever comes next.
void Record_Held(Station& s);
void Record_Pqs(Station& s, bool delivered);
void Record_Cms(Station& s, bool written);
// A data file was loaded: its digest is kept for the rows (which 0 analog, 1 digital).
void Record_Data_File(Station& s, const char* path, int which);
// End of a pass of a main loop: a cycle whose verdict is given, or whose steps are over,
// ends and its row is kept.
void Record_Pass_End(Station& s);
// Ends an open cycle now (without a verdict it is kept as cancelled).
void Record_End(Station& s);
// The program ends: the open cycle is kept and rows held back by a busy file are written;
// what could not be is told among the failed writes.
void Record_Finish(Station& s);

}  // namespace station
