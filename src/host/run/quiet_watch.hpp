#pragma once
// What a player could see or hear of the emulated PC, tick by tick. While nothing changes on the
// screen and the speaker is silent, a real-time host may let the emulation run far ahead of the
// wall clock and wake seldom; and a key pressed then may take that lead back, since nobody could
// tell the emulated time it skips from the time it would have waited.
#include <cstdint>

#include "host/run/pacer.hpp"
#include "pc/cga.hpp"

namespace host {

class QuietWatch {
  public:
    using Clock = Pacer::Clock;

    // Quiet is nothing seen or heard for this long: four frames. Shorter gaps come between the
    // steps of a game (the ship redraws itself every step even when it stands still), and a key
    // must never shorten a game's own time.
    static constexpr uint64_t QUIET_CYCLES = 4 * uint64_t{pc::cga::FRAME_CYCLES};

    // At every tick boundary, emulated time `cycles`: the screen's write count and whether the
    // speaker sounds. A sounding speaker is seen at every tick, and so is the tick it stops.
    void at_tick(uint64_t cycles, uint32_t video_generation, bool sounding);

    // Nothing seen or heard from QUIET_CYCLES before `cycles` up to it.
    bool quiet(uint64_t cycles) const;
    // Something was seen or heard after emulated time `cycles`.
    bool seen_after(uint64_t cycles) const { return started_ && last_seen_ > cycles; }

    // A key at wall-clock time `now`, the emulation at `cycles`, which the pacer has due at
    // pacer.due(cycles): how much of that lead is quiet time the pacer may skip (Pacer::skip).
    // All of it when nothing was seen or heard since the time due now, within a quiet stretch;
    // when the quiet stretch that holds `now` ended ahead of the clock, the time up to its end;
    // otherwise none.
    Clock::duration skippable(const Pacer& pacer, uint64_t cycles, Clock::time_point now) const;

  private:
    bool started_ = false;
    uint32_t generation_ = 0;
    bool sounding_ = false;
    uint64_t last_seen_ = 0;  // the latest tick at which something was seen or heard
    // The latest stretch of at least QUIET_CYCLES with nothing, between two ticks that had
    // something (none yet while to_ <= from_).
    uint64_t stretch_from_ = 0;
    uint64_t stretch_to_ = 0;
};

}  // namespace host
