#pragma once
// Real time in a browser. The page's only thread runs the game; the browser draws, delivers keys
// and plays sound only while the game has handed the thread back. So the game yields once a frame,
// for as long as emulated time is ahead of the wall clock; when it is behind it runs on without
// yielding, though never for long, and after a stall it catches up a bounded stretch rather than
// in a burst. Pure arithmetic on times the caller reads, so that it can be tested anywhere.
#include <cstdint>

#include "pc/pc.hpp"

namespace host::web {

class FramePacing {
  public:
    // Catch up at most this much after a stall; beyond it the reference moves instead.
    static constexpr double MAX_CATCH_UP_MS = 50;
    // While catching up, hand the thread back at least this often, so that the page stays drawn
    // and hears its keys.
    static constexpr double MAX_BUSY_MS = 20;
    // at_frame's answer when the game should go on without yielding.
    static constexpr double NO_YIELD = -1;

    // At a frame boundary: emulated time has reached `cycles` at wall-clock time `now_ms`
    // (performance.now()). Returns how long to yield, in milliseconds (0: only let the browser
    // run), or NO_YIELD. The first frame sets the reference and yields at once; so does the first
    // after the machine was powered on again (its clock starts over).
    double at_frame(uint64_t cycles, double now_ms) {
        if (!started_ || cycles < start_cycles_) {
            started_ = true;
            start_cycles_ = cycles;
            start_ms_ = now_ms;
            return 0;
        }
        double due = due_ms(cycles);
        if (now_ms > due + MAX_CATCH_UP_MS) {
            // A stall (a hidden tab, a slow machine): forget the time lost beyond the allowance.
            start_ms_ += now_ms - due - MAX_CATCH_UP_MS;
            due = now_ms - MAX_CATCH_UP_MS;
        }
        if (due > now_ms) return due - now_ms;
        if (now_ms - resumed_ms_ >= MAX_BUSY_MS) return 0;
        return NO_YIELD;
    }

    // The browser gave the thread back at `now_ms`.
    void resumed(double now_ms) { resumed_ms_ = now_ms; }

    // When emulated time `cycles` is due on the wall clock.
    double due_ms(uint64_t cycles) const {
        // Whole seconds and the rest apart, so that hours of cycles keep their precision.
        uint64_t elapsed = cycles - start_cycles_;
        uint64_t seconds = elapsed / pc::PIT_INPUT_HZ;
        uint64_t rest = elapsed % pc::PIT_INPUT_HZ;
        return start_ms_ + static_cast<double>(seconds) * 1000.0 +
               static_cast<double>(rest) * 1000.0 / pc::PIT_INPUT_HZ;
    }

  private:
    bool started_ = false;
    uint64_t start_cycles_ = 0;
    double start_ms_ = 0;
    double resumed_ms_ = 0;
};

}  // namespace host::web
