#include "host/run/quiet_watch.hpp"

#include <gtest/gtest.h>

#include "pc/pc.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = host::Pacer::Clock;

constexpr uint64_t TICK = 1310;  // the game's tick, in PIT cycles
constexpr uint64_t ms_cycles(uint64_t ms) {
    return ms * pc::PIT_INPUT_HZ / 1000;
}

// A pacer whose emulated time 0 is due at t0, and a watch fed tick by tick up to `cycles`, with
// something seen at the ticks `seen` says.
struct PacedRun {
    host::Pacer pacer;
    host::QuietWatch watch;
    Clock::time_point t0 = Clock::time_point{} + 10s;
    uint32_t generation = 0;
    uint64_t cycles = 0;

    PacedRun() { pacer.start(0, t0); }
    template <class Seen>
    void run_to(uint64_t end, Seen seen) {
        for (; cycles <= end; cycles += TICK) {
            if (seen(cycles)) ++generation;
            watch.at_tick(cycles, generation, false);
        }
        cycles -= TICK;  // the last tick fed
    }
    double skippable_ms(Clock::time_point now) const {
        return std::chrono::duration<double, std::milli>(watch.skippable(pacer, cycles, now))
            .count();
    }
};

TEST(QuietWatch, AKeyAtAStillScreenTakesBackTheWholeLead) {
    PacedRun run;
    // One change at 1 s, then nothing; the emulation has run to 2.1 s while the clock is at 2 s.
    run.run_to(ms_cycles(2100),
               [](uint64_t c) { return c >= ms_cycles(1000) && c < ms_cycles(1000) + TICK; });
    EXPECT_TRUE(run.watch.quiet(run.cycles));
    const Clock::time_point now = run.t0 + 2000ms;
    EXPECT_NEAR(run.skippable_ms(now), 100.0, 1.2);
    // Behind the clock there is nothing to take back.
    EXPECT_EQ(run.skippable_ms(run.t0 + 2200ms), 0.0);
}

TEST(QuietWatch, AGameThatDrawsEveryFewTicksIsNeverQuiet) {
    PacedRun run;
    // The ship redraws itself every 29 ticks even when it stands still: gaps of 32 ms.
    run.run_to(ms_cycles(3000), [](uint64_t c) { return (c / TICK) % 29 == 0; });
    EXPECT_FALSE(run.watch.quiet(run.cycles));
    EXPECT_EQ(run.skippable_ms(run.t0 + 2990ms), 0.0);
}

TEST(QuietWatch, WhenTheQuietEndedAheadOfTheClockOnlyTheTimeUpToItsEndIsTaken) {
    PacedRun run;
    // A still screen from 1 s; a blink at 2.05 s, and the next ticks draw again (every tick).
    run.run_to(ms_cycles(2090), [](uint64_t c) {
        return (c >= ms_cycles(1000) && c < ms_cycles(1000) + TICK) || c >= ms_cycles(2050);
    });
    EXPECT_FALSE(run.watch.quiet(run.cycles));
    const Clock::time_point now = run.t0 + 2000ms;
    // Up to the blink (within a tick), not the 40 ms of drawing after it.
    EXPECT_NEAR(run.skippable_ms(now), 50.0, 1.2);
    // A key after the blink's time takes nothing back.
    EXPECT_EQ(run.skippable_ms(run.t0 + 2060ms), 0.0);
}

TEST(QuietWatch, ASoundingSpeakerIsSeenAtEveryTick) {
    host::QuietWatch watch;
    uint64_t c = 0;
    for (; c < ms_cycles(500); c += TICK) watch.at_tick(c, 7, true);
    EXPECT_FALSE(watch.quiet(c - TICK));
    // It stops: silence counts from the tick after it was last heard.
    for (; c < ms_cycles(500) + host::QuietWatch::QUIET_CYCLES + 2 * TICK; c += TICK)
        watch.at_tick(c, 7, false);
    EXPECT_TRUE(watch.quiet(c - TICK));
}

}  // namespace
