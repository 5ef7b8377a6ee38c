// Fuzz target: any text as a script (--script) for a program on the bench: every line goes
// through the script's line check (the verbs, their numbers and texts, the bench's monitor,
// board and jig verbs), and a script that passes it drives the program's start-up and main
// loop as a headless run does, keys, clicks, waits, screen checks and bench events included.
//
// Input: one byte of set-up, then the script.
//   byte 0  bits 0-1 the program (stamper, stamp440, qcstamp, stamper2); bits 2-3 its mode
//           (R, W, V, Q); bits 4-6 the second option (none, S, A, M, P, 1, N, none)
// The program's output (dump, jig status, a failed expectation's screen) goes nowhere; data
// files are opened in a scratch folder holding copies of the examples, where a colour-data
// check's CMS file goes too (and is removed after each input).
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/jig.h"
#include "builds/builds.h"
#include "fuzz_support.h"
#include "platform/ddc_source.h"
#include "platform/headless/script.h"
#include "station/ddc.h"
#include "station/station.h"

namespace {

using namespace station;

// Once the script has run out and the program has taken its input, the run goes on for this
// much virtual time (the program shows what the last line asked for) and then ends, as the
// headless run ends after a quiet second.
constexpr uint64_t kAfterScriptNs = 100000000;
// Clock calls an input may take: a whole write cycle with its read-back needs about a third.
constexpr uint64_t kBudget = 1500000;

// The front end of a headless run, ending the run once the script has been used up.
class FuzzFrontEnd final : public platform::FrontEnd {
public:
    FuzzFrontEnd(platform::ScriptRunner& r, platform::Clock& c) : runner_(r), clock_(c) {}
    void idle(const platform::TextScreen&) override {
        runner_.observe();
        if (shutting_down) return;
        if (!runner_.finished() || !runner_.keyboard().empty() || !runner_.mouse().idle()) return;
        const uint64_t now = clock_.now_ns();
        if (!done_at_) done_at_ = now + kAfterScriptNs;
        else if (now >= done_at_) throw platform::ScriptFinished{};
    }
    void console_write(std::string_view) override {}
    bool shutting_down = false;  // the shut-down runs to its end

private:
    platform::ScriptRunner& runner_;
    platform::Clock& clock_;
    uint64_t done_at_ = 0;
};

std::vector<std::string> lines_of(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const fuzz::StartedProgram& start = fuzz::started_from(data[0]);
    const Build& build = start.s->build;

    fuzz::InScratchDir here;
    fuzz::BudgetClock clock(kBudget);
    std::string error;
    bench::BenchSetup setup;
    setup.edid2_monitor = build.program == Program::Stamper2;
    std::unique_ptr<bench::Bench> bench = bench::Bench::create("", clock, error, setup);
    if (!bench) return 0;
    bench->jig().set_status_output(fuzz::null_file());

    platform::Machine m;
    platform::ScriptRunner runner(m, lines_of(data + 1, size - 1), fuzz::null_file(), fuzz::null_file());
    bench::Bench* b = bench.get();
    runner.add_verbs([b](const std::string& verb, const std::string& args, std::string& err, bool check) {
        return b->script_verb(verb, args, err, check);
    });
    if (!runner.check_lines(error)) return 0;

    platform::FixedVideoBios modes{3};
    platform::DdcVideoBios video(modes, bench->video_card());
    FuzzFrontEnd front(runner, clock);
    m.plug(clock, runner.keyboard(), runner.mouse(), video, bench->lpt(), bench->com1(), bench->com2(), &front);
    m.screen = start.screen;

    Station s(m, build);
    fuzz::AllStationGroups::copy(s, *start.s);
    const char* end = "the program's end";
    try {
        // The rest of the program's run from the start of its main loop.
        build.main_loop(s);
    } catch (const platform::ProgramExit&) {
    } catch (const platform::ScriptFinished&) {
        end = "the script's end";
    } catch (const platform::ScriptFailed&) {
        end = "a failed check";
    } catch (const fuzz::OutOfTime&) {
        end = "the budget";
    }
    if (fuzz::show())
        std::fprintf(stderr, "%s%s after %llu clock calls, %.0f ms; jig OK %u NG %u\n", m.screen.dump_utf8().c_str(), end,
                     static_cast<unsigned long long>(clock.calls()), clock.now_ns() / 1e6,
                     bench->jig().count(bench::BenchJig::Pulse::OK), bench->jig().count(bench::BenchJig::Pulse::NG));
    // The way out of a program run: the shut-down once, with time to spare.
    clock.extend(kBudget);
    front.shutting_down = true;
    shut_down_once(s);
    fuzz::remove_cms_files(clock);
    return 0;
}
