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
    // Sleep only when at least this far ahead: shorter sleeps cost more than they save.
    static constexpr std::chrono::milliseconds MIN_SLEEP{1};

    // Emulated cycle `start_cycles` is wall-clock time `start`.
    void start(uint64_t start_cycles, Clock::time_point start);

    // How long to sleep, at wall-clock time `now`, before emulated time `cycles` is due; zero
    // when it is not at least MIN_SLEEP ahead. Moves the reference after a stall.
    Clock::duration delay_until(uint64_t cycles, Clock::time_point now);

  private:
    Clock::time_point due(uint64_t cycles) const;
    uint64_t start_cycles_ = 0;
    Clock::time_point start_{};
};

}  // namespace host
