#pragma once
// The built-in bench: simulated interface board with the monitor's devices, test jig and PQS
// host, plugged in where the hardware goes.
#include <memory>
#include <string>
#include <vector>

#include "bench/moments.h"
#include "platform/ddc_source.h"
#include "platform/i2c_adapter.h"
#include "platform/machine.h"

namespace bench {

class BenchJig;
class BenchPqsLine;

class Eeprom;
class InterfaceBoard;
class Mcu;

// What the bench needs to know besides the user's settings.
struct BenchSetup {
    bool edid2_monitor = false;  // the EDID 2.0 build: the monitor's EEPROM answers at 0xA2
    std::string trace;           // --trace FILE: VCD of the bus lines (empty: none)
};

// The --sim settings, one a line, for the programs' --help (the preload's among them).
const char* settings_help();

class Bench {
public:
    // settings: the text after "--sim=" (empty for plain --sim). Returns null and sets error
    // when the settings are wrong.
    static std::unique_ptr<Bench> create(const std::string& settings, platform::Clock& clock, std::string& error,
                                         const BenchSetup& setup = {});
    virtual ~Bench() = default;

    virtual platform::ParallelPort& lpt() = 0;
    virtual platform::Uart& com1() = 0;
    virtual platform::Uart& com2() = 0;
    // The PC's video card, reading the monitor's EDID over its own DDC.
    virtual platform::DdcSource& video_card() = 0;

    // A script line for the bench ("jig start", "monitor new", ...); false when the verb is not
    // the bench's. error is set for a bench verb with wrong arguments. check_only: only whether
    // the line is well formed (before the run); nothing happens.
    virtual bool script_verb(const std::string& verb, const std::string& args, std::string& error,
                             bool check_only = false) = 0;
    // A key the terminal front end offers the bench first (F11 or Ctrl-T jig start, F12 or
    // Ctrl-N new monitor).
    virtual bool terminal_key(uint16_t key_word) = 0;
    // One line of bench state for the terminal's status row, at most width characters.
    virtual std::string status_line(int width = 80) = 0;

    // The monitor's EEPROMs: 0 on channel 0 (0xA0, or 0xA2 for EDID 2.0), 1 on channel 1.
    virtual Eeprom& eeprom(int which) = 0;
    // The monitor's MCU at 0x6E on channel 0.
    virtual Mcu& mcu() = 0;
    virtual InterfaceBoard& board() = 0;
    // With bus=i2c: the kernel calls of an I2C adapter on the monitor's DDC lines (channel 0),
    // served by the bench's devices; null when the station is to use the interface board.
    virtual platform::I2cAdapterCalls* adapter_calls() = 0;
    virtual BenchJig& jig() = 0;
    // COM2 with the PQS host behind it.
    virtual BenchPqsLine& pqs() = 0;
    // The operator connects the next monitor: blank EEPROMs and MCU copy (faults and the MCU's
    // product codes stay).
    virtual void new_monitor() = 0;
    // The script line now being run (for the verbs it arms); 0 outside a script.
    virtual void set_script_line(size_t line) = 0;
    // The verbs armed ("at EVENT N ...") whose moment never came, with the script line of each.
    virtual std::vector<Moments::Waiting> never_struck() const = 0;

    // The run is over: the log's closing line (how the program left the lines), then the log
    // and the trace closed. Returns the files that could not be written whole, each
    // "FILE: what: reason". Once; the destructor does it for a bench never finished.
    virtual std::vector<std::string> finish() = 0;
};

}  // namespace bench
