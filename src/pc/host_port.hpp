#pragma once
// What the PC asks of the computer it runs on. The PC layer calls these at its service points;
// the window, the headless runner and a browser each implement them. Keep it this narrow.
#include <cstdint>

namespace pc {

class HostPort {
  public:
    virtual ~HostPort() = default;
    // At every tick boundary (a channel-0 period of the PIT ends), before IRQ 0 is raised.
    // The host hands key presses and releases due by now to pc::keyboard_press/release here,
    // so that every key event lands exactly on a tick. It may throw pc::MachineHalt to stop.
    virtual void pump_input(uint64_t tick) = 0;
    // About 60 times a second of emulated time: the screen or its colours may have changed.
    virtual void present() = 0;
    // Emulated time has reached `cycles`: a real-time host sleeps until the wall clock agrees.
    virtual void wait_until(uint64_t cycles) = 0;
};

// Thrown by a host to stop the machine (a headless run reached its last tick, a window closed).
struct MachineHalt {};
// Thrown by interrupt 19h: the game asked to restart the machine, which ends the program.
struct MachineRestart {};

}  // namespace pc
