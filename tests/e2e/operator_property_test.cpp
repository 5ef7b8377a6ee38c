// The operator's promise as a property: random operator sequences on the bench (loads completed
// and abandoned, date entries, labels right, wrong and too long and of the buyer's other form,
// right clicks at any moment, a button held across a label's Enter, F-keys with F9 and the
// mismatch check's second label, the next monitor, the jig's reset), and at every
// OK pulse the monitor holds exactly what the last completed load, its date and the label (or
// click) that started the cycle demand, as a clean run of that load and that label writes it.
// Every OK answers a label or a click of its own; a monitor connected after it needs its own.
//
// The verifying modes (R, R P, Q, V, in each build that has them) have a property of their own,
// further down: correct and near-miss monitors, and an OK only for the reference of the label
// typed.
//
// Each program (and verifying mode) runs for a fixed time (STATION_PROPERTY_SECONDS, 3 by
// default) from a seed that is printed (STATION_PROPERTY_SEED replays it); a failing episode's
// seed is printed too, and failing seeds found so far are kept below as regression cases.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
#include "viewer/decoding.h"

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
    // A failed read's "Any Hit key" answered with a key (else, as the write-mode episodes have
    // always done, with the jig's reset).
    bool any_hit_key = false;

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
                   screen.find("Any key hit") != std::string::npos ||
                   (any_hit_key && screen.find("Any Hit key") != std::string::npos)) {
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
    // A label or click given while the station is still inside a cycle (its write, read-back
    // and their questions, which take keys and see no click) does not end that cycle: its OK
    // may still come, for the running cycle's demand. The new demand waits for that cycle's end.
    std::optional<Demands> queued;
    auto in_cycle = [&] { return b.s->key == 26 || b.s->key == 27 || b.s->key == 30; };
    auto cycle_ended = [&] {
        demand = queued;
        queued.reset();
    };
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
                queued.reset();
            }
            return true;
        }
        // A cycle that ended without a pulse (a failed step reset) gives way to the waiting demand.
        if (queued && !in_cycle()) cycle_ended();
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
            std::optional<Demands> given;
            if (s.kind == Step::Label) given = Demands{s.text};
            if (s.kind == Step::HeldLabel) given = Demands{s.text, kRightButton};
            if (s.kind == Step::Click) given = Demands{kRightButton};
            if (given) (in_cycle() ? queued : demand) = given;
        } else if (what == "end") {
            // A load or a date the station took, as its screen shows them: the keys of a step
            // may go to a dialogue the station was still in (the mismatch check's second label).
            auto dated = [&](const std::string& date) {
                return b.s->di_month == std::stoi(date.substr(4, 2)) && b.s->di_day == std::stoi(date.substr(6, 2));
            };
            if (s.kind == Step::Load && s.file == b.s->szDataFileName && dated(s.date)) lot = Lot{s.file, s.date};
            if (s.kind == Step::Week && lot && dated(s.date)) lot->date = s.date;
        }
        return true;
    });

    bench::BenchJig& jig = b.bench->jig();
    jig.on_pulse = [&, bench_hook = jig.on_pulse](const Pulse& pulse) {
        if (bench_hook) bench_hook(pulse);
        if (pulse.line == Pulse::NG) {
            cycle_ended();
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
        cycle_ended();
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

// Episodes from the seed given (or a fresh one) until the time budget is spent or one fails;
// the number of episodes run.
int run_episodes(const char* name, const std::function<std::vector<std::string>(uint64_t)>& episode) {
    const uint64_t seed = seed_from_environment();
    const double budget = seconds_from_environment();
    std::printf("%s: seed %llu, %.1f s (STATION_PROPERTY_SEED, STATION_PROPERTY_SECONDS)\n", name,
                static_cast<unsigned long long>(seed), budget);
    const auto start = std::chrono::steady_clock::now();
    int episodes = 0;
    do {
        const uint64_t episode_seed = seed + static_cast<uint64_t>(episodes);
        const std::vector<std::string> failures = episode(episode_seed);
        ++episodes;
        if (!failures.empty()) {
            ADD_FAILURE() << name << ", episode seed " << episode_seed
                          << " (keep it in kRegressionSeeds): " << failures.front();
            break;
        }
    } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budget);
    return episodes;
}

TEST_P(OperatorProperty, EveryOkIsForWhatTheOperatorDemanded) {
    const Program& p = GetParam();
    unsigned oks = 0;
    const int episodes =
        run_episodes(p.name, [&](uint64_t seed) { return run_episode(p, seed, kStepsPerEpisode, &oks); });
    std::printf("%s: %d episodes, %u OK pulses checked\n", p.name, episodes, oks);
    // The sequences reach good results: the property was put to the test.
    EXPECT_GT(oks, 0u);
}

INSTANTIATE_TEST_SUITE_P(Programs, OperatorProperty, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

struct VerifyMode;
std::vector<std::string> run_verify_episode(const VerifyMode& v, uint64_t seed, int cycles, unsigned* oks,
                                            unsigned* refused);
bool run_verify_regression(const std::string& mode, uint64_t seed, std::vector<std::string>& failures);

// Episodes that once failed, by program (or verifying mode) and seed: each must hold now.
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
    // The keys of a load went to the mismatch check's second label, which was still asked: the
    // station rightly kept its lot, the episode's model had taken the new one.
    {"Stamp440", 416670169, "F9's second label, then a load"},
    // A wrong second label kept the label's cycle in the mismatch check past the next step, a
    // right click the station (blocked on keys) never saw: the label's late OK was taken as the
    // click's.
    {"Stamp440", 462071386, "the mismatch check's retries, then the right button"},
};

TEST(OperatorPropertyRegressions, FormerFailuresHold) {
    for (const Regression& r : kRegressionSeeds) {
        std::vector<std::string> failures;
        if (run_verify_regression(r.program, r.seed, failures)) {
            EXPECT_TRUE(failures.empty()) << r.program << " seed " << r.seed << " (" << r.found << "): "
                                          << (failures.empty() ? "" : failures.front());
            continue;
        }
        for (const Program& p : kPrograms) {
            if (std::string(p.name) != r.program) continue;
            // (Some of them hold by giving no OK at all: nothing was loaded.)
            const std::vector<std::string> failures = run_episode(p, r.seed, kStepsPerEpisode);
            EXPECT_TRUE(failures.empty()) << r.program << " seed " << r.seed << " (" << r.found << "): "
                                          << (failures.empty() ? "" : failures.front());
        }
    }
}


// --- the verifying modes ---
//
// The same promise where the station only reads: before each cycle the bench's monitor holds
// either the right image for the lot and the label typed (what a clean write-mode run of them
// writes), or a near miss: one byte off in a region of the EDID (checksum made good again), a
// serial text one character off, a wrong checksum, another model's image, a blank EEPROM, an
// EEPROM that stops answering once the read has begun. Every OK must be for a monitor equal to
// the lot's reference for the label typed; every near miss must get no OK. Modes Q and V take
// the monitor's own serial number (bytes 12-15 and the serial text) into what they expect:
// there a monitor differing only in those is no near miss.

enum class Near {
    Exact, HeaderByte, IdByte, SerialByte, DateByte, BasicByte, TimingByte, DescriptorByte, SerialText, Checksum,
    OtherModel, Blank, ReadFails
};
constexpr int kNearKinds = 13;
const char* const kNearNames[kNearKinds] = {
    "the right image", "a header byte off", "an ID byte off", "a serial-number byte off", "a date byte off",
    "a basic-parameter byte off", "a timing byte off", "a descriptor byte off", "the serial text one character off",
    "a wrong checksum", "another model's image", "a blank EEPROM", "a read that fails midway"};

struct VerifyMode {
    const char* name;
    const Program* program;  // its lots, labels and clean write-mode runs
    const char* options;
    // The jig's start at the standby, a label at the label prompt, the right button at the idle
    // screen, or the right button at the EDID 2.0 build's label prompt.
    enum Start { JigStart, Prompt, RightButton, PromptButton } start;
    bool label;       // each cycle has a rating label
    bool own_serial;  // the monitor's own serial number is taken into the expected EDID
};

const VerifyMode kVerifyModes[] = {
    {"StamperR", &kPrograms[0], "R", VerifyMode::JigStart, true, false},
    {"StamperRP", &kPrograms[0], "R P", VerifyMode::JigStart, true, false},
    {"StamperV", &kPrograms[0], "V", VerifyMode::JigStart, false, true},
    {"QcStampR", &kPrograms[2], "R", VerifyMode::Prompt, true, false},
    {"QcStampQ", &kPrograms[2], "Q", VerifyMode::RightButton, false, true},
    {"QcStampV", &kPrograms[2], "V", VerifyMode::RightButton, false, true},
    {"Stamper2R", &kPrograms[3], "R", VerifyMode::Prompt, true, false},
    {"Stamper2Q", &kPrograms[3], "Q", VerifyMode::PromptButton, false, true},
    {"Stamper2V", &kPrograms[3], "V", VerifyMode::PromptButton, false, true},
};

void PrintTo(const VerifyMode& v, std::ostream* os) { *os << v.name; }
bool video_card(const VerifyMode& v) { return std::string(v.options) == "V"; }

using Image = std::array<uint8_t, 256>;

// The image a cycle without a label verifies against: the lot as the right button writes it,
// or (a model whose labels are read) as its first label writes it, whose serial number the
// modes without labels take from the monitor anyway.
std::optional<Image> unlabelled_reference(const Program& p, const std::string& file, const std::string& date) {
    if (auto r = clean_result(p, file, date, kRightButton)) return r;
    return clean_result(p, file, date, p.labels[0]);
}

int bytes_of(const Program& p) { return edid2(p) ? 256 : 128; }
int checksum_at(const Program& p) { return edid2(p) ? 255 : 127; }

void fix_checksum(const Program& p, Image& e) {
    const int at = checksum_at(p);
    int sum = 0;
    for (int i = 0; i < at; ++i) sum += e[i];
    e[at] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

// Where the serial text of the image's serial-number descriptor starts (-1 none).
int serial_text_at(const Image& e) {
    for (int d = 54; d <= 108; d += 18) {
        int16_t w[18];
        for (int k = 0; k < 18; ++k) w[k] = e[d + k];
        if (station::is_serial_number_descriptor(w)) return d + 5;
    }
    return -1;
}

// A near miss of the reference: the image, and "" or the bench verb armed for the cycle.
Image near_miss(const Program& p, const Image& ref, Near kind, Rng& r, const Image& other) {
    Image e = ref;
    auto off = [&](int first, int last) {
        const int i = first + static_cast<int>(r.below(static_cast<size_t>(last - first + 1)));
        e[i] = static_cast<uint8_t>(e[i] ^ (1u << r.below(8)));
        fix_checksum(p, e);
    };
    const bool two = edid2(p);
    switch (kind) {
    case Near::Exact: case Near::ReadFails: break;
    case Near::HeaderByte: off(0, 7); break;
    case Near::IdByte: off(8, 11); break;
    case Near::SerialByte: two ? off(40, 55) : off(12, 15); break;
    case Near::DateByte: two ? off(5, 7) : off(16, 17); break;
    case Near::BasicByte: two ? off(8, 39) : off(18, 34); break;
    case Near::TimingByte: two ? off(56, 127) : off(35, 53); break;
    case Near::DescriptorByte: {
        if (two) {
            off(128, 254);
            break;
        }
        const int text = serial_text_at(ref);
        int d = 54 + 18 * static_cast<int>(r.below(4));
        if (text >= 0 && d == text - 5) d = d == 54 ? 72 : 54;
        off(d, d + 17);
        break;
    }
    case Near::SerialText: {
        const int text = two ? 40 : serial_text_at(ref);
        if (text < 0) {
            off(54, 125);
            break;
        }
        const int i = text + static_cast<int>(r.below(8));
        e[i] = static_cast<uint8_t>(e[i] == 'Z' ? 'Y' : e[i] == '9' ? '8' : e[i] + 1);
        fix_checksum(p, e);
        break;
    }
    case Near::Checksum: e[checksum_at(p)] = static_cast<uint8_t>(e[checksum_at(p)] + 1); break;
    case Near::OtherModel: e = other; break;
    case Near::Blank: e.fill(0xFF); break;
    }
    return e;
}

// The bytes a mode that takes the monitor's own serial number does not compare: the ID serial
// number and the serial text (the EDID 2.0 block's serial-number string).
bool own_serial_byte(const Program& p, const Image& e, int i) {
    if (edid2(p)) return i >= 40 && i <= 55;
    const int text = serial_text_at(e);
    return (i >= 12 && i <= 15) || (text >= 0 && i >= text && i < text + 13);
}

// Whether a monitor holding e may get the OK for the reference ref in this mode.
std::string differs(const VerifyMode& v, const Image& e, const Image& ref) {
    const Program& p = *v.program;
    for (int i = 0; i < bytes_of(p); ++i) {
        if (v.own_serial && own_serial_byte(p, e, i)) continue;
        if (v.own_serial && i == checksum_at(p)) {
            int sum = 0;
            for (int k = 0; k <= i; ++k) sum += e[k];
            if (sum % 256 != 0) return "its checksum is wrong";
            continue;
        }
        if (e[i] != ref[i]) return "its byte " + std::to_string(i) + " is not the reference's";
    }
    return "";
}

struct VerifyCycle {
    std::string label;  // "" without one
    Near kind;
};

std::vector<std::string> run_verify_episode(const VerifyMode& v, uint64_t seed, int cycles, unsigned* oks,
                                            unsigned* refused) {
    const Program& p = *v.program;
    Rng rng(seed);
    const std::string file = p.files[rng.below(p.files.size())];
    const std::string date = kDates[rng.below(3)];
    const std::string other_file = p.files[(std::find(p.files.begin(), p.files.end(), file) - p.files.begin() + 1) %
                                           p.files.size()];
    std::vector<std::string> labels = p.labels;
    labels.insert(labels.end(), p.forms.begin(), p.forms.end());
    std::vector<VerifyCycle> plan;
    for (int i = 0; i < cycles; ++i) {
        VerifyCycle c;
        if (v.label) c.label = labels[rng.below(labels.size())];
        // Half of the cycles have the right image.
        c.kind = rng.chance(50) ? Near::Exact : static_cast<Near>(1 + rng.below(kNearKinds - 1));
        plan.push_back(c);
    }

    Lines lines = complete_load(p, file, date);
    // The standby (read-only and video-card modes of the production station) or the label
    // prompt.
    if (v.start != VerifyMode::RightButton) lines = lines + Lines{"key F3", "wait 200"};
    for (size_t i = 0; i < plan.size(); ++i) {
        lines.push_back(std::string(kMark) + " cycle " + std::to_string(i));
        switch (v.start) {
        case VerifyMode::JigStart:
            lines = lines + Lines{"jig start", "wait 300", std::string(kMark) + " pqs", "wait 200"};
            if (v.label) lines = lines + Lines{"type " + plan[i].label, "enter"};
            lines.push_back(kCycleWait);
            break;
        case VerifyMode::Prompt: lines = lines + label_lines(p, plan[i].label, false); break;
        case VerifyMode::RightButton:
        case VerifyMode::PromptButton: lines = lines + right_click(); break;
        }
        lines = lines + Lines{std::string(kMark) + " look", kCycleWait, std::string(kMark) + " look", "wait 200"};
    }
    lines = lines + Lines{std::string(kMark) + " cycle " + std::to_string(plan.size()), "wait 100"};

    BenchStation b(lines, "", *p.build);
    Operator op{b, rng};
    op.any_hit_key = true;
    bool declined = false;
    op.declined = &declined;
    std::string label;
    op.label = &label;
    std::vector<std::string> failures;

    const std::optional<Image> unlabelled = unlabelled_reference(p, file, date);
    const std::optional<Image> other = unlabelled_reference(p, other_file, date);
    size_t current = 0;
    bool started = false, ok_in_cycle = false;
    std::optional<std::string> demand;  // the label (or "" for none) the cycle verifies against
    Image connected{};                  // what the monitor holds
    b.script->add_verbs([&](const std::string& verb, const std::string& args, std::string&, bool check) {
        if (verb != kMark) return false;
        if (check) return true;
        std::istringstream is(args);
        std::string what;
        size_t i = 0;
        is >> what >> i;
        if (what == "look") {
            op.look();
            if (declined) demand.reset();
            declined = false;
        } else if (what == "pqs") {
            if (b.screen().find("Wait to PQS label...") != std::string::npos)
                for (char c : std::string("AB12C5CDEF6789\r"))
                    b.script->keyboard().push(c == '\r' ? platform::key_word_by_name("Enter")
                                                        : platform::key_word_for_char(c));
        } else if (what == "cycle") {
            if (started && refused && plan[current].kind != Near::Exact && !ok_in_cycle) ++*refused;
            if (i >= plan.size()) return true;
            current = i;
            started = true;
            ok_in_cycle = false;
            const VerifyCycle& c = plan[i];
            label = c.label;
            demand = c.label;
            // The monitor: the image for the label (for a refused label, the unlabelled one:
            // no OK may come), or its near miss.
            std::optional<Image> ref = v.label ? clean_result(p, file, date, c.label) : unlabelled;
            if (!ref) ref = unlabelled;
            if (!ref) return true;
            std::string error;
            b.bench->script_verb("monitor", "fault none", error, false);
            connected = near_miss(p, *ref, c.kind, rng, other ? *other : *ref);
            b.eeprom() = connected;
            // Through the board the EEPROM stops answering from the next bus step of the first
            // read on; the video card's read is one access of the bench, so there it is gone
            // from the start.
            if (c.kind == Near::ReadFails) {
                if (video_card(v)) b.bench->script_verb("monitor", "fault absent", error, false);
                else b.bench->script_verb("at", "read 1 monitor fault absent", error, false);
            }
        }
        return true;
    });

    bench::BenchJig& jig = b.bench->jig();
    jig.on_pulse = [&, bench_hook = jig.on_pulse](const Pulse& pulse) {
        if (bench_hook) bench_hook(pulse);
        // The verdict of a reading; the production station's cue pulse after a start (and after
        // a refused label) is given at its prompt.
        const bool verdict = b.s->key == 26 || b.s->key == 30;
        if (!verdict || !started) return;
        if (pulse.line == Pulse::NG) return;
        if (oks) ++*oks;
        ok_in_cycle = true;
        const VerifyCycle& c = plan[current];
        auto fail = [&](const std::string& why) {
            failures.push_back(why + " (" + file + " " + date + ", cycle " + std::to_string(current) + ": " +
                               (c.label.empty() ? "no label" : c.label) + ", " + kNearNames[static_cast<int>(c.kind)] +
                               ")");
        };
        if (!demand) {
            fail("OK without a label of its own");
        } else if (c.kind == Near::ReadFails) {
            fail("OK for a monitor whose read failed");
        } else {
            const std::optional<Image> ref = v.label ? clean_result(p, file, date, *demand) : unlabelled;
            if (!ref) {
                fail("OK for " + *demand + ", which a clean run of the lot refuses");
            } else if (const std::string why = differs(v, b.eeprom(), *ref); !why.empty()) {
                fail("OK for a monitor: " + why);
            }
        }
        // The next OK needs a label of its own. (A cycle without one may be run again on the
        // same monitor, while the jig's start is still held: the monitor is judged again.)
        if (v.label) demand.reset();
        if (failures.size() >= 3) throw Runaway{};
    };

    try {
        b.s->build.run(*b.s, 1, std::vector<const char*>{v.options}.data());
    } catch (const platform::ScriptFinished&) {
    } catch (const platform::ScriptFailed&) {
    } catch (const platform::ProgramExit&) {
    } catch (const Runaway&) {
    }
    return failures;
}

constexpr int kCyclesPerEpisode = 10;

bool run_verify_regression(const std::string& mode, uint64_t seed, std::vector<std::string>& failures) {
    for (const VerifyMode& v : kVerifyModes) {
        if (mode != v.name) continue;
        failures = run_verify_episode(v, seed, kCyclesPerEpisode, nullptr, nullptr);
        return true;
    }
    return false;
}

class VerifyProperty : public ::testing::TestWithParam<VerifyMode> {};

TEST_P(VerifyProperty, EveryOkIsForTheReferenceAndNoNearMissGetsOne) {
    const VerifyMode& v = GetParam();
    unsigned oks = 0, refused = 0;
    const int episodes = run_episodes(
        v.name, [&](uint64_t seed) { return run_verify_episode(v, seed, kCyclesPerEpisode, &oks, &refused); });
    std::printf("%s: %d episodes, %u OK pulses checked, %u near misses refused\n", v.name, episodes, oks, refused);
    EXPECT_GT(oks, 0u);
    EXPECT_GT(refused, 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, VerifyProperty, ::testing::ValuesIn(kVerifyModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
