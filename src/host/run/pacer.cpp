/*
 * Turns emulated cycles into wall-clock times measured from one movable reference, start_, and
 * says how long a host should wait. wait_at chooses the smallest lead worth a sleep, delay_until
 * compares the due time with `now`, and wait_at then splits the answer into its two parts. Nothing
 * here sleeps or reads a clock: the caller passes `now` and does the waiting.
 */
#include "host/run/pacer.hpp"

#include <algorithm>

#include "pc/pc.hpp"

namespace host {

void Pacer::start(uint64_t start_cycles, Clock::time_point start) {
    start_cycles_ = start_cycles;
    start_ = start;
}

void Pacer::reset_figures() {
    worst_lateness_ = Clock::duration::zero();
    stalls_ = 0;
    forgiven_ = Clock::duration::zero();
}

Pacer::Clock::time_point Pacer::due(uint64_t cycles) const {
    // Whole seconds and the rest apart, so that hours of cycles do not overflow.
    uint64_t elapsed = cycles - start_cycles_;
    uint64_t seconds = elapsed / pc::PIT_INPUT_HZ;
    uint64_t rest = elapsed % pc::PIT_INPUT_HZ;
    auto rest_ns = std::chrono::nanoseconds(rest * 1'000'000'000ull / pc::PIT_INPUT_HZ);
    return start_ + std::chrono::seconds(seconds) +
           std::chrono::duration_cast<Clock::duration>(rest_ns);
}

Pacer::Clock::duration Pacer::delay_until(uint64_t cycles, Clock::time_point now,
                                          Clock::duration min_sleep) {
    // The subtraction in due is unsigned, so a cycle before the reference would wrap to an
    // enormous elapsed time.
    if (cycles < start_cycles_) return Clock::duration::zero();
    Clock::time_point when = due(cycles);
    if (now > when + MAX_CATCH_UP) {
        // A stall: forget the time lost beyond the catch-up allowance.
        const Clock::duration lost = (now - when) - MAX_CATCH_UP;
        // At 80 ms late, start_ moves on by 30 ms and the run is left exactly 50 ms behind.
        start_ += lost;
        forgiven_ += lost;
        ++stalls_;
        return Clock::duration::zero();
    }
    if (now > when) worst_lateness_ = std::max(worst_lateness_, now - when);
    if (when - now >= min_sleep && when > now) return when - now;
    return Clock::duration::zero();
}

Pacer::Wait Pacer::wait_at(uint64_t cycles, Clock::time_point now, bool after_frame, bool quiet) {
    const Clock::duration min_sleep = quiet         ? Clock::duration(IDLE_LEAD)
                                      : after_frame ? Clock::duration::zero()
                                                    : Clock::duration(2 * MAX_LEAD);
    const Clock::duration delay = delay_until(cycles, now, min_sleep);
    if (delay <= Clock::duration::zero()) return {Clock::duration::zero(), Clock::duration::zero()};
    if (delay > 2 * MAX_LEAD) {
        // A lead of 130 ms gives 12 ms of plain sleep, then 118 ms that events can end.
        const Clock::duration answered = std::min(delay, Clock::duration(IDLE_LEAD + MAX_LEAD));
        return {delay - answered, answered};
    }
    if (delay <= MAX_LEAD) return {Clock::duration::zero(), delay};
    // A lead of 25 ms after a frame becomes 7 ms of sleep and 18 ms that answers events.
    return {delay - MAX_LEAD, MAX_LEAD};
}

}  // namespace host
