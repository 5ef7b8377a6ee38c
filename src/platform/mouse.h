#pragma once
// The mouse driver's state: presence, pointer, buttons held and position in virtual pixels
// (8 per text cell in both directions, so row 25 is y = 192).
#include "platform/wake.h"

namespace platform {

class Mouse : public WakeSource {
public:
    virtual ~Mouse() = default;
    virtual bool reset() = 0;          // true when a mouse answers (driver function 0 gives 0xFFFF)
    virtual void show_pointer() = 0;   // function 1
    virtual int buttons() = 0;         // function 3, BX: bit 0 left, bit 1 right, bit 2 middle
    virtual void position(int& x, int& y) = 0;  // function 3, CX and DX
};

class NoMouse final : public Mouse {
public:
    bool reset() override { return false; }
    void show_pointer() override {}
    int buttons() override { return 0; }
    void position(int& x, int& y) override { x = y = 0; }
};

}  // namespace platform
