#include "host/run/quiet_watch.hpp"

namespace host {

void QuietWatch::at_tick(uint64_t cycles, uint32_t video_generation, bool sounding) {
    if (!started_) {
        // The first tick sees whatever is on the screen already.
        started_ = true;
        generation_ = video_generation;
        sounding_ = sounding;
        last_seen_ = cycles;
        return;
    }
    const bool seen = video_generation != generation_ || sounding || sounding_;
    generation_ = video_generation;
    sounding_ = sounding;
    if (!seen) return;
    if (cycles - last_seen_ >= QUIET_CYCLES) {
        stretch_from_ = last_seen_;
        stretch_to_ = cycles;
    }
    last_seen_ = cycles;
}

bool QuietWatch::quiet(uint64_t cycles) const {
    return started_ && cycles >= last_seen_ && cycles - last_seen_ >= QUIET_CYCLES;
}

QuietWatch::Clock::duration QuietWatch::skippable(const Pacer& pacer, uint64_t cycles,
                                                  Clock::time_point now) const {
    const Clock::duration none = Clock::duration::zero();
    if (!started_) return none;
    const Clock::time_point due = pacer.due(cycles);
    if (due <= now) return none;
    // Nothing since the time due now, and quiet long enough: the whole lead.
    if (quiet(cycles) && pacer.due(last_seen_) <= now) return due - now;
    // The quiet stretch that holds `now` ended at a tick the clock has not reached: up to there,
    // so that what ended it comes at once.
    if (stretch_to_ > stretch_from_ && pacer.due(stretch_from_) <= now &&
        pacer.due(stretch_to_) > now)
        return pacer.due(stretch_to_) - now;
    return none;
}

}  // namespace host
