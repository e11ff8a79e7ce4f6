#pragma once
// Real time in a browser. The page's only thread runs the game; the browser draws, delivers keys
// and plays sound only while the game has handed the thread back. So the game yields once a frame,
// for as long as emulated time is ahead of the wall clock; when it is behind it runs on without
// yielding, though never for long, and after a stall it catches up a bounded stretch rather than
// in a burst. The window's pacer does the arithmetic, on times the caller reads, so that it can be
// tested anywhere.
#include <chrono>
#include <cstdint>

#include "host/run/pacer.hpp"

namespace host::web {

class PagePacing {
  public:
    // Catch up at most this much after a stall; beyond it the reference moves instead.
    static constexpr double MAX_CATCH_UP_MS =
        std::chrono::duration<double, std::milli>(Pacer::MAX_CATCH_UP).count();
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
        const Pacer::Clock::time_point now = time_at(now_ms);
        if (!started_ || cycles < start_cycles_) {
            started_ = true;
            start_cycles_ = cycles;
            pacer_.start(cycles, now);
            return 0;
        }
        const Pacer::Clock::duration ahead =
            pacer_.delay_until(cycles, now, Pacer::Clock::duration::zero());
        if (ahead > Pacer::Clock::duration::zero()) return ms_of(ahead);
        if (now_ms - resumed_ms_ >= MAX_BUSY_MS) return 0;
        return NO_YIELD;
    }

    // The browser gave the thread back at `now_ms`.
    void resumed(double now_ms) { resumed_ms_ = now_ms; }

    // When emulated time `cycles` is due on the wall clock.
    double due_ms(uint64_t cycles) const { return ms_of(pacer_.due(cycles).time_since_epoch()); }

  private:
    static Pacer::Clock::time_point time_at(double ms) {
        return Pacer::Clock::time_point(std::chrono::duration_cast<Pacer::Clock::duration>(
            std::chrono::duration<double, std::milli>(ms)));
    }
    static double ms_of(Pacer::Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    }

    Pacer pacer_;
    bool started_ = false;
    uint64_t start_cycles_ = 0;
    double resumed_ms_ = 0;
};

}  // namespace host::web
