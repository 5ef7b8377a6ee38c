// Fuzz target: any keys at a started program's main loop, with nothing connected: the load
// dialogue (F5: the file names, the Y/N answers, the date, the port choice, the digital file),
// the week entry (F6), the label entry (F3, or at once in write mode) with its prompts (out of
// sequence, duplicate label), the reset waits after a failed cycle, and the loop's own keys.
//
// Input: one byte of set-up, then the keys (a line feed is Enter, 0xF3, 0xF5, 0xF6 the keys
// F3, F5, F6; every other byte is the key of that character; they arrive a line at a time).
//   byte 0  bits 0-1 the program (stamper, stamp440, qcstamp, stamper2); bits 2-3 its mode
//           (R, W, V, Q); bits 4-6 the second option (none, S, A, M, P, 1, N, none)
// Data files are opened in a scratch folder holding copies of the examples (basic.hex,
// dual_a.hex ...), where a colour-data check's CMS file goes too (removed after each input).
// Checked after each input: the file names typed fit their fields, terminator included (an
// overrun into the next field is inside one object, where AddressSanitizer does not look).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builds/builds.h"
#include "data/loaddata.h"
#include "fuzz_support.h"
#include "platform/machine.h"
#include "station/ddc.h"
#include "station/station.h"

using namespace station;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const fuzz::StartedProgram& start = fuzz::started_from(data[0]);
    const Build& build = start.s->build;

    fuzz::InScratchDir here;
    // The dialogues take few clock calls; a write that the keys start (to nothing connected)
    // takes thousands of bus steps, and is cut short here: the bench targets run those.
    fuzz::BudgetClock clock(20000);
    fuzz::FuzzKeyboard* keyboard = nullptr;
    platform::Machine& m = fuzz::KeyMachine::with(clock, &keyboard);
    m.screen = start.screen;
    keyboard->type(data + 1, size - 1);

    Station s(m, build);
    fuzz::AllStationGroups::copy(s, *start.s);
    try {
        build.main_loop(s);
    } catch (const fuzz::OutOfKeys&) {
    } catch (const fuzz::OutOfTime&) {
    } catch (const platform::ProgramExit&) {
    }
    clock.extend(20000);
    if (fuzz::show()) std::fprintf(stderr, "%s[%s] key %d\n", m.screen.dump_utf8().c_str(), s.szDataFileName, s.key);
    shut_down_once(s);
    fuzz::remove_cms_files(clock);

    if (std::memchr(s.szDataFileName, 0, sizeof s.szDataFileName) == nullptr ||
        std::memchr(s.szDataFileName2, 0, sizeof s.szDataFileName2) == nullptr)
        std::abort();
    return 0;
}
