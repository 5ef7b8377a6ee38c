#pragma once
// EEPROM and video-card access.
#include "station/station.h"

namespace station {

int Write_Eeprom(Station& s);  // 1 written; -1 first EEPROM failed, -2 second
int Read_eeprom(Station& s);   // 1 good; negative when the read-back failed or was refused (shown)
int Read_ddc1_2b(Station& s);  // video-card read and verify; negative when it failed (shown)
void R_DDC1(Station& s, uint8_t (&buffer)[128]);  // EDID block 0 through the video card
// After a failed verification through the video card: why its read failed, on row 20, when
// the card could say.
void Show_Ddc_Read_Error(Station& s);
int Display_Serial_No_For_QC(Station& s);
// The first n bytes of the EEPROM on a channel into data1 and tmp_data, with the running
// program's whole-block reader (release 4.40's receive_iic_128, else the sequential read).
void Receive_Block(Station& s, int ch, int n);
// The label check that ends a good read-back by the buyer: in write mode ZEL's own check, none
// for VEK, the general check for every other buyer; the QC build's in its read-only mode,
// ARVELO's and ZEL's, none for the others. 1 passed (or no check).
int Label_Check_After_Write(Station& s);
int Label_Check_After_Read_qc(Station& s);

// The builds' own forms; Write_Eeprom and Read_eeprom pick the one of the running program.
int Write_Eeprom_440(Station& s);      // stamp440: 8-byte page read
int Write_Eeprom_qc(Station& s);       // qcstamp: board check first, its own messages
int Write_Eeprom_edid2(Station& s);    // stamper2: one 256-byte block at 0xA2
// stamper2: the whole block read back once more at the end of the write step; 1 when the
// EEPROM holds data, -1 when a page keeps reading otherwise.
int Check_Eeprom_Block_edid2(Station& s);
// The monitor read again just before a good result's OK pulse that comes a while after its
// verification (the QC build, the EDID 2.0 build): it may have been changed on the jig
// meanwhile. The same stores, through the same path (the video card in that mode), against
// exactly what was verified; 0 when they still hold it, else the read's failure with its
// picture (the jig's NG where the build has one).
int Stores_Still_Hold(Station& s);
int Video_Card_Still_Holds(Station& s);        // the QC build's video-card mode
int Video_Card_Still_Holds_edid2(Station& s);  // the EDID 2.0 build's
int Read_eeprom_stamper(Station& s);
int Read_eeprom_440(Station& s);
int Read_eeprom_qc(Station& s);
int Read_eeprom_edid2(Station& s);
int Read_ddc1_2b_stamper(Station& s);  // stamper and stamp440
int Read_ddc1_2b_qc(Station& s);
int Read_ddc1_2b_edid2(Station& s);

// Steps of the EDID 2.0 build that its read-back calls.
void Change_EDID_Data_For_QC(Station& s);                     // the EDID 2.0 build's form
int ZEL_mismatch_check_edid2(Station& s);
// The EDID 2.0 build's serial-number prompt: the serial string read back, then the mouse
// leaves the next command in key (right: the next monitor at once; left: the label prompt).
int Display_Serial_No_For_QC_edid2(Station& s);
// The EDID 2.0 build's check of the MCU copy (up to six reads, then the comparison), with its
// messages and a key: 1 verified, -3 read but different, -4 unreadable.
int Read_Mcu_Copy_edid2(Station& s);
// The EDID 2.0 build's video-card read: the 256-byte block into edid.DDC2 and data1.
void R_DDC2(Station& s, uint8_t (&buffer)[256]);

}  // namespace station
