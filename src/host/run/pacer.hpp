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
    // delay_until's default: sleep only when at least this far ahead, so that the emulation runs
    // in slices of about this much rather than a tick at a time (each wake-up of the host costs
    // more than the game's tick). The window waits once a frame instead (wait_at).
    static constexpr std::chrono::milliseconds MIN_SLEEP{4};

    // Emulated cycle `start_cycles` is wall-clock time `start`.
    void start(uint64_t start_cycles, Clock::time_point start);

    // How long to sleep, at wall-clock time `now`, before emulated time `cycles` is due; zero
    // when it is not at least `min_sleep` ahead. Moves the reference after a stall.
    Clock::duration delay_until(uint64_t cycles, Clock::time_point now,
                                Clock::duration min_sleep = MIN_SLEEP);
    // When emulated time `cycles` is due on the wall clock (after the stalls forgiven so far).
    Clock::time_point due(uint64_t cycles) const;

    // A real-time host that runs a frame at a time: how far its emulation runs ahead of the wall
    // clock, a CGA frame (16.69 ms) and a game's tick (1.10 ms), since a frame is presented at
    // the first tick boundary after it ends.
    static constexpr std::chrono::microseconds MAX_LEAD{18000};
    // How long to wait at a tick boundary: after a frame was presented, until that frame's time
    // (so that the frames come one a wake-up); between frames only when more than two MAX_LEADs
    // ahead, so that a frame an event started early runs whole at once and shows its answer to
    // the event without waiting for the clock again. `sleep` comes first and ignores events; in
    // `or_event` (never more than MAX_LEAD) an event ends the wait at once. So that a stream of
    // events cannot run the emulation ahead of the clock, only the last MAX_LEAD of a wait
    // answers them: the emulation is never more than two frames ahead.
    //
    // While nothing is seen or heard (`quiet`) the emulation runs up to IDLE_LEAD ahead and then
    // waits for all of it, answering events: a static screen wakes the host ten times a second
    // instead of sixty. Only a quiet stretch runs the emulation more than two MAX_LEADs ahead, and
    // a key then skips the quiet lead (skip), so every wait that far ahead answers events, up to
    // IDLE_LEAD and a MAX_LEAD.
    static constexpr std::chrono::milliseconds IDLE_LEAD{100};
    struct Wait {
        Clock::duration sleep;
        Clock::duration or_event;
    };
    Wait wait_at(uint64_t cycles, Clock::time_point now, bool after_frame, bool quiet = false);

    // Emulated time that nobody could see or hear, taken as already gone: the reference moves
    // back by `quiet`, so that what the emulation reached is due that much sooner.
    void skip(Clock::duration quiet) {
        start_ -= quiet;
        skipped_ += quiet;
        ++skips_;
    }
    Clock::duration skipped() const { return skipped_; }
    int skips() const { return skips_; }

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
    uint64_t start_cycles_ = 0;
    Clock::time_point start_{};
    Clock::duration worst_lateness_{};
    int stalls_ = 0;
    Clock::duration forgiven_{};
    Clock::duration held_{};
    Clock::duration skipped_{};
    int skips_ = 0;
};

}  // namespace host
