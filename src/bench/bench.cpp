/*
 * Assembles a simulated test bench from a board, two EEPROMs, an MCU, a video card, a jig and a
 * PQS line, and gives the station ports that reach those devices. Bench::create applies
 * comma-separated settings in order, and script verbs later change the same state, mostly through
 * the same setting code. The ports handed to the station look at the bench time before each
 * register access or block read, so armed verbs take effect between two accesses. Device callbacks
 * report pulses, pages, reads and frames to the shared Moments object, which holds the verbs armed
 * by "at" lines. The bench closes its log and trace once, either through finish() or on
 * destruction.
 */
#include "bench/bench.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <vector>

#include "bench/adapter.h"
#include "bench/board.h"
#include "bench/eeprom.h"
#include "bench/i2c.h"
#include "bench/jig.h"
#include "bench/log.h"
#include "bench/pqs_line.h"
#include "bench/mcu.h"
#include "bench/moments.h"
#include "bench/video_card.h"
#include "platform/files.h"

namespace bench {

// EEPROM contents from a file: binary (128 or 256 bytes) or hex digit pairs as text; the rest
// of the chip stays blank (0xFF).
bool load_eeprom_file(const std::string& path, std::array<uint8_t, 256>& mem, std::string& error,
                      size_t* size = nullptr) {
    // 256 bytes, or their digit pairs with any separators: 64 KiB is far more than either.
    constexpr size_t kMostBytes = 65536;
    // The bytes are gathered apart from mem, so a file refused at any later check leaves the
    // chip's contents as they were.
    std::string raw, why;
    if (!platform::read_regular_file(path, kMostBytes, raw, why)) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    std::vector<uint8_t> bytes;
    // Text is what holds only printable characters and blanks; an EEPROM image has bytes
    // outside them (its header's 00 and FF). A text with a character other than a hex digit,
    // a blank, a comma or the Ctrl-Z of a text file is a slip, not an image: its characters
    // must not become the chip's bytes.
    bool text = !raw.empty();
    // The loop variable is unsigned because isspace and its kin are undefined for negative values,
    // which a plain char may hold for bytes from 0x80 up.
    for (unsigned char c : raw)
        if ((c < 0x20 && !std::isspace(c) && c != 0x1A) || c >= 0x7F) text = false;
    if (text) {
        // The whole text is checked before a digit is converted. The position in the message
        // counts from 1, separators included.
        for (size_t k = 0; k < raw.size(); ++k) {
            const unsigned char c = static_cast<unsigned char>(raw[k]);
            if (!std::isxdigit(c) && !std::isspace(c) && c != ',' && c != 0x1A) {
                error = path + ": not a hex digit at character " + std::to_string(k + 1) +
                        " (a text of hex digit pairs, or a binary image)";
                return false;
            }
        }
        // hi holds the first digit of a pair, or -1 when none is pending. For "4A" it becomes 4,
        // then the byte is 4 * 16 + 10 = 74 (0x4A). Separators are skipped even inside a pair, so
        // "4 A" gives the same byte.
        int hi = -1;
        for (unsigned char c : raw) {
            if (!std::isxdigit(c)) continue;
            int v = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
            if (hi < 0) {
                hi = v;
            } else {
                bytes.push_back(uint8_t(hi * 16 + v));
                hi = -1;
            }
        }
        // A digit still pending here means the text ended in the middle of a byte; dropping or
        // padding it would shift or invent data.
        if (hi >= 0) {
            error = path + ": an odd number of hex digits (the last byte lacks its second digit)";
            return false;
        }
    } else {
        bytes.assign(raw.begin(), raw.end());
    }
    // An empty file also ends here, since it counts as binary and yields no bytes, as does a text
    // of nothing but separators.
    if (bytes.empty() || bytes.size() > 256) {
        error = path + ": expected 1 to 256 bytes, found " + std::to_string(bytes.size());
        return false;
    }
    // The fill comes first, so a 128-byte image leaves bytes 128 to 255 at 0xFF and nothing of the
    // former contents shows through.
    mem.fill(0xFF);
    std::copy(bytes.begin(), bytes.end(), mem.begin());
    // The count is that of the file and not the 256 of the array; the MCU copy needs it, as it
    // takes just the bytes the file held.
    if (size) *size = bytes.size();
    return true;
}

namespace {

// The mask keeps the result at two digits, whatever the higher bits hold.
std::string hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

// Both the settings and the check of a script line use this text, so a wrong fault reads the same
// at start-up and in a script.
std::string unknown_fault(const std::string& what) {
    return "unknown fault '" + what + "' (absent, wp, slow:US, stuck:BIT:0|1, nack:N, lose:N, none)";
}

std::string unknown_mcu_fault(const std::string& what) {
    return "unknown MCU fault '" + what +
           "' (absent, nackaddr:N, noreply[:N], badcheck[:N], nackdata[:N], wrongchunk[:N], longreply[:N], "
           "nackbyte:K, capcheck[:N], listfirst, none)";
}

// Empty pieces are dropped, so "a,,b" gives "a" and "b", and doubled or trailing separators do no
// harm. An empty string gives an empty list.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep))
        if (!cur.empty()) out.push_back(cur);
    return out;
}

// "YYYYMMDDhhmmss" as a wall-clock time; false unless it names a real date and time.
bool wall_clock(const std::string& v, std::tm& t) {
    // The length and digit tests must come before the conversions: std::stoi throws on text that
    // is not a number.
    if (v.size() != 14 || v.find_first_not_of("0123456789") != std::string::npos) return false;
    auto num = [&](size_t at, size_t n) { return std::stoi(v.substr(at, n)); };
    t = std::tm{};
    t.tm_year = num(0, 4) - 1900;
    t.tm_mon = num(4, 2) - 1;
    t.tm_mday = num(6, 2);
    t.tm_hour = num(8, 2);
    t.tm_min = num(10, 2);
    t.tm_sec = num(12, 2);
    // timegm rewrites an impossible date into a real one, so a changed field betrays it: 20230230
    // becomes 2 March, month and day differ from the input, and the value is refused. It works in
    // UTC, so no local daylight-saving gap can alter a valid time.
    std::tm norm = t;
    const std::time_t when = timegm(&norm);  // also fills in the day of the week
    if (when == -1 || norm.tm_year != t.tm_year || norm.tm_mon != t.tm_mon || norm.tm_mday != t.tm_mday ||
        norm.tm_hour != t.tm_hour || norm.tm_min != t.tm_min || norm.tm_sec != t.tm_sec)
        return false;
    t = norm;
    t.tm_isdst = 0;
    return true;
}

// The station's side of a bench device, with the bench time looked at on every access, so that
// verbs armed at a number of milliseconds run as soon as the station next touches the bench.
class TickingPort final : public platform::ParallelPort {
public:
    TickingPort(platform::ParallelPort& inner, Moments& moments) : inner_(inner), moments_(moments) {}
    // The tick comes before the access, so a verb that is due has already changed the bench when
    // the device sees this write. The other methods keep the same order.
    void write_data(uint8_t v) override { moments_.tick(); inner_.write_data(v); }
    uint8_t read_status() override { moments_.tick(); return inner_.read_status(); }
    void write_control(uint8_t v) override { moments_.tick(); inner_.write_control(v); }
    uint8_t bios_init() override { moments_.tick(); return inner_.bios_init(); }

private:
    platform::ParallelPort& inner_;
    Moments& moments_;
};

// The video card's reads are the station's accesses of the bench too.
class TickingDdc final : public platform::DdcSource {
public:
    TickingDdc(platform::DdcSource& inner, Moments& moments) : inner_(inner), moments_(moments) {}
    bool capabilities(uint8_t& level, uint8_t& seconds) override {
        moments_.tick();
        return inner_.capabilities(level, seconds);
    }
    bool read_block0(std::array<uint8_t, 128>& block) override { moments_.tick(); return inner_.read_block0(block); }
    bool read_edid2_block(std::array<uint8_t, 256>& block) override {
        moments_.tick();
        return inner_.read_edid2_block(block);
    }
    // No tick here: this asks about a read already made, and a verb run in between could change
    // the bench under the answer.
    std::string read_error() const override { return inner_.read_error(); }

private:
    platform::DdcSource& inner_;
    Moments& moments_;
};

// Wraps the jig as COM1 and the PQS line as COM2. Register accesses tick as in the other wrappers,
// while the methods about waiting also take the armed verbs into account.
class TickingUart final : public platform::Uart {
public:
    TickingUart(platform::Uart& inner, Moments& moments) : inner_(inner), moments_(moments) {}
    uint16_t bios_init(uint8_t params) override { moments_.tick(); return inner_.bios_init(params); }
    void write_data(uint8_t v) override { moments_.tick(); inner_.write_data(v); }
    uint8_t read_data() override { moments_.tick(); return inner_.read_data(); }
    void write_mcr(uint8_t v) override { moments_.tick(); inner_.write_mcr(v); }
    uint8_t read_mcr() override { moments_.tick(); return inner_.read_mcr(); }
    uint8_t read_lsr() override { moments_.tick(); return inner_.read_lsr(); }
    uint8_t read_msr() override { moments_.tick(); return inner_.read_msr(); }
    // What wakes a waiting station is the line's, and the bench time of an armed verb.
    int wake_fd() override { return inner_.wake_fd(); }
    // The earlier of the two times wins, so a station asleep on a silent line still wakes when an
    // armed verb falls due.
    uint64_t next_event_ns() override { return std::min(inner_.next_event_ns(), moments_.next_due_ns()); }
    // With a verb due the line does not count as quiet, because that verb may be about to change
    // what the line does.
    bool receive_quiet() override { return !moments_.due_now() && inner_.receive_quiet(); }
    void next_pulse_is_cue() override { inner_.next_pulse_is_cue(); }

private:
    platform::Uart& inner_;
    Moments& moments_;
};

// The verbs an "at" line may arm.
bool armable(const std::string& verb) {
    return verb == "monitor" || verb == "board" || verb == "jig" || verb == "host";
}

// Owns the devices and the wiring between them. The devices hold references to one another and the
// callbacks capture this, so the object has to stay at one address for its whole life.
class BoardBench final : public Bench {
public:
    BoardBench(platform::Clock& clock, const BenchSetup& setup)
        : clock_(clock),
          log_(clock),
          bus0_("bus0", clock, log_),
          bus1_("bus1", clock, log_),
          eeprom0_("eeprom0", setup.edid2_monitor ? 0xA2 : 0xA0, clock, log_),
          eeprom1_("eeprom1", 0xA0, clock, log_),
          mcu_(clock, log_),
          mcu_ddc_(mcu_, eeprom0_.address()),
          board_(clock, bus0_, bus1_, clock.is_virtual() ? 1000 : 0, &log_),
          video_card_(clock, log_, eeprom0_),
          jig_(clock, &log_),
          pqs_(clock, &log_),
          adapter_(clock, log_, bus0_),
          moments_(clock, log_),
          lpt_(board_, moments_),
          ddc_(video_card_, moments_),
          com1_(jig_, moments_),
          com2_(pqs_, moments_) {
        // The first EEPROM and the MCU share bus 0, and the second EEPROM is alone on bus 1. The
        // I2C adapter is built on bus 0, so it does not reach the second EEPROM.
        bus0_.attach(&eeprom0_);
        bus0_.attach(&mcu_);
        bus1_.attach(&eeprom1_);
        board_.attach_driver(&mcu_);
        // At the end of each cycle (an OK or NG pulse) the log shows what the monitor holds:
        // the EEPROMs, and the MCU's EDID copy in EDID order.
        jig_.on_pulse = [this](const BenchJig::Pulse&) {
            // The rows are logged before the pulse is reported to moments_, so a verb armed at
            // this pulse cannot alter what the log shows for the finished cycle.
            log_rows("eeprom0", eeprom0_.memory().data(), eeprom0_.memory().size());
            log_rows("eeprom1", eeprom1_.memory().data(), eeprom1_.memory().size());
            const std::vector<uint8_t> copy = mcu_.edid_copy();
            log_rows("mcu", copy.data(), copy.size());
            moments_.seen(Moment::Pulse);
        };
        // Both EEPROMs report to the same moments, so a count of pages or reads runs over the two
        // chips together.
        for (Eeprom* e : {&eeprom0_, &eeprom1_}) {
            e->on_page_written = [this] { moments_.seen(Moment::Page); };
            e->on_read_started = [this] { moments_.seen(Moment::Read); };
        }
        mcu_.on_frame_stored = [this] { moments_.seen(Moment::McuFrame); };
        mcu_.on_reply_sent = [this] { moments_.seen(Moment::McuReply); };
        pqs_.host().on_frame = [this] { moments_.seen(Moment::PqsFrame); };
        // The adapter has no ticking wrapper of its own, so its byte callback does that work and
        // armed times are also seen in the middle of a transaction.
        adapter_.on_byte = [this] { moments_.tick(); };
        // The result and meaning of the verb were checked when it was armed, so the return value
        // of script_verb is not looked at here.
        moments_.set_runner([this](const std::string& verb, const std::string& args, std::string& error) {
            script_verb(verb, args, error, false);
        });
    }

    // The body runs while the members are still alive, so the closing line can still read the
    // board, jig and PQS registers.
    ~BoardBench() override { finish(); }

    // How the program left the lines: the last line of the log, for whoever checks the way out.
    std::vector<std::string> finish() override {
        // The flag makes a second call harmless: after an explicit finish() the destructor calls
        // again, gets an empty list, and writes no second closing line.
        if (finished_) return {};
        finished_ = true;
        auto lines = [](uint8_t mcr) {
            return std::string("DTR ") + ((mcr & platform::mcr::DTR) ? "on" : "off") + ", RTS " +
                   ((mcr & platform::mcr::RTS) ? "on" : "off");
        };
        // The closing line has to be written before the log is closed below.
        log_.line("bench", "closed: board data register 0x%02X, control 0x%02X; jig %s; PQS line %s", board_.data(),
                  board_.control(), lines(jig_.mcr()).c_str(), lines(pqs_.read_mcr()).c_str());
        std::vector<std::string> failed;
        // Both files are closed even if the first fails, and each failure is returned as its own
        // text. An empty list means that neither close failed.
        if (!log_.close()) failed.push_back(log_.failure());
        if (!board_.trace().close()) failed.push_back(board_.trace().failure());
        return failed;
    }

    void log_rows(const char* who, const uint8_t* mem, size_t size) {
        for (size_t row = 0; row < size; row += 32) {
            // Thirty-two columns of two digits and a blank make 96 characters, plus the
            // terminator. Each snprintf overwrites the terminator of the one before, and the last
            // blank is then replaced by the final terminator.
            char hex[3 * 32 + 1];
            for (size_t i = 0; i < 32; ++i) std::snprintf(hex + 3 * i, 4, "%02X ", mem[row + i]);
            hex[3 * 32 - 1] = '\0';
            log_.line(who, "%02zX: %s", row, hex);
        }
    }

    // One setting "key[=value]"; error set when wrong.
    bool setting(const std::string& item, std::string& error) {
        // The split is at the first '=', so a value such as a file name may itself contain one. An
        // item without '=' keeps an empty value, which the keys with a fixed choice of words
        // refuse with their own message.
        std::string key = item, value;
        if (size_t eq = item.find('='); eq != std::string::npos) {
            key = item.substr(0, eq);
            value = item.substr(eq + 1);
        }
        if (key == "board") {
            BoardKind k;
            if (!board_kind_from_name(value, k)) {
                error = "board must be 2bi, noscl, none or ctl, not '" + value + "'";
                return false;
            }
            board_.set_kind(k);
            return true;
        }
        if (key == "eeprom" || key == "eeprom2") {
            // The chip's memory is passed directly; the loader touches it only after the file has
            // passed its checks.
            return load_eeprom_file(value, (key == "eeprom" ? eeprom0_ : eeprom1_).memory(), error);
        }
        if (key == "fault" || key == "fault2") {
            if (!(key == "fault" ? eeprom0_ : eeprom1_).faults.apply(value)) {
                error = unknown_fault(value);
                return false;
            }
            return true;
        }
        if (key == "host") {
            if (value != "on" && value != "silent") {
                error = "host must be on or silent, not '" + value + "'";
                return false;
            }
            // The host knows only a switch for silence, so "on" is translated to "silent off".
            return pqs_.host().verb(value == "silent" ? "silent on" : "silent off", error);
        }
        if (key == "clock") {
            std::tm t{};
            if (!wall_clock(value, t)) {
                error = "clock must be YYYYMMDDhhmmss (a real date and time), not '" + value + "'";
                return false;
            }
            clock_.fix_local_time(t);
            return true;
        }
        if (key == "mcu") {
            std::array<uint8_t, 256> mem{};
            size_t size = 0;
            if (!load_eeprom_file(value, mem, error, &size)) return false;
            // The copy gets the file's own length: a 128-byte file gives a 128-byte copy, without
            // the 0xFF filling of the rest of mem.
            mcu_.load(std::vector<uint8_t>(mem.begin(), mem.begin() + long(size)));
            return true;
        }
        if (key == "mcufault") {
            if (!mcu_.faults.apply(value)) {
                error = unknown_mcu_fault(value);
                return false;
            }
            return true;
        }
        if (key == "mcucodes") return mcu_.set_codes(value, error);
        if (key == "ddc") {
            if (value != "eeprom" && value != "mcu") {
                error = "ddc must be eeprom or mcu, not '" + value + "'";
                return false;
            }
            ddc_from_mcu_ = value == "mcu";
            // The bus is emptied and rebuilt, so that the EEPROM and the MCU's DDC port are never
            // attached together and answering the same address. The MCU itself goes back in both
            // cases, and repeating the setting changes nothing.
            bus0_.detach_all();
            if (ddc_from_mcu_) bus0_.attach(&mcu_ddc_);
            else bus0_.attach(&eeprom0_);
            bus0_.attach(&mcu_);
            return true;
        }
        if (key == "bus") {
            if (value != "board" && value != "i2c") {
                error = "bus must be board or i2c, not '" + value + "'";
                return false;
            }
            // This only records the choice: adapter_calls() hands out the adapter when it is set
            // and a null pointer otherwise. The board stays in place either way.
            adapter_wanted_ = value == "i2c";
            return true;
        }
        if (key == "log") {
            if (!log_.open(value)) {
                error = "cannot write the bench log " + value + ": " + std::strerror(errno);
                return false;
            }
            return true;
        }
        error = "unknown bench setting '" + item + "'";
        return false;
    }

    bool open_trace(const std::string& path, std::string& error) {
        if (!board_.trace().open(path, error)) return false;
        // The write goes to the board itself and not through lpt_, so it is no station access and
        // runs no armed verb.
        board_.write_data(0x00);  // the first sample: lines released
        return true;
    }

    // The station must use these wrapped ports. The accessors from jig() to board() return the
    // bare devices, and an access through those does not tick the bench time.
    platform::ParallelPort& lpt() override { return lpt_; }
    platform::Uart& com1() override { return com1_; }
    platform::Uart& com2() override { return com2_; }
    platform::DdcSource& video_card() override { return ddc_; }
    BenchJig& jig() override { return jig_; }
    BenchPqsLine& pqs() override { return pqs_; }
    Eeprom& eeprom(int which) override { return which == 0 ? eeprom0_ : eeprom1_; }
    Mcu& mcu() override { return mcu_; }
    InterfaceBoard& board() override { return board_; }
    platform::I2cAdapterCalls* adapter_calls() override { return adapter_wanted_ ? &adapter_ : nullptr; }

    // Only the stored contents are replaced. The board kind and the choice of which device answers
    // the DDC address stay as they were set.
    void new_monitor() override {
        ++monitor_no_;
        eeprom0_.blank();
        eeprom1_.blank();
        mcu_.blank();
        log_.line("bench", "monitor %d connected: blank EEPROMs and MCU copy", monitor_no_);
    }

    bool script_verb(const std::string& verb, const std::string& args, std::string& error,
                     bool check_only) override {
        // The return value tells whether the verb is known, and error tells whether its arguments
        // are wrong; a known verb with bad arguments returns true with error set. The jig and the
        // PQS line are asked first and take the verbs they know.
        if (jig_.script_verb(verb, args, error, check_only)) return true;
        if (pqs_.script_verb(verb, args, error, check_only)) return true;
        if (verb == "at") return at_verb(args, error, check_only);
        // Words are parted at blanks, so a file name containing a blank cannot be given here.
        std::vector<std::string> a = split(args, ' ');
        if (verb == "monitor") {
            if (a.size() == 1 && a[0] == "new") {
                if (!check_only) new_monitor();
                return true;
            }
            if (a.size() == 3 && a[0] == "mcu" && (a[1] == "load" || a[1] == "fault" || a[1] == "codes")) {
                if (check_only) {
                    // A file that cannot be taken now is told before the run; it is read
                    // again when the line runs.
                    McuFaults f;
                    // A separate Mcu takes the code list, so the check leaves the codes of the
                    // bench's own MCU alone. The fault and file checks use throwaway objects for
                    // the same reason.
                    Mcu codes(clock_, log_);
                    std::array<uint8_t, 256> scratch{};
                    if (a[1] == "fault" && !f.apply(a[2])) error = unknown_mcu_fault(a[2]);
                    if (a[1] == "codes") codes.set_codes(a[2], error);
                    if (a[1] == "load") load_eeprom_file(a[2], scratch, error);
                    return true;
                }
                static const char* const keys[] = {"mcu", "mcufault", "mcucodes"};
                // The script word becomes a settings key: "monitor mcu fault noreply" is carried
                // out as "mcufault=noreply", so scripts and the command line share one
                // implementation.
                const char* key = keys[a[1] == "load" ? 0 : a[1] == "fault" ? 1 : 2];
                if (setting(std::string(key) + "=" + a[2], error))
                    log_.line("bench", "monitor mcu %s %s", a[1].c_str(), a[2].c_str());
                return true;
            }
            if (a.size() >= 2 && (a[0] == "load" || a[0] == "fault")) {
                // A third word may only be 2. Anything else is refused and not ignored, since
                // otherwise a slip would quietly change the first EEPROM.
                bool second = a.size() == 3 && a[2] == "2";
                if (a.size() > 3 || (a.size() == 3 && !second)) {
                    error = "monitor " + a[0] + ": the optional last word is 2 (the second EEPROM)";
                    return true;
                }
                if (check_only) {
                    // A file that cannot be taken now is told before the run; it is read
                    // again when the line runs. A fault is known now.
                    EepromFaults f;
                    std::array<uint8_t, 256> scratch{};
                    if (a[0] == "fault" && !f.apply(a[1])) error = unknown_fault(a[1]);
                    if (a[0] == "load") load_eeprom_file(a[1], scratch, error);
                    return true;
                }
                // "monitor load FILE 2" becomes "eeprom2=FILE", and "monitor fault wp" becomes
                // "fault=wp".
                std::string key = std::string(a[0] == "load" ? "eeprom" : "fault") + (second ? "2" : "");
                if (setting(key + "=" + a[1], error))
                    log_.line("bench", "monitor %s %s%s", a[0].c_str(), a[1].c_str(), second ? " (second EEPROM)" : "");
                return true;
            }
            error = "monitor: new | load FILE [2] | fault WHAT [2] | mcu load FILE | mcu fault WHAT | mcu codes LIST";
            return true;
        }
        if (verb == "board") {
            BoardKind k;
            if (a.size() != 1 || !board_kind_from_name(a[0], k)) {
                error = "board: 2bi | noscl | none | ctl";
                return true;
            }
            if (check_only) return true;
            // The log line is written only after the setting has taken effect.
            if (setting("board=" + a[0], error)) log_.line("bench", "board %s", a[0].c_str());
            return true;
        }
        return false;
    }

    // "at EVENT N VERB ARGS": VERB ARGS (a bench verb) runs at the Nth EVENT from now.
    bool at_verb(const std::string& args, std::string& error, bool check_only) {
        // For "EVENT 2 board none" the stream gives the event, the count "2" and the verb "board";
        // the remainder, stripped of its leading blanks, is "none".
        std::istringstream in(args);
        std::string event, count, verb;
        in >> event >> count >> verb;
        std::string rest;
        std::getline(in, rest);
        if (size_t a = rest.find_first_not_of(" \t"); a != std::string::npos) rest = rest.substr(a);
        else rest.clear();
        Moment m;
        if (!moment_from_name(event, m)) {
            error = "at: unknown event '" + event + "' (" + moment_names() + "); at EVENT N VERB ...";
            return true;
        }
        // The order of the tests matters: std::stoul throws on text that is not a number, so it is
        // reached only with one to nine digits, which also fit an unsigned long.
        if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(count) < 1 || std::stoul(count) > Moments::kMostCount) {
            error = "at " + event + ": the count is a whole number from 1 to " + std::to_string(Moments::kMostCount) +
                    ", not '" + count + "'";
            return true;
        }
        // "at" is not armable itself, so an armed line cannot arm another, and the check through
        // script_verb below does not recurse further.
        if (!armable(verb)) {
            error = "at " + event + " " + count + ": the verb is monitor, board, jig or host, not '" + verb + "'";
            return true;
        }
        // An armed verb runs inside a device's callback or a port access, and the test here is on
        // the first letters of its arguments, whichever verb they follow.
        if (rest.rfind("expect", 0) == 0) {
            error = "at " + event + " " + count + ": an expectation is a line of its own, not an armed verb";
            return true;
        }
        // The armed line is checked as its own line would be ...
        if (!script_verb(verb, rest, error, true) || !error.empty()) {
            // An error already set by the check is kept, as it says more than this general one.
            if (error.empty()) error = "at: unknown verb '" + verb + "'";
            return true;
        }
        if (check_only) return true;
        // ... and a file it names is read now, so that it cannot fail at the moment unseen.
        std::vector<std::string> a = split(rest, ' ');
        // The two forms that name a file differ in where the name stands: the second word for an
        // EEPROM, the third for the MCU.
        const bool loads = verb == "monitor" && ((a.size() >= 2 && a[0] == "load") ||
                                                  (a.size() == 3 && a[0] == "mcu" && a[1] == "load"));
        // For verbs that load no file the action stays empty, and arm() gets the verb and its
        // arguments as text.
        Moments::Action action;
        if (loads) {
            // The file's bytes as read now are what the moment puts in: a file changed or
            // removed in between does not matter then.
            std::array<uint8_t, 256> bytes{};
            size_t size = 0;
            const bool mcu = a[0] == "mcu";
            if (!load_eeprom_file(mcu ? a[2] : a[1], bytes, error, &size)) return true;
            const bool second = !mcu && a.size() == 3;
            // The bytes are captured by value because the action outlives this call. An EEPROM
            // takes all 256, filling included, while the MCU takes only the first size bytes.
            action = [this, bytes, size, mcu, second, rest](std::string&) {
                if (mcu) mcu_.load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(size)));
                else (second ? eeprom1_ : eeprom0_).memory() = bytes;
                log_.line("bench", "monitor %s (as read when armed)", rest.c_str());
            };
        }
        // script_line_ is whatever set_script_line() last stored, so that call has to precede the
        // script_verb() call for the same line.
        moments_.arm(m, std::stoul(count), verb, rest, std::move(action), script_line_);
        return true;
    }

    void set_script_line(size_t line) override { script_line_ = line; }
    std::vector<Moments::Waiting> never_struck() const override { return moments_.waiting(); }

    bool terminal_key(uint16_t key_word) override {
        // The jig has the first choice of keys; only a key it does not take can connect a new
        // monitor.
        if (jig_.terminal_key(key_word)) return true;
        // F12, or Ctrl-N where the terminal keeps F12 for itself.
        if (((key_word >> 8) == 0x86 && (key_word & 0xFF) == 0) || (key_word & 0xFF) == kCtrlN) {
            new_monitor();
            return true;
        }
        return false;
    }

    std::string status_line(int width) override {
        // What the operator needs first (the jig and its keys), then the board and the monitor
        // (the other key), then the jig's last pulse and the stores, each made
        // from the bench's state as it is now; the row ends before the first piece that does
        // not fit the width, so that no later piece stands where an earlier one is missing.
        const std::string pieces[] = {
            jig_.status_brief(),
            // The MCU answering the DDC address in place of the EEPROM (ddc=mcu) is said with
            // the board, where an 80-column row still shows it.
            (adapter_wanted_ ? std::string("I2C adapter") : std::string("board ") + wiring(board_.kind()).name) +
                (ddc_from_mcu_ ? ", DDC MCU" : ""),
            "monitor " + std::to_string(monitor_no_) + " [F12/^N]",
            "last pulse " + jig_.last_pulse(),
            ddc_from_mcu_ ? "DDC from the MCU, " + std::to_string(mcu_.frames_stored()) + " frames"
                          : "EEPROM " + hex2(eeprom0_.address()) + " " + eeprom0_.faults.describe() + ", " +
                                std::to_string(eeprom0_.pages_written()) + " pages",
            "MCU " + mcu_.faults.describe(),
        };
        // With a width of 80 and pieces of 30, 25 and 30 characters, the row grows to 30, then to
        // 30 + 3 + 25 = 58; the third would make 91, so the row ends at 58. A first piece that is
        // too wide leaves the row empty.
        std::string row;
        for (const std::string& p : pieces) {
            const std::string next = row.empty() ? p : row + " | " + p;
            if (static_cast<int>(next.size()) > width) break;
            row = next;
        }
        if (static_cast<int>(row.size()) > width) row.resize(static_cast<size_t>(width > 0 ? width : 0));
        return row;
    }

private:
    platform::Clock& clock_;
    bool finished_ = false;
    // Members are built in the order of declaration, not that of the initializer list. The log
    // stands before the devices because they take a reference to it, and it is destroyed after
    // them.
    BenchLog log_;
    I2cBus bus0_, bus1_;
    Eeprom eeprom0_, eeprom1_;
    Mcu mcu_;
    // Takes its address from eeprom0_ during construction, so it must stay below both the EEPROMs
    // and the MCU.
    McuDdcPort mcu_ddc_;
    bool ddc_from_mcu_ = false;
    InterfaceBoard board_;
    BenchVideoCard video_card_;
    BenchJig jig_;
    BenchPqsLine pqs_;
    BenchAdapterCalls adapter_;
    bool adapter_wanted_ = false;
    size_t script_line_ = 0;
    // Stands above the ticking wrappers, which keep references to it and to the devices further
    // up.
    Moments moments_;
    TickingPort lpt_;
    TickingDdc ddc_;
    TickingUart com1_, com2_;
    int monitor_no_ = 1;
};

}  // namespace

// load=, date= and readback= are described here but are not keys of setting(), which answers them
// with an unknown-setting error. They have to be taken out before the string reaches
// Bench::create.
const char* settings_help() {
    return "  board=2bi|noscl|none|ctl   the interface board (default 2bi: SDA and the channel-0 clock read back)\n"
           "  eeprom=FILE, eeprom2=FILE  contents of the first / second EEPROM (binary or hex digit pairs)\n"
           "  fault=WHAT, fault2=WHAT    a fault of the first / second EEPROM: absent, wp, slow:US,\n"
           "                             stuck:BIT:0|1, nack:N, lose:N, none (may be repeated)\n"
           "  mcu=FILE                   the MCU's EDID copy (128 or 256 bytes)\n"
           "  mcufault=WHAT              a fault of the MCU: absent, nackaddr:N, noreply, badcheck, nackdata,\n"
           "                             wrongchunk, longreply (each [:N]), nackbyte:K, capcheck[:N],\n"
           "                             listfirst, none (may be repeated)\n"
           "  mcucodes=LIST|none         the MCU's product-code list (six hex digits each, joined by /)\n"
           "  ddc=eeprom|mcu             which store answers the DDC address 0xA0 (mcu: MCU-only models)\n"
           "  bus=board|i2c              the station reaches the EEPROM through the board (default) or\n"
           "                             through the bench's I2C adapter\n"
           "  log=FILE                   every bus event and device action, with the bench time\n"
           "  clock=YYYYMMDDhhmmss       the wall clock starts at that local time and runs on (else from now)\n"
           "  host=on|silent             the PQS host on COM2 answers, or stays silent\n"
           "  load=FILE[,FILE2]          start with the data file (and the digital one) loaded\n"
           "  date=YYYYMMDD              with load=: the production date (default today)\n"
           "  readback=1|2               with load=: the answer to the read-back wait question of\n"
           "                             stamp440 and qcstamp (1: 1.5 s, 2: 3.0 s; default 1)\n";
}

std::unique_ptr<Bench> Bench::create(const std::string& settings, platform::Clock& clock, std::string& error,
                                     const BenchSetup& setup) {
    auto b = std::make_unique<BoardBench>(clock, setup);
    // Settings take effect from left to right, so a later board= or ddc= overrides an earlier one.
    // The first wrong item ends the creation with a null pointer and its message in error, and the
    // half-configured bench is destroyed.
    for (const std::string& item : split(settings, ','))
        if (!b->setting(item, error)) return nullptr;
    // The trace is opened after the settings, so its first sample is already taken with the chosen
    // board.
    if (!setup.trace.empty() && !b->open_trace(setup.trace, error)) return nullptr;
    return b;
}

}  // namespace bench
