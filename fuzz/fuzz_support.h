#pragma once
// What the fuzz targets share: files in memory for the readers that open a path, a keyboard
// that types the input's keys, a clock with a budget, a scratch folder to run in, and
// programs started once whose state each input copies.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "builds/builds.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "station/build.h"
#include "station/station.h"

namespace fuzz {

// A file in memory with a path that the station's readers open as a regular file: no disk
// traffic per input and nothing left behind when a run is cut short.
class MemFile {
public:
    MemFile() : fd_(memfd_create("fuzz-input", 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {
        if (fd_ < 0) std::abort();
    }
    ~MemFile() { close(fd_); }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    void set(const void* data, size_t size) {
        if (ftruncate(fd_, 0) != 0) std::abort();
        for (size_t done = 0; done < size;) {
            const ssize_t n = pwrite(fd_, static_cast<const char*>(data) + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
    }
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

// Where the program's output goes in a fuzz run.
inline std::FILE* null_file() {
    static std::FILE* f = std::fopen("/dev/null", "w");
    return f;
}

// FUZZ_SHOW=1: a target tells on standard error how each input ended (to check seeds by hand).
inline bool show() {
    static const bool on = [] {
        const char* v = std::getenv("FUZZ_SHOW");
        return v && *v && *v != '0';
    }();
    return on;
}

// The input's keys have all been typed and the program still waits.
struct OutOfKeys {};

// The input's keys, typed a line at a time as an operator does: a line arrives when the
// program waits for a key, or when it has polled for a while (the reset waits); a wait that
// outlasts the input ends the run (nothing else is connected that could end it).
class FuzzKeyboard final : public platform::Keyboard {
public:
    bool key_waiting() override {
        if (!q.empty()) return true;
        if (++idle_polls <= 8) return false;
        if (next_line()) return true;
        throw OutOfKeys{};
    }
    uint16_t read_key() override {
        if (q.empty() && !next_line()) throw OutOfKeys{};
        const uint16_t w = q.front();
        q.pop_front();
        return w;
    }
    bool next_line() {
        if (lines.empty()) return false;
        while (!lines.empty()) {
            const uint16_t w = lines.front();
            lines.pop_front();
            q.push_back(w);
            if (w == platform::keys::Enter) break;
        }
        idle_polls = 0;
        return true;
    }
    // Bytes as keys: a line feed is Enter, 0x1B Esc, 0x08 Backspace, 0xF5 F5, 0xF6 F6 and
    // 0xF3 F3; every other byte is the key of that character (or a bare character code).
    void type(const uint8_t* data, size_t size) {
        static const std::array<uint16_t, 256> kKeys = [] {
            std::array<uint16_t, 256> t{};
            for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = key_of(static_cast<uint8_t>(c));
            return t;
        }();
        for (size_t i = 0; i < size; ++i) lines.push_back(kKeys[data[i]]);
    }
    static uint16_t key_of(uint8_t c) {
        switch (c) {
        case '\n': return platform::keys::Enter;
        case 0xF3: return platform::keys::F3;
        case 0xF5: return platform::keys::F5;
        case 0xF6: return platform::keys::F6;
        default: break;
        }
        const uint16_t w = platform::key_word_for_char(c);
        return w ? w : c;
    }
    void clear() {
        q.clear();
        lines.clear();
        idle_polls = 0;
    }
    std::deque<uint16_t> q, lines;
    unsigned idle_polls = 0;
};

// A monitor EDID with a serial-number descriptor (the fourth), from a model with labels.
inline constexpr uint8_t kLabelEdid[128] = {
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x44, 0x52, 0x20, 0x17, 0x00, 0x00, 0x00, 0x00,
    0x0A, 0x0E, 0x01, 0x03, 0x0E, 0x22, 0x1B, 0x78, 0xEE, 0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26,
    0x0F, 0x50, 0x54, 0xBF, 0xEF, 0x80, 0x81, 0x80, 0x71, 0x4F, 0x61, 0x4F, 0x45, 0x4F, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x30, 0x2A, 0x00, 0x98, 0x51, 0x00, 0x2A, 0x40, 0x30, 0x70,
    0x13, 0x00, 0x52, 0x0E, 0x11, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0xFD, 0x00, 0x38, 0x4C, 0x1E,
    0x51, 0x0E, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x42,
    0x52, 0x2D, 0x31, 0x37, 0x32, 0x30, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFF,
    0x00, 0x53, 0x51, 0x2D, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x0A, 0x20, 0x00, 0x00,
};

// The run has used up the clock calls an input may take.
struct OutOfTime {};

// The virtual clock with a budget of calls: an input that asks for hours of waiting, or keeps
// the program polling, ends when its budget is spent, so that every input takes little time.
class BudgetClock final : public platform::Clock {
public:
    explicit BudgetClock(uint64_t calls) : budget_(calls) {}
    uint64_t now_ns() override { return v_.now_ns(); }
    void delay_ms(unsigned ms) override { charge(), v_.delay_ms(ms); }
    void busy_wait_ns(uint64_t ns) override { charge(), v_.busy_wait_ns(ns); }
    void spend_ns(uint64_t ns) override { charge(), v_.spend_ns(ns); }
    bool is_virtual() const override { return true; }
    uint64_t calls() const { return calls_; }
    void extend(uint64_t calls) { budget_ = calls_ + calls; }

protected:
    std::time_t epoch_now() override { return v_.wall().epoch; }
    bool local_zone() const override { return false; }

private:
    void charge() {
        if (++calls_ > budget_) throw OutOfTime{};
    }
    platform::VirtualClock v_;
    uint64_t budget_, calls_ = 0;
};

// The scratch folder of this process, holding copies of the example data files: what the
// program opens by name (F5, the bench's files) is found there, and what it writes (the day's
// CMS file) goes there, never into the sources or the folder the fuzzer runs in. It is the
// current directory while an input runs, so that libFuzzer's own files (corpus, artifacts)
// stay where it was started. FUZZ_SCRATCH names the folder to make it in (default: the
// system's temporary folder); it is removed at a normal exit.
//
// A finding is written while the input runs, so this header also gives libFuzzer an
// -artifact_prefix of the folder it was started in when the command line names none.
class InScratchDir {
public:
    InScratchDir() {
        static const int scratch = open_scratch();
        if (fchdir(scratch) != 0) std::abort();
    }
    ~InScratchDir() {
        if (fchdir(home()) != 0) std::abort();
    }
    InScratchDir(const InScratchDir&) = delete;
    InScratchDir& operator=(const InScratchDir&) = delete;

private:
    static int home() {
        static const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd;
    }
    static int open_scratch() {
        namespace fs = std::filesystem;
        if (home() < 0) std::abort();
        const char* base = std::getenv("FUZZ_SCRATCH");
        static const fs::path dir = fs::absolute(fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                                                 ("station-fuzz." + std::to_string(getpid())));
        fs::create_directories(dir);
        // A name longer than the station's 12 characters is there cut to eight before the ".hex"
        // too (edid2_basic.hex as edid2_ba.hex), so that the load dialogue can open it.
        for (const auto& e : fs::directory_iterator(fs::path(STATION_SOURCE_DIR) / "examples")) {
            if (e.path().extension() != ".hex") continue;
            fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
            if (e.path().filename().string().size() > 12)
                fs::copy_file(e.path(), dir / (e.path().stem().string().substr(0, 8) + ".hex"),
                              fs::copy_options::overwrite_existing);
        }
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(dir, ec);
        });
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) std::abort();
        return fd;
    }
};

// Every variable group of the station from another one: a station started once stands for the
// start-up of every input (the start-up takes no input; its delay calibration alone costs more
// than most inputs), and each input begins from a copy of it.
template <class... Groups> struct StationGroups {
    static void copy(station::Station& to, const station::Station& from) {
        ((static_cast<Groups&>(to) = static_cast<const Groups&>(from)), ...);
    }
    // A group added to the station must be added here too.
    struct Probe : Groups... {
        platform::Machine* m;
        const station::Build* build;
    };
    static_assert(sizeof(Probe) == sizeof(station::Station), "the station has a variable group not copied here");
};
using AllStationGroups =
    StationGroups<station::OptionVars, station::ControlVars, station::LotVars, station::BufferVars, station::BusVars,
                  station::LinkVars, station::DataVars, station::ViewerVars, station::SerialNoVars, station::PqsVars,
                  station::ColourVars, station::RecordVars>;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return 0;
    static std::string prefix = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.push_back(prefix.data());
    args.push_back(nullptr);
    *argv = args.data();
    ++*argc;
    return 0;
}

// --sim settings as a fuzz input gives them, made safe to run: every "@" stands for the path
// of file (so that eeprom=@, mcu=@, load=@ read the input's own bytes), and a bench log goes
// nowhere, whatever file it names (the setting is still read as given otherwise).
inline std::string safe_settings(const std::string& text, const MemFile& file) {
    std::string out;
    size_t from = 0;
    while (from <= text.size()) {
        size_t comma = text.find(',', from);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(from, comma - from);
        if (item.rfind("log=", 0) == 0) item = "log=/dev/null";
        for (size_t at = item.find('@'); at != std::string::npos; at = item.find('@', at + file.path().size()))
            item.replace(at, 1, file.path());
        if (from) out += ',';
        out += item;
        from = comma + 1;
    }
    return out;
}

// A program started with its options and stopped at its first wait for input, the start of
// its main loop (a mouse is there, as with the headless front end), once per program and
// options: StationGroups copies it into each input's station.
struct StartedProgram {
    platform::TextScreen screen;
    std::unique_ptr<station::Station> s;
};
inline const StartedProgram& started(const station::Build& build, const char* mode, const char* second) {
    static std::map<std::string, std::unique_ptr<StartedProgram>> cache;
    std::unique_ptr<StartedProgram>& t = cache[std::string(build.name) + " " + mode + " " + (second ? second : "")];
    if (t) return *t;
    struct Started {};
    struct StopAtWait final : platform::FrontEnd {
        void idle(const platform::TextScreen&) override { throw Started{}; }
        void console_write(std::string_view) override {}
    } front;
    struct PresentMouse final : platform::Mouse {
        bool reset() override { return true; }
        void show_pointer() override {}
        int buttons() override { throw Started{}; }
        void position(int& x, int& y) override { x = y = 0; }
    } mouse;
    static platform::VirtualClock clock;
    static platform::NoKeyboard keyboard;
    static platform::FixedVideoBios video{3};
    static platform::IdleParallelPort lpt;
    static platform::IdleUart com1, com2;
    static platform::Machine m;
    m.plug(clock, keyboard, mouse, video, lpt, com1, com2, &front);
    t = std::make_unique<StartedProgram>();
    t->s = std::make_unique<station::Station>(m, build);
    const char* argv[2] = {mode, second};
    try {
        build.run(*t->s, second ? 2 : 1, argv);
        std::abort();  // it ended without waiting for anything
    } catch (const Started&) {
    }
    // Stopped inside the start-up would be no start at all.
    if (!t->s->shutdown_armed || (t->s->TEN_micro_sec == 0 && t->s->_1_micro_sec == 0)) std::abort();
    t->screen = m.screen;
    m.front = nullptr;
    return *t;
}

// The program of bits 0-1 of a set-up byte: stamper, stamp440, qcstamp, stamper2.
inline const station::Build& program_from(uint8_t setup) {
    static const station::Build* const kBuilds[] = {&station::kStamperBuild, &station::kStamp440Build,
                                                    &station::kQcStampBuild, &station::kStamper2Build};
    return *kBuilds[setup & 3];
}

// A program and its options from one set-up byte: bits 0-1 the program, bits 2-3 its mode (R,
// W, V, Q), bits 4-6 the second option (none, S, A, M, P, 1, N, none), started as started()
// starts it.
inline const StartedProgram& started_from(uint8_t setup) {
    static const char* const kModes[] = {"R", "W", "V", "Q"};
    static const char* const kSecond[] = {nullptr, "S", "A", "M", "P", "1", "N", nullptr};
    return started(program_from(setup), kModes[(setup >> 2) & 3], kSecond[(setup >> 4) & 7]);
}

// A machine with the input's keys and nothing else connected (a mouse that is there but never
// pressed, as the EDID 2.0 build needs one), one for every input: the screen and the keys of
// the one before are cleared.
struct KeyMachine {
    struct StillMouse final : platform::Mouse {
        bool reset() override { return true; }
        void show_pointer() override {}
        int buttons() override { return 0; }
        void position(int& x, int& y) override { x = y = 0; }
    };
    FuzzKeyboard keyboard;
    StillMouse mouse;
    platform::FixedVideoBios video{3};
    platform::IdleParallelPort lpt;
    platform::IdleUart com1, com2;
    platform::Machine m;
    static platform::Machine& with(platform::Clock& clock, FuzzKeyboard** keys = nullptr) {
        static KeyMachine km;
        km.m.plug(clock, km.keyboard, km.mouse, km.video, km.lpt, km.com1, km.com2);
        km.m.screen = platform::TextScreen{};
        km.keyboard.clear();
        if (keys) *keys = &km.keyboard;
        return km.m;
    }
};

// The operator at a load: release 4.40 asks its read-back wait for EEPROM-only models while
// loading, and the operator says 1.
inline platform::Machine& loading_machine() {
    static platform::VirtualClock clock;
    FuzzKeyboard* keys = nullptr;
    platform::Machine& m = KeyMachine::with(clock, &keys);
    keys->type(reinterpret_cast<const uint8_t*>("1"), 1);
    return m;
}

// In write mode every colour-data monitor checked is appended to the day's CMS file (in the
// current folder, the scratch folder): it is removed after each input, for the days the
// input's run began and ended on.
inline void remove_cms_files(platform::Clock& clock) {
    platform::VirtualClock start;
    for (const std::tm& t : {start.local_time(), clock.local_time()}) {
        char name[32];
        std::snprintf(name, sizeof name, "CMS_%02d%02d.dat", t.tm_mon + 1, t.tm_mday);
        unlink(name);
    }
}

}  // namespace fuzz
