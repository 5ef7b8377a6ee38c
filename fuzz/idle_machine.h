#pragma once
// A headless machine for the fuzz targets: virtual clock, no keys, nothing on the ports.
#include "platform/headless/script.h"
#include "platform/machine.h"

namespace fuzzing {

struct IdleMachine {
    platform::Machine m;
    platform::VirtualClock clock;
    platform::ScriptRunner script{m, {}};
    platform::FixedVideoBios video;
    platform::IdleParallelPort lpt;
    platform::IdleUart com1, com2;
    platform::HeadlessFrontEnd front;
    IdleMachine() { m.plug(clock, script.keyboard(), script.mouse(), video, lpt, com1, com2, &front); }
};

}  // namespace fuzzing
