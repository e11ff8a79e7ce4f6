#pragma once
// What the PC asks of the computer it runs on. The PC layer calls these at its service points;
// the window, the headless runner and a browser each implement them. Keep it this narrow.
#include <cstdint>

namespace pc {

class HostPort {
  public:
    virtual ~HostPort() = default;
    // At every tick boundary (a channel-0 period of the PIT ends), before IRQ 0 is raised.
    // `tick` counts the periods completed, this one included (what pc::ticks() now returns).
    // The host hands key presses and releases due by now to pc::key_press/key_release here,
    // so that every key event lands exactly on a tick. It may throw pc::MachineHalt to stop.
    virtual void pump_input(uint64_t tick) = 0;
    // Once a CGA frame (59.92 times a second of emulated time), at a tick boundary: the screen
    // or its colours may have changed (compare pc::video_generation()).
    virtual void present() = 0;
    // At every tick boundary, after the above: emulated time has reached `cycles`; a real-time
    // host sleeps until the wall clock agrees.
    virtual void wait_until(uint64_t cycles) = 0;
};

// Thrown by a host to stop the machine (a headless run reached its last tick, a window closed).
struct MachineHalt {};
// Thrown by interrupt 19h: the game asked to restart the machine, which ends the program.
struct MachineRestart {};

}  // namespace pc
