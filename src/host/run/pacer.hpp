#pragma once
// Keeps emulated time in step with the wall clock: never faster than real time, and after a
// stall a bounded catch-up rather than a burst.
#include <chrono>
#include <cstdint>

namespace host {

class Pacer {
  public:
    using Clock = std::chrono::steady_clock;

    // Catch up at most this much after a stall; beyond it the reference moves instead.
    static constexpr std::chrono::milliseconds MAX_CATCH_UP{50};
    // Sleep only when at least this far ahead, so that the emulation runs in slices of about
    // this much: each wake-up of the host costs, and a tick's worth of slices (910 a second)
    // would cost more than the game. A key waits at most one slice longer.
    static constexpr std::chrono::milliseconds MIN_SLEEP{4};

    // Emulated cycle `start_cycles` is wall-clock time `start`.
    void start(uint64_t start_cycles, Clock::time_point start);

    // How long to sleep, at wall-clock time `now`, before emulated time `cycles` is due; zero
    // when it is not at least MIN_SLEEP ahead. Moves the reference after a stall.
    Clock::duration delay_until(uint64_t cycles, Clock::time_point now);

    // What the pacing has met so far: the latest a tick was reached after its wall-clock time
    // (stalls aside), and the stalls whose time was forgiven.
    Clock::duration worst_lateness() const { return worst_lateness_; }
    int stalls() const { return stalls_; }
    Clock::duration forgiven() const { return forgiven_; }
    void reset_figures();

    // The host stopped emulated time for `held` (the keys view, a lost focus): the reference
    // moves on by as much, so that the pause is neither a stall nor time to catch up.
    void hold(Clock::duration held) {
        start_ += held;
        held_ += held;
    }
    Clock::duration held() const { return held_; }

  private:
    Clock::time_point due(uint64_t cycles) const;
    uint64_t start_cycles_ = 0;
    Clock::time_point start_{};
    Clock::duration worst_lateness_{};
    int stalls_ = 0;
    Clock::duration forgiven_{};
    Clock::duration held_{};
};

}  // namespace host
