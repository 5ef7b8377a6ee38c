// The fault matrix: every fault the bench can give a monitor, its line or its hosts, at every
// stage of a cycle where it can strike, in every mode of every program. Whatever happens, the
// jig never gets OK and the screen never shows the good result for a monitor whose stores do
// not hold the expected EDID; a refused monitor gets the error picture (and NG where the
// program has NG); and the station always comes back to the command it waits at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "bench/eeprom.h"
#include "bench/jig.h"
#include "bench/mcu.h"
#include "bench/pqs_host.h"
#include "bench/pqs_line.h"
#include "support/bench_station.h"

using testing_support::BenchStation;
using testing_support::load_lines;
using testing_support::operator+;

namespace {

// Where in a cycle the fault strikes.
enum class Stage {
    FromTheStart,      // the monitor (line, host) has it before the cycle starts
    AfterStartSignal,  // between the jig's start signal and the first look at the monitor
    DuringMcuWrite,    // after the first MCU frames were stored
    BeforeMcuCheck,    // the MCU frames stored, before the station reads the copy back
    BeforeEepromWrite, // the MCU copy checked, before the first EEPROM page
    BeforeMcuWrite,    // the EEPROM written, before the first MCU frame (the EDID 2.0 build's order)
    DuringWrite,       // after the first EEPROM pages were written
    BeforeReadBack,    // the write step done, before the read-back
    DuringReadBack,    // in the middle of the EEPROM read
    DuringMcuReadBack, // in the middle of the read of the MCU copy that follows the EEPROM's
    // Armed by the script's own "at" line before the load, as a test engineer would:
    AtPage8,           // at the eighth EEPROM page written
    AtFirstReadBack,   // at the first EEPROM read after the write's page checks (the read-back's)
    AtMcuFrame4,       // at the fourth MCU frame stored
};

const char* stage_name(Stage s) {
    switch (s) {
    case Stage::FromTheStart: return "from_the_start";
    case Stage::AfterStartSignal: return "after_the_start_signal";
    case Stage::DuringMcuWrite: return "during_the_MCU_write";
    case Stage::BeforeMcuCheck: return "before_the_MCU_check";
    case Stage::BeforeEepromWrite: return "before_the_EEPROM_write";
    case Stage::BeforeMcuWrite: return "before_the_MCU_write";
    case Stage::DuringWrite: return "during_the_EEPROM_write";
    case Stage::BeforeReadBack: return "before_the_read_back";
    case Stage::DuringReadBack: return "during_the_read_back";
    case Stage::DuringMcuReadBack: return "during_the_MCU_read_back";
    case Stage::AtPage8: return "at_page_8";
    case Stage::AtFirstReadBack: return "at_the_first_read_of_the_read_back";
    case Stage::AtMcuFrame4: return "at_MCU_frame_4";
    }
    return "?";
}

enum class Result {
    Good,     // the monitor holds its EDID after all: one OK, the good result
    Refused,  // the error picture, NG where the program has it, no OK
    NoCycle,  // nothing starts: no pulse, no result, the station keeps waiting
};

const char* result_name(Result r) { return r == Result::Good ? "good" : r == Result::Refused ? "refused" : "no_cycle"; }

// One run of the matrix. fault is in the bench's own words:
//   fault WHAT, fault2 WHAT   a fault of the first / second EEPROM (monitor fault WHAT [2]);
//                             fault none: a good monitor, each mode's baseline
//   mcu fault WHAT            a fault of the MCU
//   mcu codes LIST            the MCU's product-code list
//   swap                      the next monitor is connected (monitor new)
//   host SETTING              the PQS host (silent on, noise N)
//   jig silent                the jig never loops a probe back: no start, no reset
struct Row {
    const char* program;
    const char* mode;   // the station's options
    const char* model;  // eeprom (EEPROM only), both (EEPROM and MCU), mcu (MCU only), dual (two EEPROMs)
    const char* fault;
    Stage stage;
    Result expect;
};

std::string row_name(const Row& r) {
    std::string n = std::string(r.program) + "_" + r.mode + "_" + r.model + "_" + r.fault + "_" + stage_name(r.stage);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

void PrintTo(const Row& r, std::ostream* os) { *os << row_name(r) << " (" << result_name(r.expect) << ")"; }

// The two station loops: the production station's (stamper, stamp440, qcstamp) and the EDID
// 2.0 build's own, with its mouse prompts, no jig input and no NG; and the QC build's, with no
// jig input either, its waits for keys and its operator prompt.
enum class Loop { Production, Qc, Edid2 };

struct Program {
    const station::Build* build;
    Loop loop;
    bool has_ng;
};

const Program& program_of(const std::string& name) {
    static const std::map<std::string, Program> programs = {
        {"stamper", {&station::kStamperBuild, Loop::Production, true}},
        {"stamp440", {&station::kStamp440Build, Loop::Production, true}},
        {"qcstamp", {&station::kQcStampBuild, Loop::Qc, true}},
        {"stamper2", {&station::kStamper2Build, Loop::Edid2, false}},
    };
    return programs.at(name);
}

// A model: its data file(s), the label the operator scans, what its monitor needs on the bench.
struct Model {
    std::vector<std::string> load;
    std::vector<std::string> label;      // script lines at the label prompt
    std::string settings;                // bench settings every monitor of the model has
    std::vector<std::string> pqs_label;  // the PQS label scanned at the start signal, with P
    bool serial_numbers = true;          // the model carries serial numbers (its label matters)
};

// The EDID 2.0 build's F5 for one file and a date.
std::vector<std::string> load2_lines(const std::string& file, const std::string& date) {
    return {"key F5", "wait 10", "type " + file, "enter", "type y", "wait 10", "type " + date, "type y", "wait 100"};
}

// Release 4.40 (and its QC build) asks for the read-back wait of a model kept in the EEPROM
// alone after the file's Y: 1 for 1.5 s.
std::vector<std::string> with_readback_wait(std::vector<std::string> load) {
    const auto y = std::find(load.begin(), load.end(), "type y");
    load.insert(y + 1, "type 1");
    return load;
}

Model model_of(const std::string& name);

Model model_of(const std::string& name, const Program& p) {
    Model m = model_of(name);
    const bool eeprom_alone = name == "eeprom" || name == "eeprom_i2c" || name == "serial" || name == "dual";
    if (p.build->program != station::Program::Stamper && p.loop != Loop::Edid2 && eeprom_alone)
        m.load = with_readback_wait(m.load);
    return m;
}

Model model_of(const std::string& name) {
    const std::vector<std::string> empty_label = {"wait 50", "enter"};
    const std::vector<std::string> orbanex_label = {"wait 50", "type ABCDHEFX312345", "enter"};
    // The EDID 2.0 build's right button at its label prompt, for a model of buyer BASIC.
    const std::vector<std::string> right_button = {"wait 50", "click 300 100 right"};
    if (name == "eeprom") return {load_lines("eeprom.hex"), empty_label, "", {}, false};
    // The same model written and read through the PC's I2C adapter instead of the board.
    if (name == "eeprom_i2c") return {load_lines("eeprom.hex"), empty_label, "bus=i2c", {}, false};
    // A model with serial numbers of a buyer that reports to the PQS host.
    if (name == "serial")
        return {load_lines("orbanex.hex"), orbanex_label, "", {"wait 50", "type ABCDEFGX1234", "enter"}};
    // The MCU lists the product code of the file (EDID bytes 9 to 11), as the line's monitors do.
    if (name == "both") return {load_lines("bothnosn.hex", nullptr), empty_label, "mcucodes=44A119", {}, false};
    if (name == "mcu") return {load_lines("mcu.hex", nullptr), orbanex_label, "ddc=mcu,mcucodes=E2B322", {}};
    if (name == "mcunosn")
        return {load_lines("mcunosn.hex", nullptr), empty_label, "ddc=mcu,mcucodes=8CC119", {}, false};
    if (name == "dual")
        return {load_lines("dual_a.hex", "3") + std::vector<std::string>{"type dual_d.hex", "enter", "type y", "wait 100"},
                orbanex_label, "", {}};
    if (name == "edid2") return {load2_lines("edid2_basic.hex", "20050310"), right_button, "", {}};
    if (name == "edid2both") return {load2_lines("edid2_both.hex", "20050322"), right_button, "", {}};
    throw std::runtime_error("no model " + name);
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// How the operator runs one cycle of a program in a mode, and what the station waits at.
struct Flow {
    std::vector<std::string> start;       // after the load
    std::vector<std::string> after_good;  // the operator's step after a good result
    std::string release;                  // lets a held refusal go
    std::vector<int> held;                // the command pending while a refusal is held
    std::string waiting;                  // on the screen at the waiting command
    int waiting_key = 33;                 // that command
};

Flow flow_of(const Program& p, const Row& row, const Model& model) {
    const std::string mode = row.mode;
    const bool silent_jig = has(row.fault, "jig silent");
    const bool reports = has(mode, "P") && !model.pqs_label.empty();
    Flow f;
    f.start = {"key F3"};
    if (p.loop == Loop::Edid2) {
        // Every cycle starts at the label prompt; a refusal waits for Esc (the write) or any
        // key (the reads); QC's serial-number prompt goes back to the label prompt by the left
        // button.
        f.start = f.start + model.label;
        const char m = mode[0];
        f.release = m == 'W' ? "key Esc" : "enter";
        f.held = {m == 'W' ? 27 : m == 'V' ? 30 : 26};
        if (m == 'Q') f.after_good = {"click 300 100 left", "wait 200"};
        f.waiting = "Press Right-Button or Scan-Barcode to START";
        return f;
    }
    if (p.loop == Loop::Qc) {
        // The right button starts the cycle of a model without serial numbers at once and
        // goes back to the idle station screen; a refusal waits for Esc (the write) or any key;
        // a good verification in modes Q and V (of a buyer's model) ends at the operator
        // prompt, left by the left button.
        f.start = {"click 300 100 right"};
        const char m = mode[0];
        f.release = m == 'W' ? "key Esc" : "enter";
        f.held = {m == 'W' ? 27 : m == 'V' ? 30 : 26};
        if (m == 'Q' || m == 'V') f.after_good = {"click 300 100 left", "wait 200"};
        f.waiting = "DATA FILE:";
        f.waiting_key = 0;
        return f;
    }
    f.held = {26, 27, 30};
    // The station holds a refusal until the jig is reset; a silent jig leaves it to the
    // operator's typed line.
    f.release = silent_jig ? "enter" : "jig reset";
    if (mode[0] == 'W') {
        // Release 4.40 takes no empty label for a model without serial numbers: the operator
        // writes it by the right button, back to the idle station screen after.
        if (!p.build->start_reads_label && !model.serial_numbers) {
            f.start = {"click 300 100 right"};
            f.waiting = "DATA FILE:";
            f.waiting_key = 0;
            return f;
        }
        f.start = f.start + model.label;
        f.waiting = "Wait Rating label...";
        return f;
    }
    f.start.push_back("wait 200");
    if (!silent_jig || row.stage != Stage::FromTheStart) f.start.push_back("jig start");
    if (reports) f.start = f.start + std::vector<std::string>{"wait 200"} + model.pqs_label;
    // The production station reads the label after the start signal in read-only mode (release
    // 4.40 only with the PQS link).
    if (mode[0] == 'R' && (p.build->start_reads_label || reports)) f.start = f.start + std::vector<std::string>{"wait 200"} + model.label;
    // QC with the PQS link asks the operator to confirm a serial number outside the PO range
    // (the host sent none) after the good result.
    if (reports && mode[0] == 'Q') f.after_good = {"type y", "wait 3000"};
    f.waiting = "Standby...";
    return f;
}

// The station's arguments of a mode ("R P").
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> w;
    std::istringstream in(text);
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

int run_program(BenchStation& b, const std::string& mode) {
    const std::vector<std::string> words = words_of(mode);
    std::vector<const char*> args;
    for (const auto& w : words) args.push_back(w.c_str());
    return b.run_program(args);
}

std::string scratch(const std::string& name) { return testing_support::scratch_file("matrix_" + name); }

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A good monitor of the model, as the line's write station leaves it: bench settings that put
// its stores' contents in place (written once per process by a write cycle of the program).
const std::string& written_monitor(const Program& p, const std::string& model_name) {
    static std::map<std::string, std::string> made;
    const std::string key = std::string(p.build->name) + "_" + model_name;
    if (auto it = made.find(key); it != made.end()) return it->second;
    const Model model = model_of(model_name, p);
    const Row write = {p.build->name, "W", model_name.c_str(), "fault none", Stage::FromTheStart, Result::Good};
    BenchStation w(model.load + flow_of(p, write, model).start + std::vector<std::string>{"wait 8000"}, model.settings,
                   *p.build);
    run_program(w, "W");
    if (w.bench->jig().count(bench::BenchJig::Pulse::OK) != 1)
        throw std::runtime_error("the write of a good " + model_name + " monitor failed:\n" + w.screen());
    std::string settings = model.settings;
    auto add = [&](const std::string& s) { settings += (settings.empty() ? "" : ",") + s; };
    const auto& e0 = w.eeprom(0);
    write_bytes(scratch(key + "_eeprom.bin"), {e0.begin(), e0.end()});
    add("eeprom=" + scratch(key + "_eeprom.bin"));
    if (model_name == "dual") {
        const auto& e1 = w.eeprom(1);
        write_bytes(scratch(key + "_eeprom2.bin"), {e1.begin(), e1.end()});
        add("eeprom2=" + scratch(key + "_eeprom2.bin"));
    }
    if (w.s->McuSave_FG == 0xA0) {
        write_bytes(scratch(key + "_mcu.bin"), w.bench->mcu().edid_copy());
        add("mcu=" + scratch(key + "_mcu.bin"));
    }
    return made[key] = settings;
}

// What a reader of the monitor finds in an EEPROM: its cells through its faults.
std::vector<uint8_t> seen_in(bench::Eeprom& e, int n) {
    std::vector<uint8_t> v(e.memory().begin(), e.memory().begin() + n);
    for (uint8_t& b : v) {
        if (e.faults.absent) b = 0xFF;
        if (e.faults.stuck_bit >= 0) {
            const uint8_t m = uint8_t(1u << e.faults.stuck_bit);
            b = e.faults.stuck_value ? uint8_t(b | m) : uint8_t(b & ~m);
        }
    }
    return v;
}

bool holds(const std::vector<uint8_t>& got, const int16_t* want) {
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != (want[i] & 0xFF)) return false;
    return true;
}

// The monitor on the jig holds what the station expects in every store of the model.
bool monitor_holds_expected(station::Station& s, bench::Bench& b) {
    if (s.EepromSave_FG == 0xA0) {
        if (s.nUseJigPortNo == 3) {
            if (!holds(seen_in(b.eeprom(0), s.max_byte1), s.data) || !holds(seen_in(b.eeprom(1), s.max_byte2), s.data2))
                return false;
        } else if (!holds(seen_in(b.eeprom(s.nUseJigPortNo == 1 ? 1 : 0), s.max_byte1), s.data)) {
            return false;
        }
    }
    if (s.McuSave_FG == 0xA0) {
        std::vector<uint8_t> copy = b.mcu().edid_copy();
        if (b.mcu().faults.absent || copy.size() < size_t(s.max_byte1)) return false;
        copy.resize(size_t(s.max_byte1));
        if (!holds(copy, s.data)) return false;
    }
    return true;
}

class Hung : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Watches the run from the port (every register access of the station) and from the front
// end (every wait): strikes the row's fault when its stage comes, records the result pictures
// the screen shows, and stops a run that goes on for ever.
class Watch final : public platform::ParallelPort, public platform::FrontEnd {
public:
    static constexpr uint64_t kLongestRunNs = 600'000'000'000ull;  // ten minutes of bench time

    Watch(BenchStation& b, const Row& row) : b_(b), row_(row), inner_(b.bench->lpt()) {}

    void write_data(uint8_t v) override { access(); inner_.write_data(v); }
    uint8_t read_status() override { access(); return inner_.read_status(); }
    void write_control(uint8_t v) override { access(); inner_.write_control(v); }
    uint8_t bios_init() override { return inner_.bios_init(); }

    void idle(const platform::TextScreen&) override {
        look();
        if (!struck && row_.stage == Stage::AfterStartSignal && b_.bench->jig().loopbacks() >= 1) strike();
    }
    void console_write(std::string_view) override {}
    // A transaction of the I2C adapter, where the station uses one in place of the board.
    void bus_transfer() { access(); }

    void strike() {
        struck = true;
        std::string rest = row_.fault;
        for (size_t plus; !rest.empty(); rest = plus == std::string::npos ? "" : rest.substr(plus + 3)) {
            plus = rest.find(" + ");
            apply(rest.substr(0, plus));
        }
    }

    // A fault of the matrix's words as a bench verb and its arguments (verb empty: none).
    static std::pair<std::string, std::string> bench_verb(const std::string& f) {
        if (f.rfind("fault2 ", 0) == 0) return {"monitor", "fault " + f.substr(7) + " 2"};
        if (f.rfind("fault ", 0) == 0 || f.rfind("mcu ", 0) == 0) return {"monitor", f};
        if (f == "swap") return {"monitor", "new"};
        if (f.rfind("host ", 0) == 0) return {"host", f.substr(5)};
        if (f == "jig silent") return {"", ""};  // the script leaves the jig alone
        throw std::runtime_error("unknown fault " + f);
    }

    bool struck = false;
    bool showed_good = false, showed_error = false;

private:
    void apply(const std::string& f) {
        const auto [verb, args] = bench_verb(f);
        if (verb.empty()) return;
        std::string error;
        if (!b_.bench->script_verb(verb, args, error) || !error.empty())
            throw std::runtime_error("bench refused '" + verb + " " + args + "': " + error);
    }
    bool reading_eeprom() { return screen_shows("Read EDID from EEPROM") || screen_shows("Read EDID to EEPROM"); }
    bool screen_shows(const char* text) {
        refresh();
        return text_.find(text) != std::string::npos;
    }
    void refresh() {
        if (b_.m.screen.version() == version_) return;
        version_ = b_.m.screen.version();
        text_ = b_.m.screen.dump_utf8();
    }
    // The good-result and error pictures, told apart by their banners' top rows.
    void look() {
        refresh();
        if (text_.find("███            ██   ██") != std::string::npos) showed_good = true;
        if (text_.find("█████  █████    █████     ███    █████") != std::string::npos) showed_error = true;
    }

    void access() {
        if (b_.clock.now_ns() > kLongestRunNs) throw Hung("the station ran ten minutes of bench time without ending");
        if (struck) return;
        bench::Bench& b = *b_.bench;
        switch (row_.stage) {
        case Stage::DuringMcuWrite:
            if (b.mcu().frames_stored() >= 3) strike();
            break;
        case Stage::BeforeMcuCheck:
            if (screen_shows("Read EDID to MCU")) strike();
            break;
        case Stage::BeforeEepromWrite:
            if (screen_shows("Write EDID to EEPROM")) strike();
            break;
        case Stage::DuringWrite:
            if (b.eeprom(0).pages_written() >= 4) strike();
            break;
        case Stage::BeforeMcuWrite:
            if (screen_shows("Writed EDID to EEPROM")) strike();
            break;
        case Stage::BeforeReadBack:
            if (reading_eeprom()) strike();
            break;
        case Stage::DuringReadBack:
            // Some bytes into the first read of the EEPROM.
            if (reading_eeprom() && ++counted_ >= 1500) strike();
            break;
        case Stage::DuringMcuReadBack:
            // The read of the copy that follows the EEPROM's read (not the check right after
            // the MCU write), a few fragments in.
            if (screen_shows("Read EDID to MCU") && (screen_shows("Read EDID from EEPROM") || b_.s->work_method != 1) &&
                ++counted_ >= 3000)
                strike();
            break;
        default:
            break;
        }
    }

    BenchStation& b_;
    const Row& row_;
    platform::ParallelPort& inner_;
    uint64_t version_ = 0;
    std::string text_;
    long counted_ = 0;
};

// The bench's adapter calls with the watch looking at each transaction before it runs.
class WatchedAdapterCalls final : public platform::I2cAdapterCalls {
public:
    WatchedAdapterCalls(platform::I2cAdapterCalls& inner, Watch& watch) : inner_(inner), watch_(watch) {}
    int open(const std::string& path) override { return inner_.open(path); }
    int functionality(int fd, unsigned long& funcs) override { return inner_.functionality(fd, funcs); }
    int transfer(int fd, platform::I2cMessage* m, size_t n) override {
        watch_.bus_transfer();
        return inner_.transfer(fd, m, n);
    }
    void close(int fd) override { inner_.close(fd); }

private:
    platform::I2cAdapterCalls& inner_;
    Watch& watch_;
};

// The pulse the production station gives at the start of a read-only cycle with the PQS link,
// before the label is read: the jig's cue, not a result (it stands with "Wait Rating label...").
bool is_pqs_start_cue(station::Station& s, const std::string& screen) {
    return s.work_method == 0 && s.Use_PQS_Count == 1 && screen.find("Wait Rating label...") != std::string::npos &&
           s.key == 33;
}

bool armed_by_script(Stage s) { return s == Stage::AtPage8 || s == Stage::AtFirstReadBack || s == Stage::AtMcuFrame4; }

// The EEPROM pages of a good write; each is read back once as it is written.
int pages_of(const Program& p) { return p.loop == Loop::Edid2 ? 32 : 16; }

// The EEPROM reads of a good write: the page checks, and through the I2C adapter also its
// acknowledge polls, one-byte reads.
int write_reads_of(const Program& p, const Row& row) {
    return pages_of(p) * (has(row.model, "_i2c") ? 2 : 1);
}

// The script line that arms the row's fault at its moment.
std::string at_line(const Row& row, const Program& p) {
    const auto [verb, args] = Watch::bench_verb(row.fault);
    const std::string when = row.stage == Stage::AtPage8       ? "page 8"
                             : row.stage == Stage::AtMcuFrame4 ? "mcu-frame 4"
                                                               : "read " + std::to_string(write_reads_of(p, row) + 1);
    return "at " + when + " " + verb + " " + args;
}

// The bench log names the moment once, right after as many events of its kind as it counts.
void expect_struck_at_its_moment(const std::string& log, const Row& row, const Program& p) {
    std::ifstream in(log);
    int pages = 0, reads = 0, frames = 0, ran = 0;
    int pages_then = -1, reads_then = -1, frames_then = -1;
    const std::string read_address = p.loop == Loop::Edid2 ? "bus0: address a3 ack" : "bus0: address a1 ack";
    auto ends_with = [](const std::string& l, const std::string& end) {
        return l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
    };
    for (std::string line; std::getline(in, line);) {
        if (has(line, "bench: at ")) {
            ++ran;
            pages_then = pages, reads_then = reads, frames_then = frames;
        }
        if (has(line, "eeprom") && ends_with(line, " written") && !has(line, "not written")) ++pages;
        // Reads on the lines, or the adapter's reads from a word address (its polls go unlogged).
        if (has(line, read_address.c_str()) || has(line, "adapter: read ")) ++reads;
        if (has(line, "mcu: frame ") && ends_with(line, " bytes stored")) ++frames;
    }
    ASSERT_EQ(ran, 1) << "the armed verb ran " << ran << " times";
    switch (row.stage) {
    case Stage::AtPage8: EXPECT_EQ(pages_then, 8); break;
    case Stage::AtMcuFrame4: EXPECT_EQ(frames_then, 4); break;
    default:
        EXPECT_EQ(pages_then, pages_of(p)) << "not after the write";
        // (The adapter logs a read at its end, after the moment that struck inside it.)
        EXPECT_EQ(reads_then, pages_of(p) + (has(row.model, "_i2c") ? 0 : 1))
            << "not the first read after the write's page checks";
        break;
    }
}

class FaultMatrix : public ::testing::TestWithParam<Row> {};

TEST_P(FaultMatrix, NoFalseGoodResultAndBackToTheWaitingCommand) {
    const Row& row = GetParam();
    const Program& program = program_of(row.program);
    const Model model = model_of(row.model, program);
    const std::string mode = row.mode;
    const bool writes = mode[0] == 'W';
    const bool reports = has(mode, "P") && !model.pqs_label.empty();
    const Flow flow = flow_of(program, row, model);

    std::vector<std::string> lines = model.load + flow.start + std::vector<std::string>{"wait 12000"};
    if (row.expect == Result::Good) lines = lines + flow.after_good;
    if (row.expect == Result::Refused)
        lines = lines + std::vector<std::string>{"matrix held", "wait 10000", "matrix held", flow.release};
    lines.push_back("wait 3000");

    std::string settings = writes ? model.settings : written_monitor(program, row.model);
    const std::string log = scratch(row_name(row) + ".log");
    if (armed_by_script(row.stage)) {
        lines.insert(lines.begin(), at_line(row, program));
        settings += (settings.empty() ? "log=" : ",log=") + log;
    }
    BenchStation b(lines, settings, *program.build);
    Watch watch(b, row);
    b.m.lpt = &watch;
    b.m.front = &watch;
    if (b.adapter) {
        b.adapter_calls = std::make_unique<WatchedAdapterCalls>(*b.bench->adapter_calls(), watch);
        b.adapter = std::make_unique<platform::I2cAdapter>("bench", "of the bench", *b.adapter_calls,
                                                           std::vector<uint16_t>{0x50});
        ASSERT_EQ(b.adapter->open(), "");
        b.m.i2c = b.adapter.get();
    }

    // "matrix held": the station still waits for the reset of its refusal (a cycle step pending).
    std::vector<int> held_keys;
    b.script->add_verbs([&](const std::string& verb, const std::string&, std::string&, bool check) {
        if (verb != "matrix") return false;
        if (!check) held_keys.push_back(b.s->key);
        return true;
    });

    // At the end of every OK pulse: the monitor holds the expected EDID.
    std::vector<std::string> false_good;
    unsigned result_oks = 0;
    bench::BenchJig& jig = b.bench->jig();
    auto bench_hook = jig.on_pulse;
    jig.on_pulse = [&](const bench::BenchJig::Pulse& p) {
        if (bench_hook) bench_hook(p);
        if (p.line != bench::BenchJig::Pulse::OK || is_pqs_start_cue(*b.s, b.screen())) return;
        ++result_oks;
        if (!monitor_holds_expected(*b.s, *b.bench)) false_good.push_back(b.screen());
    };

    if (row.stage == Stage::FromTheStart) watch.strike();
    try {
        EXPECT_EQ(run_program(b, mode), -1) << "the program ended by itself";
    } catch (const Hung& h) {
        FAIL() << h.what() << "\n" << b.screen();
    }

    if (armed_by_script(row.stage)) expect_struck_at_its_moment(log, row, program);
    else EXPECT_TRUE(watch.struck) << "the stage never came";
    if (b.adapter) {
        EXPECT_GT(b.adapter->transfers(), 0u) << "the adapter was never used";
    }
    for (const std::string& screen : false_good) ADD_FAILURE() << "OK for a monitor that does not hold its EDID:\n" << screen;
    const unsigned ngs = jig.count(bench::BenchJig::Pulse::NG);
    switch (row.expect) {
    case Result::Good:
        EXPECT_EQ(result_oks, 1u) << b.screen();
        EXPECT_EQ(ngs, 0u);
        EXPECT_TRUE(watch.showed_good);
        EXPECT_FALSE(watch.showed_error);
        EXPECT_TRUE(monitor_holds_expected(*b.s, *b.bench));
        break;
    case Result::Refused:
        EXPECT_EQ(result_oks, 0u) << b.screen();
        EXPECT_FALSE(watch.showed_good) << "the good result for a refused monitor";
        EXPECT_TRUE(watch.showed_error) << b.screen();
        if (program.has_ng) EXPECT_EQ(ngs, 1u);
        else EXPECT_EQ(ngs, 0u);
        // Held at the refusal until the reset came.
        ASSERT_EQ(held_keys.size(), 2u);
        for (int k : held_keys)
            EXPECT_NE(std::find(flow.held.begin(), flow.held.end(), k), flow.held.end()) << "not held at the refusal: key " << k;
        break;
    case Result::NoCycle:
        EXPECT_EQ(jig.pulses().size(), 0u);
        EXPECT_FALSE(watch.showed_good);
        EXPECT_FALSE(watch.showed_error);
        break;
    }
    if (reports) {
        // The PQS link was in play, and the host heard of no monitor that was refused.
        EXPECT_NE(b.screen().find("PQS DATA DISPLAY"), std::string::npos) << b.screen();
        if (row.expect != Result::Good) {
            EXPECT_EQ(b.bench->pqs().host().frames().size(), 0u);
        }
    }
    // Back at the command it waits at for the next monitor.
    EXPECT_EQ(b.s->key, flow.waiting_key) << b.screen();
    EXPECT_TRUE(has(b.screen(), flow.waiting.c_str())) << b.screen();
}

const Row kRows[] = {
    // ---- stamper, write mode, a model kept in the EEPROM -------------------------------------
    {"stamper", "W", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom", "fault absent", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom", "fault absent", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "W", "eeprom", "fault absent", Stage::DuringReadBack, Result::Refused},
    {"stamper", "W", "eeprom", "fault wp", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom", "fault wp", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom", "fault slow:20", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "eeprom", "fault slow:1000", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom", "fault slow:1000", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom", "fault stuck:0:1", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom", "fault stuck:0:1", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "W", "eeprom", "fault stuck:7:0", Stage::DuringReadBack, Result::Refused},
    {"stamper", "W", "eeprom", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "eeprom", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom", "fault nack:100000", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom", "fault nack:100000", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "W", "eeprom", "fault lose:2", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "eeprom", "fault lose:1000", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom", "fault lose:1000", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom", "swap", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom", "swap", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "W", "eeprom", "swap", Stage::DuringReadBack, Result::Refused},
    {"stamper", "W", "eeprom", "fault wp + jig silent", Stage::FromTheStart, Result::Refused},
    // Five lost writes of a page: the board recovers at its next bus speed (the adapter has one).
    {"stamper", "W", "eeprom", "fault lose:5", Stage::FromTheStart, Result::Good},
    // ---- stamper, write mode, a model kept in the EEPROM and the MCU --------------------------
    {"stamper", "W", "both", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "both", "mcu codes 44A120", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "mcu fault absent", Stage::DuringMcuWrite, Result::Refused},
    {"stamper", "W", "both", "mcu fault noreply", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "mcu fault noreply:2", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "both", "mcu fault noreply", Stage::DuringMcuWrite, Result::Refused},
    {"stamper", "W", "both", "mcu fault badcheck", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "mcu fault badcheck:2", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "both", "mcu fault badcheck", Stage::DuringMcuWrite, Result::Refused},
    {"stamper", "W", "both", "mcu fault nackdata", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "mcu fault nackdata:3", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "both", "mcu fault nackdata:4", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "mcu fault nackdata", Stage::DuringMcuWrite, Result::Refused},
    {"stamper", "W", "both", "mcu fault nackbyte:2", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "mcu fault nackaddr:100000", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "mcu fault wrongchunk", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "both", "mcu fault longreply", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "mcu fault capcheck:100000", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "mcu fault capcheck:100000", Stage::BeforeMcuCheck, Result::Refused},
    {"stamper", "W", "both", "mcu fault capcheck:2", Stage::BeforeMcuCheck, Result::Good},
    {"stamper", "W", "both", "mcu fault listfirst", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "swap", Stage::DuringMcuWrite, Result::Refused},
    {"stamper", "W", "both", "swap", Stage::BeforeMcuCheck, Result::Refused},
    // The monitor changed after its MCU copy was checked: the read-back checks the copy again.
    {"stamper", "W", "both", "swap", Stage::BeforeEepromWrite, Result::Refused},
    {"stamper", "W", "both", "swap", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "W", "both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    {"stamper", "W", "both", "mcu fault absent", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "W", "both", "fault wp", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "both", "fault absent", Stage::BeforeEepromWrite, Result::Refused},
    {"stamper", "W", "both", "fault stuck:0:1", Stage::BeforeReadBack, Result::Refused},
    // ---- stamper, write mode, a model kept in the MCU alone ------------------------------------
    {"stamper", "W", "mcu", "mcu codes 44A120", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "mcu", "mcu fault noreply", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "mcu", "mcu fault badcheck", Stage::DuringMcuWrite, Result::Refused},
    {"stamper", "W", "mcu", "mcu fault nackdata", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "mcu", "swap", Stage::DuringMcuWrite, Result::Refused},
    {"stamper", "W", "mcu", "swap", Stage::BeforeReadBack, Result::Refused},
    // ---- stamper, write mode, a dual-input model: two EEPROMs -----------------------------------
    {"stamper", "W", "dual", "fault2 absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "dual", "fault2 wp", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "dual", "fault2 stuck:0:1", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "W", "dual", "fault2 lose:100000", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "dual", "swap", Stage::BeforeReadBack, Result::Refused},
    // ---- stamper, read-only mode: a monitor written on the line before -------------------------
    {"stamper", "R", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper", "R", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "R", "eeprom", "fault absent", Stage::DuringReadBack, Result::Refused},
    {"stamper", "R", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamper", "R", "eeprom", "fault stuck:7:0", Stage::DuringReadBack, Result::Refused},
    {"stamper", "R", "eeprom", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamper", "R", "eeprom", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"stamper", "R", "eeprom", "swap", Stage::AfterStartSignal, Result::Refused},
    {"stamper", "R", "eeprom", "swap", Stage::DuringReadBack, Result::Refused},
    {"stamper", "R", "eeprom", "jig silent", Stage::FromTheStart, Result::NoCycle},
    {"stamper", "R", "eeprom", "fault absent + jig silent", Stage::AfterStartSignal, Result::Refused},
    {"stamper", "R", "both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "R", "both", "mcu fault capcheck:100000", Stage::FromTheStart, Result::Refused},
    {"stamper", "R", "both", "mcu fault capcheck:2", Stage::FromTheStart, Result::Good},
    {"stamper", "R", "both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    {"stamper", "R", "dual", "fault2 absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "R", "dual", "fault2 stuck:7:0", Stage::DuringReadBack, Result::Refused},
    // ---- stamper, read-only mode reporting to the PQS host ---------------------------------------
    {"stamper", "R P", "serial", "host silent on", Stage::FromTheStart, Result::Good},
    {"stamper", "R P", "serial", "host noise 8", Stage::FromTheStart, Result::Good},
    {"stamper", "R P", "serial", "fault absent + host silent on", Stage::FromTheStart, Result::Refused},
    {"stamper", "R P", "serial", "fault stuck:0:1 + host noise 8", Stage::FromTheStart, Result::Refused},
    {"stamper", "R P", "serial", "swap", Stage::AfterStartSignal, Result::Refused},
    // ---- stamper, verify through the video card ---------------------------------------------------
    {"stamper", "V", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper", "V", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "V", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamper", "V", "eeprom", "fault nack:1", Stage::FromTheStart, Result::Refused},
    {"stamper", "V", "eeprom", "swap", Stage::AfterStartSignal, Result::Refused},
    {"stamper", "V", "eeprom", "jig silent", Stage::FromTheStart, Result::NoCycle},
    {"stamper", "V", "eeprom", "fault absent + jig silent", Stage::AfterStartSignal, Result::Refused},
    // ---- stamper, verify for automatic operation (QC) ---------------------------------------------
    {"stamper", "Q", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper", "Q", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "Q", "eeprom", "fault absent", Stage::DuringReadBack, Result::Refused},
    {"stamper", "Q", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamper", "Q", "eeprom", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamper", "Q", "eeprom", "swap", Stage::AfterStartSignal, Result::Refused},
    {"stamper", "Q", "eeprom", "swap", Stage::DuringReadBack, Result::Refused},
    {"stamper", "Q", "eeprom", "jig silent", Stage::FromTheStart, Result::NoCycle},
    {"stamper", "Q", "both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "Q", "both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    {"stamper", "Q", "dual", "fault2 absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "Q P", "serial", "host silent on", Stage::FromTheStart, Result::Good},
    {"stamper", "Q P", "serial", "host noise 8", Stage::FromTheStart, Result::Good},
    {"stamper", "Q P", "serial", "fault absent + host noise 8", Stage::FromTheStart, Result::Refused},
    // ---- stamp440, write mode: the loop's read-back wait by the model (1.5 s) ------------------
    {"stamp440", "W", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom", "fault absent", Stage::DuringWrite, Result::Refused},
    {"stamp440", "W", "eeprom", "fault absent", Stage::BeforeReadBack, Result::Refused},
    {"stamp440", "W", "eeprom", "fault absent", Stage::DuringReadBack, Result::Refused},
    {"stamp440", "W", "eeprom", "fault wp", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom", "fault wp", Stage::DuringWrite, Result::Refused},
    {"stamp440", "W", "eeprom", "fault slow:25", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "eeprom", "fault slow:1000", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom", "fault stuck:0:1", Stage::BeforeReadBack, Result::Refused},
    {"stamp440", "W", "eeprom", "fault stuck:7:0", Stage::DuringReadBack, Result::Refused},
    {"stamp440", "W", "eeprom", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "eeprom", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom", "fault nack:100000", Stage::BeforeReadBack, Result::Refused},
    {"stamp440", "W", "eeprom", "fault lose:2", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "eeprom", "fault lose:100000", Stage::DuringWrite, Result::Refused},
    {"stamp440", "W", "eeprom", "swap", Stage::DuringWrite, Result::Refused},
    {"stamp440", "W", "eeprom", "swap", Stage::BeforeReadBack, Result::Refused},
    {"stamp440", "W", "eeprom", "swap", Stage::DuringReadBack, Result::Refused},
    {"stamp440", "W", "eeprom", "fault wp + jig silent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "both", "fault none", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "both", "mcu codes 44A120", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "both", "mcu fault noreply", Stage::DuringMcuWrite, Result::Refused},
    {"stamp440", "W", "both", "mcu fault noreply:2", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "both", "mcu fault badcheck", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "both", "mcu fault nackdata", Stage::DuringMcuWrite, Result::Refused},
    {"stamp440", "W", "both", "mcu fault capcheck:100000", Stage::BeforeMcuCheck, Result::Refused},
    {"stamp440", "W", "both", "swap", Stage::DuringMcuWrite, Result::Refused},
    {"stamp440", "W", "both", "swap", Stage::BeforeMcuCheck, Result::Refused},
    {"stamp440", "W", "both", "swap", Stage::BeforeEepromWrite, Result::Refused},
    {"stamp440", "W", "both", "swap", Stage::BeforeReadBack, Result::Refused},
    {"stamp440", "W", "both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    {"stamp440", "W", "mcu", "mcu fault noreply", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "mcu", "swap", Stage::BeforeReadBack, Result::Refused},
    {"stamp440", "W", "dual", "fault2 wp", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "dual", "swap", Stage::BeforeReadBack, Result::Refused},
    // ---- stamp440, read-only mode: the start signal reads at once (a label first with P) --------
    {"stamp440", "R", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"stamp440", "R", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "R", "eeprom", "fault absent", Stage::DuringReadBack, Result::Refused},
    {"stamp440", "R", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamp440", "R", "eeprom", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamp440", "R", "eeprom", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"stamp440", "R", "eeprom", "swap", Stage::AfterStartSignal, Result::Refused},
    {"stamp440", "R", "eeprom", "swap", Stage::DuringReadBack, Result::Refused},
    {"stamp440", "R", "eeprom", "jig silent", Stage::FromTheStart, Result::NoCycle},
    {"stamp440", "R", "eeprom", "fault absent + jig silent", Stage::AfterStartSignal, Result::Refused},
    {"stamp440", "R", "both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "R", "both", "mcu fault capcheck:100000", Stage::FromTheStart, Result::Refused},
    {"stamp440", "R", "both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    {"stamp440", "R", "dual", "fault2 absent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "R P", "serial", "host silent on", Stage::FromTheStart, Result::Good},
    {"stamp440", "R P", "serial", "host noise 8", Stage::FromTheStart, Result::Good},
    {"stamp440", "R P", "serial", "fault absent + host silent on", Stage::FromTheStart, Result::Refused},
    {"stamp440", "R P", "serial", "swap", Stage::AfterStartSignal, Result::Refused},
    // ---- stamp440, video card and QC --------------------------------------------------------------
    {"stamp440", "V", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"stamp440", "V", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "V", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamp440", "V", "eeprom", "swap", Stage::AfterStartSignal, Result::Refused},
    {"stamp440", "V", "eeprom", "jig silent", Stage::FromTheStart, Result::NoCycle},
    {"stamp440", "Q", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"stamp440", "Q", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "Q", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamp440", "Q", "eeprom", "swap", Stage::DuringReadBack, Result::Refused},
    {"stamp440", "Q", "eeprom", "jig silent", Stage::FromTheStart, Result::NoCycle},
    {"stamp440", "Q", "both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "Q", "both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    {"stamp440", "Q P", "serial", "host silent on", Stage::FromTheStart, Result::Good},
    {"stamp440", "Q P", "serial", "fault absent + host noise 8", Stage::FromTheStart, Result::Refused},
    // ---- stamper through the PC's I2C adapter: the board's verdicts, with one bus speed (a page
    // lost five times, or an EEPROM slower than the adapter's 5 us clock-high phase, is refused) --
    {"stamper", "W", "eeprom_i2c", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "eeprom_i2c", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault absent", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault absent", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault wp", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault wp", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault stuck:0:1", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault stuck:7:0", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "eeprom_i2c", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault nack:100000", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault lose:2", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "eeprom_i2c", "fault lose:4", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "eeprom_i2c", "fault lose:5", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault lose:100000", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault slow:5", Stage::FromTheStart, Result::Good},
    {"stamper", "W", "eeprom_i2c", "fault slow:6", Stage::FromTheStart, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "swap", Stage::DuringWrite, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "swap", Stage::BeforeReadBack, Result::Refused},
    {"stamper", "R", "eeprom_i2c", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper", "R", "eeprom_i2c", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper", "R", "eeprom_i2c", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamper", "R", "eeprom_i2c", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamper", "R", "eeprom_i2c", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"stamper", "R", "eeprom_i2c", "swap", Stage::AfterStartSignal, Result::Refused},
    {"stamper", "R", "eeprom_i2c", "fault absent + jig silent", Stage::AfterStartSignal, Result::Refused},
    // ---- stamp440 through the PC's I2C adapter: the board's verdicts, with one bus speed (a page
    // lost five times, or an EEPROM slower than the adapter's 5 us clock-high phase, is refused) --
    {"stamp440", "W", "eeprom_i2c", "fault none", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "eeprom_i2c", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault absent", Stage::DuringWrite, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault absent", Stage::BeforeReadBack, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault wp", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault wp", Stage::DuringWrite, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault stuck:0:1", Stage::BeforeReadBack, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault stuck:7:0", Stage::DuringWrite, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "eeprom_i2c", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault nack:100000", Stage::BeforeReadBack, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault lose:2", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "eeprom_i2c", "fault lose:4", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "eeprom_i2c", "fault lose:5", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault lose:100000", Stage::DuringWrite, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "fault slow:5", Stage::FromTheStart, Result::Good},
    {"stamp440", "W", "eeprom_i2c", "fault slow:6", Stage::FromTheStart, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "swap", Stage::DuringWrite, Result::Refused},
    {"stamp440", "W", "eeprom_i2c", "swap", Stage::BeforeReadBack, Result::Refused},
    {"stamp440", "R", "eeprom_i2c", "fault none", Stage::FromTheStart, Result::Good},
    {"stamp440", "R", "eeprom_i2c", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamp440", "R", "eeprom_i2c", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamp440", "R", "eeprom_i2c", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamp440", "R", "eeprom_i2c", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"stamp440", "R", "eeprom_i2c", "swap", Stage::AfterStartSignal, Result::Refused},
    {"stamp440", "R", "eeprom_i2c", "fault absent + jig silent", Stage::AfterStartSignal, Result::Refused},
    // ---- qcstamp, write mode: the write step reads back inside; failures wait for Esc -------------
    {"qcstamp", "W", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"qcstamp", "W", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault absent", Stage::DuringWrite, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault absent", Stage::BeforeReadBack, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault absent", Stage::DuringReadBack, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault wp", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault wp", Stage::DuringWrite, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault slow:25", Stage::FromTheStart, Result::Good},
    {"qcstamp", "W", "eeprom", "fault slow:1000", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault stuck:0:1", Stage::BeforeReadBack, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault stuck:7:0", Stage::DuringReadBack, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"qcstamp", "W", "eeprom", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault nack:100000", Stage::BeforeReadBack, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault lose:2", Stage::FromTheStart, Result::Good},
    {"qcstamp", "W", "eeprom", "fault lose:100000", Stage::DuringWrite, Result::Refused},
    {"qcstamp", "W", "eeprom", "swap", Stage::DuringWrite, Result::Refused},
    {"qcstamp", "W", "eeprom", "swap", Stage::BeforeReadBack, Result::Refused},
    {"qcstamp", "W", "eeprom", "swap", Stage::DuringReadBack, Result::Refused},
    {"qcstamp", "W", "both", "fault none", Stage::FromTheStart, Result::Good},
    {"qcstamp", "W", "both", "mcu codes 44A120", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "W", "both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "W", "both", "mcu fault noreply", Stage::DuringMcuWrite, Result::Refused},
    {"qcstamp", "W", "both", "mcu fault noreply:2", Stage::FromTheStart, Result::Good},
    {"qcstamp", "W", "both", "mcu fault badcheck", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "W", "both", "mcu fault nackdata", Stage::DuringMcuWrite, Result::Refused},
    {"qcstamp", "W", "both", "mcu fault capcheck:100000", Stage::BeforeMcuCheck, Result::Refused},
    {"qcstamp", "W", "both", "swap", Stage::DuringMcuWrite, Result::Refused},
    {"qcstamp", "W", "both", "swap", Stage::BeforeMcuCheck, Result::Refused},
    {"qcstamp", "W", "both", "swap", Stage::BeforeEepromWrite, Result::Refused},
    {"qcstamp", "W", "both", "swap", Stage::BeforeReadBack, Result::Refused},
    {"qcstamp", "W", "both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    {"qcstamp", "W", "mcunosn", "fault none", Stage::FromTheStart, Result::Good},
    {"qcstamp", "W", "mcunosn", "mcu fault noreply", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "W", "mcunosn", "mcu fault nackdata", Stage::DuringMcuWrite, Result::Refused},
    {"qcstamp", "W", "mcunosn", "swap", Stage::BeforeReadBack, Result::Refused},
    // ---- qcstamp, read-only, QC and video-card modes: the right button, a key after a failure ----
    {"qcstamp", "R", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"qcstamp", "R", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "R", "eeprom", "fault absent", Stage::DuringReadBack, Result::Refused},
    {"qcstamp", "R", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "R", "eeprom", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"qcstamp", "R", "eeprom", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "R", "eeprom", "swap", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "R", "eeprom", "swap", Stage::DuringReadBack, Result::Refused},
    {"qcstamp", "R", "both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "R", "both", "mcu fault capcheck:100000", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "R", "both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    {"qcstamp", "Q", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"qcstamp", "Q", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "Q", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "Q", "eeprom", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"qcstamp", "Q", "eeprom", "swap", Stage::DuringReadBack, Result::Refused},
    {"qcstamp", "Q", "both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "Q", "both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    {"qcstamp", "V", "eeprom", "fault none", Stage::FromTheStart, Result::Good},
    {"qcstamp", "V", "eeprom", "fault absent", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "V", "eeprom", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"qcstamp", "V", "eeprom", "swap", Stage::FromTheStart, Result::Refused},
    // ---- stamper2, write mode: the block written page by page, then the MCU ------------------
    {"stamper2", "W", "edid2", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper2", "W", "edid2", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper2", "W", "edid2", "fault absent", Stage::DuringWrite, Result::Refused},
    {"stamper2", "W", "edid2", "fault wp", Stage::FromTheStart, Result::Refused},
    {"stamper2", "W", "edid2", "fault slow:30", Stage::FromTheStart, Result::Good},
    {"stamper2", "W", "edid2", "fault slow:100000", Stage::FromTheStart, Result::Refused},
    {"stamper2", "W", "edid2", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamper2", "W", "edid2", "fault stuck:0:1", Stage::DuringWrite, Result::Refused},
    {"stamper2", "W", "edid2", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamper2", "W", "edid2", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"stamper2", "W", "edid2", "fault lose:2", Stage::FromTheStart, Result::Good},
    {"stamper2", "W", "edid2", "fault lose:100000", Stage::DuringWrite, Result::Refused},
    {"stamper2", "W", "edid2", "swap", Stage::DuringWrite, Result::Refused},
    {"stamper2", "W", "edid2both", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper2", "W", "edid2both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper2", "W", "edid2both", "mcu fault noreply", Stage::FromTheStart, Result::Refused},
    {"stamper2", "W", "edid2both", "mcu fault noreply:2", Stage::FromTheStart, Result::Good},
    {"stamper2", "W", "edid2both", "mcu fault badcheck", Stage::DuringMcuWrite, Result::Refused},
    {"stamper2", "W", "edid2both", "mcu fault nackdata", Stage::FromTheStart, Result::Refused},
    {"stamper2", "W", "edid2both", "mcu fault capcheck:100000", Stage::BeforeMcuCheck, Result::Refused},
    {"stamper2", "W", "edid2both", "fault absent", Stage::BeforeMcuWrite, Result::Refused},
    {"stamper2", "W", "edid2both", "swap", Stage::BeforeMcuWrite, Result::Refused},
    {"stamper2", "W", "edid2both", "swap", Stage::DuringMcuWrite, Result::Refused},
    {"stamper2", "W", "edid2both", "swap", Stage::BeforeMcuCheck, Result::Refused},
    // ---- stamper2, read-only mode -------------------------------------------------------------
    {"stamper2", "R", "edid2", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper2", "R", "edid2", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper2", "R", "edid2", "fault absent", Stage::DuringReadBack, Result::Refused},
    {"stamper2", "R", "edid2", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamper2", "R", "edid2", "fault stuck:7:0", Stage::DuringReadBack, Result::Refused},
    {"stamper2", "R", "edid2", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamper2", "R", "edid2", "fault nack:100000", Stage::FromTheStart, Result::Refused},
    {"stamper2", "R", "edid2", "swap", Stage::FromTheStart, Result::Refused},
    {"stamper2", "R", "edid2", "swap", Stage::DuringReadBack, Result::Refused},
    {"stamper2", "R", "edid2both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper2", "R", "edid2both", "mcu fault capcheck:100000", Stage::FromTheStart, Result::Refused},
    {"stamper2", "R", "edid2both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    // ---- stamper2, verify for QC, through the serial-number prompt ------------------------------
    {"stamper2", "Q", "edid2", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper2", "Q", "edid2", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper2", "Q", "edid2", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamper2", "Q", "edid2", "fault nack:1", Stage::FromTheStart, Result::Good},
    {"stamper2", "Q", "edid2", "swap", Stage::DuringReadBack, Result::Refused},
    {"stamper2", "Q", "edid2both", "mcu fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper2", "Q", "edid2both", "swap", Stage::DuringMcuReadBack, Result::Refused},
    // ---- stamper2, verify through the video card ------------------------------------------------
    {"stamper2", "V", "edid2", "fault none", Stage::FromTheStart, Result::Good},
    {"stamper2", "V", "edid2", "fault absent", Stage::FromTheStart, Result::Refused},
    {"stamper2", "V", "edid2", "fault stuck:0:1", Stage::FromTheStart, Result::Refused},
    {"stamper2", "V", "edid2", "swap", Stage::FromTheStart, Result::Refused},
    // ---- every program's write mode, faults armed by the script's "at" lines -----------------------
    {"stamper", "W", "eeprom", "fault stuck:5:1", Stage::AtPage8, Result::Refused},
    {"stamper", "W", "eeprom", "fault stuck:5:1", Stage::AtFirstReadBack, Result::Refused},
    {"stamper", "W", "eeprom", "fault lose:3", Stage::AtPage8, Result::Good},
    {"stamper", "W", "eeprom_i2c", "fault stuck:5:1", Stage::AtPage8, Result::Refused},
    {"stamper", "W", "eeprom_i2c", "fault stuck:5:1", Stage::AtFirstReadBack, Result::Refused},
    {"stamper", "W", "both", "fault stuck:5:1", Stage::AtPage8, Result::Refused},
    {"stamper", "W", "both", "fault stuck:5:1", Stage::AtFirstReadBack, Result::Refused},
    {"stamper", "W", "both", "mcu fault noreply", Stage::AtMcuFrame4, Result::Refused},
    {"stamper", "W", "both", "mcu fault noreply:2", Stage::AtMcuFrame4, Result::Good},
    {"stamper", "W", "mcu", "mcu fault noreply", Stage::AtMcuFrame4, Result::Refused},
    {"stamp440", "W", "eeprom", "fault stuck:5:1", Stage::AtPage8, Result::Refused},
    {"stamp440", "W", "eeprom", "fault stuck:5:1", Stage::AtFirstReadBack, Result::Refused},
    {"stamp440", "W", "eeprom", "fault lose:3", Stage::AtPage8, Result::Good},
    {"stamp440", "W", "both", "fault stuck:5:1", Stage::AtPage8, Result::Refused},
    {"stamp440", "W", "both", "fault stuck:5:1", Stage::AtFirstReadBack, Result::Refused},
    {"stamp440", "W", "both", "mcu fault noreply", Stage::AtMcuFrame4, Result::Refused},
    {"stamp440", "W", "both", "mcu fault noreply:2", Stage::AtMcuFrame4, Result::Good},
    {"stamp440", "W", "mcu", "mcu fault noreply", Stage::AtMcuFrame4, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault stuck:5:1", Stage::AtPage8, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault stuck:5:1", Stage::AtFirstReadBack, Result::Refused},
    {"qcstamp", "W", "eeprom", "fault lose:3", Stage::AtPage8, Result::Good},
    {"qcstamp", "W", "both", "fault stuck:5:1", Stage::AtPage8, Result::Refused},
    {"qcstamp", "W", "both", "fault stuck:5:1", Stage::AtFirstReadBack, Result::Refused},
    {"qcstamp", "W", "both", "mcu fault noreply", Stage::AtMcuFrame4, Result::Refused},
    {"qcstamp", "W", "both", "mcu fault noreply:2", Stage::AtMcuFrame4, Result::Good},
    {"qcstamp", "W", "mcunosn", "mcu fault noreply", Stage::AtMcuFrame4, Result::Refused},
    {"stamper2", "W", "edid2", "fault stuck:5:1", Stage::AtPage8, Result::Refused},
    {"stamper2", "W", "edid2", "fault stuck:5:1", Stage::AtFirstReadBack, Result::Refused},
    {"stamper2", "W", "edid2", "fault lose:3", Stage::AtPage8, Result::Good},
    {"stamper2", "W", "edid2both", "fault stuck:5:1", Stage::AtPage8, Result::Refused},
    {"stamper2", "W", "edid2both", "fault stuck:5:1", Stage::AtFirstReadBack, Result::Refused},
    {"stamper2", "W", "edid2both", "mcu fault noreply", Stage::AtMcuFrame4, Result::Refused},
    {"stamper2", "W", "edid2both", "mcu fault noreply:2", Stage::AtMcuFrame4, Result::Good},
};

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return row_name(i.param); });

}  // namespace
