// The operator's promise as a property: random operator sequences on the bench (loads completed
// and abandoned, date entries, labels right, wrong and too long and of the buyer's other form,
// right clicks at any moment, a button held across a label's Enter, F-keys with F9 and the
// mismatch check's second label, the next monitor, the jig's reset), and at every
// OK pulse the monitor holds exactly what the last completed load, its date and the label (or
// click) that started the cycle demand, as a clean run of that load and that label writes it.
// Every OK answers a label or a click of its own; a monitor connected after it needs its own.
//
// Each program runs for a fixed time (STATION_PROPERTY_SECONDS, 3 by default) from a seed that
// is printed (STATION_PROPERTY_SEED replays it); a failing episode's seed is printed too, and
// failing seeds found so far are kept below as regression cases.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/jig.h"
#include "platform/keyboard.h"
#include "support/bench_station.h"
#include "support/held_mouse.h"

using testing_support::BenchStation;
using testing_support::HeldButton;
using testing_support::operator+;

namespace {

using Lines = std::vector<std::string>;
using Pulse = bench::BenchJig::Pulse;

struct Program {
    const char* name;
    const station::Build* build;
    std::vector<std::string> files;   // data files of the lots; the first ones take no label
    std::vector<std::string> labels;  // right, wrong and too long ones
    int readings;                     // how often a label is read
    std::vector<std::string> forms;   // labels of a buyer's other forms (ORBANEX's 13 characters)
};

const Program kPrograms[] = {
    {"Stamper", &station::kStamperBuild, {"basic.hex", "eeprom.hex", "orbanex.hex"},
     {"ABCDHEFX312345", "ABCDHEFX312346", "ABCDHEFX3123", "ABCDHEFX312345678901234567890123", "CN0F3A000Z34"}, 1,
     {"WXYZEFGH12345", "WXYZEFGH12346"}},
    {"Stamp440", &station::kStamp440Build, {"basic.hex", "eeprom.hex", "orbanex.hex"},
     {"ABCDHEFX312345", "ABCDHEFX312346", "ABCDHEFX3123", "ABCDHEFX312345678901234567890123", "CN0F3A000Z34"}, 1,
     {"WXYZEFGH12345", "WXYZEFGH12346"}},
    {"QcStamp", &station::kQcStampBuild, {"basic.hex", "eeprom.hex", "orbanex.hex"},
     {"ABCDHEFX312345", "ABCDHEFX312346", "ABCDHEFX3123", "ABCDHEFX312345678901234567890123", "CN0F3A000Z34"}, 2,
     {"WXYZEFGH12345", "WXYZEFGH12346"}},
    {"Stamper2", &station::kStamper2Build, {"edid2_basic.hex", "edid2_both.hex"}, {"ANYLABEL", "X1"}, 1, {}},
};

const char* const kDates[] = {"20040301", "20040308", "20030505"};

bool edid2(const Program& p) { return p.build->program == station::Program::Stamper2; }
bool asks_read_back_wait(const Program& p) {
    return p.build->program == station::Program::Stamp440 || p.build->program == station::Program::QcStamp;
}
// The production builds' example files are all kept in the EEPROM alone: the port is asked.
bool asks_port(const Program& p) { return !edid2(p); }

// What a cycle was started by: a label, or the right button ("" for the label).
using Demand = std::string;
using Demands = std::vector<Demand>;
constexpr char kRightButton[] = "<right button>";

// Time for a cycle to end: the script goes on while the program waits inside a cycle (the
// read-back wait), so the next step waits until the station is back at its prompt.
constexpr char kCycleWait[] = "wait 6000";

// F5 up to the date.
Lines start_load(const Program& p, const std::string& file) {
    Lines l = {"key F5", "wait 10", "type " + file, "enter", "type y"};
    if (asks_read_back_wait(p)) l.push_back("type 1");
    l.push_back("wait 10");
    return l;
}

Lines complete_load(const Program& p, const std::string& file, const std::string& date) {
    Lines l = start_load(p, file) + Lines{"type " + date, "type y"};
    if (asks_port(p)) l.push_back("type 1");
    l.push_back("wait 100");
    return l;
}

// A label as the scanner types it; with control a key that carries no character (an arrow, a
// function key the prompt does not take) comes in the middle of each reading.
Lines label_lines(const Program& p, const std::string& label, bool held, const std::string& control = "") {
    Lines l;
    for (int i = 0; i < p.readings; ++i) {
        if (control.empty()) {
            l.push_back("type " + label);
        } else {
            const size_t half = label.size() / 2;
            l.push_back("type " + label.substr(0, half));
            l.push_back("key " + control);
            l.push_back("type " + label.substr(half));
        }
        if (held && i == p.readings - 1) l.push_back("hold right 150");
        l.push_back("enter");
        l.push_back("wait 50");
    }
    l.push_back(kCycleWait);
    return l;
}

Lines right_click() { return {"click 300 100 right", kCycleWait}; }

// A small deterministic generator (the same numbers on every platform).
struct Rng {
    std::mt19937_64 g;
    explicit Rng(uint64_t seed) : g(seed) {}
    size_t below(size_t n) { return static_cast<size_t>(g() % n); }
    bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }
};

// The operator at the station: looks at the screen after each step and answers what it asks
// (a question about the label's sequence, a refusal's reset, the QC prompt, a failed step's Esc).
struct Operator {
    BenchStation& b;
    Rng& rng;
    bool* declined = nullptr;  // set when a label's question is answered N
    // The label the cycle was started with, for the mismatch check's second label (F9); the
    // operator scans it again, now and then a wrong one.
    const std::string* label = nullptr;

    void look() {
        const std::string screen = b.screen();
        auto push = [&](const char* name) { b.script->keyboard().push(platform::key_word_by_name(name)); };
        auto push_char = [&](char c) { b.script->keyboard().push(platform::key_word_for_char(c)); };
        auto push_text = [&](const std::string& text) {
            for (char c : text) push_char(c);
            push("Enter");
        };
        if (screen.find("MISMATCH CHECK : Read LABEL") != std::string::npos ||
            screen.find("Mismatch checking....!  Retry") != std::string::npos ||
            screen.find("Retry : Read label") != std::string::npos) {
            const std::string right = label ? *label : "";
            push_text(rng.chance(80) ? right : right + "9");
        } else if (screen.find("Press 'Y' key to continue") != std::string::npos) {
            const bool yes = rng.chance(80);
            if (!yes && declined) *declined = true;
            push_char(yes ? 'y' : 'n');
        } else if (screen.find("(press 'Y' key)") != std::string::npos) {
            push_char('y');
        } else if (screen.find("RIGHT BUTTON : Continue to verify EEPROM") != std::string::npos) {
            b.script->mouse().click(300, 100, 1, b.clock.now_ns());  // the left button: back
        } else if (screen.find("ESC key to continue.") != std::string::npos) {
            push("Esc");
        } else if (screen.find("any key to continue") != std::string::npos ||
                   screen.find("Any key hit") != std::string::npos) {
            push("Enter");
        } else {
            std::string error;
            b.bench->script_verb("jig", "reset", error, false);
        }
    }
};

// Script lines that only call back into the test.
constexpr char kMark[] = "property";

// One step of an episode: its script lines and what it does to the operator's expectation.
struct Step {
    enum Kind { Load, AbandonedLoad, Week, AbandonedWeek, F3, Label, HeldLabel, Click, NewMonitor, Key, Wait } kind;
    std::string file, date, text;
    Lines lines;
    std::string control;  // a label's key without a character
};

std::string describe(const Step& s) {
    std::ostringstream o;
    static const char* const names[] = {"load",  "abandoned load", "week",        "abandoned week", "F3", "label",
                                        "label with the right button held", "right click", "next monitor", "key", "wait"};
    o << names[s.kind];
    if (!s.file.empty()) o << " " << s.file;
    if (!s.date.empty()) o << " " << s.date;
    if (!s.text.empty()) o << " " << s.text;
    if (!s.control.empty()) o << " with " << s.control << " in the middle";
    return o.str();
}

// r draws the steps; keys draws the control keys inside labels, and forms a label of the
// buyer's other form in place of one of the list and F9 in place of another key, from
// sequences of their own, so that the steps of a seed stay what they were before.
Step random_step(const Program& p, Rng& r, Rng& keys, Rng& forms) {
    Step s{};
    const size_t pick = r.below(100);
    if (pick < 14) {
        s.kind = Step::Load;
        s.file = p.files[r.below(p.files.size())];
        s.date = kDates[r.below(3)];
        s.lines = complete_load(p, s.file, s.date);
    } else if (pick < 24) {
        s.kind = Step::AbandonedLoad;
        s.file = p.files[r.below(p.files.size())];
        const Lines pre = start_load(p, s.file);
        switch (r.below(4)) {
        case 0: s.lines = pre + Lines{"key Esc"}; s.text = "Esc at the date"; break;
        case 1: s.lines = pre + Lines{"type 2003", "key Esc"}; s.text = "Esc after the year"; break;
        case 2: s.lines = pre + Lines{"type 20030505", "type n", "wait 10", "key Esc"}; s.text = "N, Esc"; break;
        default:
            s.lines = {"key F5", "wait 10", "type nothere.hex", "enter", "type y", "wait 2000"};
            s.text = "missing file";
            break;
        }
        s.lines.push_back("wait 100");
    } else if (pick < 30) {
        s.kind = Step::Week;
        s.date = kDates[r.below(3)];
        s.lines = {"key F6", "wait 10", "type " + s.date, "type y", "wait 100"};
    } else if (pick < 34) {
        s.kind = Step::AbandonedWeek;
        s.lines = r.chance(50) ? Lines{"key F6", "wait 10", "type 2003", "key Esc", "wait 100"}
                               : Lines{"key F6", "wait 10", "type 20030505", "type n", "wait 10", "key Esc", "wait 100"};
    } else if (pick < 46) {
        s.kind = Step::F3;
        s.lines = {"key F3", "wait 50"};
    } else if (pick < 66) {
        s.kind = r.chance(25) ? Step::HeldLabel : Step::Label;
        s.text = p.labels[r.below(p.labels.size())];
        if (!p.forms.empty() && forms.chance(30)) s.text = p.forms[forms.below(p.forms.size())];
        static const char* const controls[] = {"Up", "Down", "Home", "PgDn", "F8", "F1", "Ins"};
        if (keys.chance(25)) s.control = controls[keys.below(7)];
        s.lines = label_lines(p, s.text, s.kind == Step::HeldLabel, s.control);
    } else if (pick < 78) {
        s.kind = Step::Click;
        s.lines = right_click();
    } else if (pick < 84) {
        s.kind = Step::NewMonitor;
        s.lines = {std::string(kMark) + " swap"};
    } else if (pick < 92) {
        s.kind = Step::Key;
        static const char* const keys[] = {"F8", "PgUp", "PgDn", "Esc", "F7", "F1"};
        s.text = keys[r.below(6)];
        // F9 (twice switches the mismatch check, whose second label the operator answers).
        if (forms.chance(50)) s.text = "F9";
        s.lines = {"key " + s.text, "wait 100"};
    } else {
        s.kind = Step::Wait;
        s.lines = {"wait 3000"};
    }
    return s;
}


// What a clean run writes for a lot and a demand: the EEPROM after its one OK, or nothing when
// the clean run gives no OK (the label is refused there too). Kept per program, file, date and
// demand.
std::optional<std::array<uint8_t, 256>> clean_result(const Program& p, const std::string& file, const std::string& date,
                                                    const Demand& demand) {
    static std::map<std::string, std::optional<std::array<uint8_t, 256>>> memo;
    const std::string key = std::string(p.name) + "|" + file + "|" + date + "|" + demand;
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    // The right button starts a cycle from the idle station screen, or in the EDID 2.0 build
    // from its label prompt; a label needs the prompt.
    Lines lines = complete_load(p, file, date);
    if (demand != kRightButton || edid2(p)) lines = lines + Lines{"key F3", "wait 50"};
    lines = lines + (demand == kRightButton ? right_click() : label_lines(p, demand, false)) +
            Lines{std::string(kMark) + " look", "wait 8000"};
    BenchStation c(lines, "", *p.build);
    Rng rng(1);
    Operator op{c, rng};
    c.script->add_verbs([&](const std::string& verb, const std::string&, std::string&, bool check) {
        if (verb != kMark) return false;
        if (!check) op.look();
        return true;
    });
    try {
        c.s->build.run(*c.s, 1, std::vector<const char*>{"W"}.data());
    } catch (const platform::ScriptFinished&) {
    } catch (const platform::ScriptFailed&) {
    } catch (const platform::ProgramExit&) {
    }
    std::optional<std::array<uint8_t, 256>> result;
    if (c.bench->jig().count(Pulse::OK) == 1) result = c.eeprom();
    return memo[key] = result;
}

struct Lot {
    std::string file, date;
};

class Runaway {};

// One episode: the steps from the seed, run as one script; the failures found, empty when the
// promise held.
std::vector<std::string> run_episode(const Program& p, uint64_t seed, int steps, unsigned* oks_checked = nullptr) {
    Rng rng(seed);
    std::vector<Step> plan;
    // Most episodes start with a lot loaded, so that cycles come early.
    if (rng.chance(80)) {
        Step s{Step::Load, p.files[rng.below(p.files.size())], kDates[rng.below(3)], "", {}, ""};
        s.lines = complete_load(p, s.file, s.date);
        plan.push_back(s);
    }
    Rng keys(seed ^ 0x5DEECE66Dull);
    Rng forms(seed ^ 0x9E3779B97F4A7C15ull);
    while (static_cast<int>(plan.size()) < steps) plan.push_back(random_step(p, rng, keys, forms));

    Lines lines;
    for (size_t i = 0; i < plan.size(); ++i) {
        lines.push_back(std::string(kMark) + " begin " + std::to_string(i));
        lines = lines + plan[i].lines;
        lines.push_back(std::string(kMark) + " end " + std::to_string(i));
        // The operator answers what the screen asks, gives the cycle that may follow its time,
        // and looks once more.
        lines.push_back(std::string(kMark) + " look");
        lines.push_back(kCycleWait);
        lines.push_back(std::string(kMark) + " look");
        lines.push_back("wait 200");
    }
    lines.push_back("wait 8000");

    BenchStation b(lines, "", *p.build);
    HeldButton held(b);
    Operator op{b, rng};

    std::optional<Lot> lot;          // the last completed load, with its date
    std::optional<Demands> demand;   // the labels or clicks the next cycle may answer
    bool declined = false;
    op.declined = &declined;
    std::string label;  // the last label typed, for the second one
    op.label = &label;
    std::vector<std::string> failures;
    std::vector<std::string> history;

    b.script->add_verbs([&](const std::string& verb, const std::string& args, std::string&, bool check) {
        if (verb != kMark) return false;
        if (check) return true;
        std::istringstream is(args);
        std::string what;
        size_t i = 0;
        is >> what >> i;
        if (what == "swap") {
            // The operator connects the next monitor only at the station's prompt or idle
            // screen, never in the middle of a cycle or its questions.
            if (b.s->key == 0 || b.s->key == 33) {
                b.bench->new_monitor();
                demand.reset();
            }
            return true;
        }
        if (what == "look") {
            op.look();
            if (declined) demand.reset();  // N to its question refuses the label
            declined = false;
            return true;
        }
        const Step& s = plan[i];
        if (what == "begin") {
            history.push_back(describe(s));
            // At the label prompt every key is read as part of a label (the production builds
            // take F5 and F6 there): for anything else the operator leaves it first, with "31".
            const bool menu_step = s.kind == Step::Load || s.kind == Step::AbandonedLoad || s.kind == Step::Week ||
                                   s.kind == Step::AbandonedWeek || s.kind == Step::Key || s.kind == Step::F3;
            const bool taken_at_prompt = !edid2(p) && s.kind != Step::Key && s.kind != Step::F3;
            if (b.s->key == 33 && menu_step && !taken_at_prompt) {
                for (char c : {'3', '1'}) b.script->keyboard().push(platform::key_word_for_char(c));
                b.script->keyboard().push(platform::key_word_by_name("Enter"));
            }
            // A label typed at the idle screen is not read, and a button held there is a
            // click: a held label's cycle may be either.
            if (s.kind == Step::Label || s.kind == Step::HeldLabel) label = s.text;
            if (s.kind == Step::Label) demand = Demands{s.text};
            if (s.kind == Step::HeldLabel) demand = Demands{s.text, kRightButton};
            if (s.kind == Step::Click) demand = Demands{kRightButton};
        } else if (what == "end") {

            if (s.kind == Step::Load) lot = Lot{s.file, s.date};
            if (s.kind == Step::Week && lot) lot->date = s.date;
        }
        return true;
    });

    bench::BenchJig& jig = b.bench->jig();
    jig.on_pulse = [&, bench_hook = jig.on_pulse](const Pulse& pulse) {
        if (bench_hook) bench_hook(pulse);
        if (pulse.line == Pulse::NG) {
            demand.reset();
            return;
        }
        auto fail = [&](const std::string& why) {
            std::string h;
            for (const std::string& step : history) h += "\n  " + step;
            failures.push_back(why + " (steps so far:" + h + ")");
        };
        if (oks_checked) ++*oks_checked;
        if (!lot) fail("OK without a completed load");
        else if (!demand) fail("OK without a label or click of its own");
        else {
            // The monitor must hold what a clean run writes for one of the demands.
            std::string why;
            bool held = false;
            for (const Demand& d : *demand) {
                const auto expected = clean_result(p, lot->file, lot->date, d);
                if (!expected) {
                    why = "OK for " + d + ", which a clean run of " + lot->file + " " + lot->date + " refuses";
                    continue;
                }
                int k = 0;
                while (k < 256 && b.eeprom()[k] == (*expected)[k]) ++k;
                if (k == 256) {
                    held = true;
                    break;
                }
                why = "OK for a monitor whose byte " + std::to_string(k) + " is not what " + lot->file + " " + lot->date +
                      " and " + d + " demand";
            }
            if (!held) fail(why);
        }
        demand.reset();
        if (failures.size() >= 3) throw Runaway{};
    };

    try {
        b.s->build.run(*b.s, 1, std::vector<const char*>{"W"}.data());
    } catch (const platform::ScriptFinished&) {
    } catch (const platform::ScriptFailed&) {
        // The script stalled (the program waited for something no step gives): the episode ends.
    } catch (const platform::ProgramExit&) {
        // The right button during a wait ends the production station.
    } catch (const Runaway&) {
    }
    return failures;
}

uint64_t seed_from_environment() {
    if (const char* e = std::getenv("STATION_PROPERTY_SEED")) return std::strtoull(e, nullptr, 10);
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007u;
}

double seconds_from_environment() {
    if (const char* e = std::getenv("STATION_PROPERTY_SECONDS")) return std::atof(e);
    return 3.0;
}

constexpr int kStepsPerEpisode = 24;

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class OperatorProperty : public ::testing::TestWithParam<Program> {};

TEST_P(OperatorProperty, EveryOkIsForWhatTheOperatorDemanded) {
    const Program& p = GetParam();
    const uint64_t seed = seed_from_environment();
    const double budget = seconds_from_environment();
    std::printf("%s: seed %llu, %.1f s (STATION_PROPERTY_SEED, STATION_PROPERTY_SECONDS)\n", p.name,
                static_cast<unsigned long long>(seed), budget);
    const auto start = std::chrono::steady_clock::now();
    int episodes = 0;
    unsigned oks = 0;
    do {
        const uint64_t episode_seed = seed + static_cast<uint64_t>(episodes);
        const std::vector<std::string> failures = run_episode(p, episode_seed, kStepsPerEpisode, &oks);
        ++episodes;
        if (!failures.empty()) {
            ADD_FAILURE() << p.name << ", episode seed " << episode_seed
                          << " (keep it in kRegressionSeeds): " << failures.front();
            break;
        }
    } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budget);
    std::printf("%s: %d episodes, %u OK pulses checked\n", p.name, episodes, oks);
    // The sequences reach good results: the property was put to the test.
    EXPECT_GT(oks, 0u);
}

INSTANTIATE_TEST_SUITE_P(Programs, OperatorProperty, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// Episodes that once failed, by program and seed: each must hold now.
struct Regression {
    const char* program;
    uint64_t seed;
    const char* found;
};

const Regression kRegressionSeeds[] = {
    // An abandoned load left the new file's model flags: OK with no completed load.
    {"Stamper", 1000, "abandoned loads, then the right button"},
    {"Stamp440", 1000, "abandoned loads, then the right button"},
    {"QcStamp", 1000, "abandoned loads, then the right button"},
    // A missing file emptied the name: the next date entry was refused, the old week written.
    {"Stamper2", 1012, "a missing file, then a date"},
    // The right button held across a label's Enter: the station cycled by itself.
    {"QcStamp", 1001, "a label with the right button held"},
    {"QcStamp", 5001, "a label with the right button held"},
    // A right-button cycle after a label wrote that label's serial number into the next monitor.
    {"Stamp440", 1040, "the right button after a label, model without serial numbers"},
    {"QcStamp", 1040, "the right button after a label, model without serial numbers"},
    // A 13-character label after a 14-character one (the same buyer's other form) left that
    // label's bytes 12-15 in the next monitor: every cycle starts from the lot now.
    {"Stamper", 1099, "the buyer's other label form after a label"},
    {"Stamp440", 1099, "the buyer's other label form after a label"},
    {"QcStamp", 1099, "the buyer's other label form after a label"},
};

TEST(OperatorPropertyRegressions, FormerFailuresHold) {
    for (const Regression& r : kRegressionSeeds) {
        for (const Program& p : kPrograms) {
            if (std::string(p.name) != r.program) continue;
            // (Some of them hold by giving no OK at all: nothing was loaded.)
            const std::vector<std::string> failures = run_episode(p, r.seed, kStepsPerEpisode);
            EXPECT_TRUE(failures.empty()) << r.program << " seed " << r.seed << " (" << r.found << "): "
                                          << (failures.empty() ? "" : failures.front());
        }
    }
}

}  // namespace
