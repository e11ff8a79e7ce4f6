#include "host/run/pacer.hpp"

#include <gtest/gtest.h>

#include "pc/pc.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = host::Pacer::Clock;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

constexpr uint64_t cycles_of_ms(uint64_t ms) {
    return ms * pc::PIT_INPUT_HZ / 1000;
}

TEST(Pacer, SleepsOnlyWhenASliceAhead) {
    host::Pacer pacer;
    Clock::time_point t0{};
    pacer.start(0, t0);
    Clock::duration ahead = pacer.delay_until(cycles_of_ms(10), t0);
    EXPECT_GT(ahead, Clock::duration(9990us));
    EXPECT_LE(ahead, Clock::duration(10ms));
    EXPECT_EQ(pacer.delay_until(cycles_of_ms(10), t0 + 10ms - host::Pacer::MIN_SLEEP + 100us),
              Clock::duration::zero());
    EXPECT_EQ(pacer.delay_until(cycles_of_ms(10), t0 + 20ms), Clock::duration::zero());
}

TEST(Pacer, CatchesUpASmallLagButMovesOnAfterAStall) {
    host::Pacer pacer;
    Clock::time_point t0{};
    pacer.start(0, t0);
    // 30 ms behind: no sleep, and the lag stays to be caught up.
    EXPECT_EQ(pacer.delay_until(cycles_of_ms(70), t0 + 100ms), Clock::duration::zero());
    EXPECT_GT(pacer.delay_until(cycles_of_ms(120), t0 + 100ms), Clock::duration(15ms));

    // A 2 s stall: only 50 ms of it is made up; then real time again.
    host::Pacer stalled;
    stalled.start(0, t0);
    EXPECT_EQ(stalled.delay_until(cycles_of_ms(100), t0 + 2100ms), Clock::duration::zero());
    // Emulated time 150 ms is now due 50 ms of catch-up later than 2100 ms less the lag.
    EXPECT_EQ(stalled.delay_until(cycles_of_ms(150), t0 + 2100ms), Clock::duration::zero());
    Clock::duration d = stalled.delay_until(cycles_of_ms(200), t0 + 2100ms);
    EXPECT_GT(d, Clock::duration(49ms));
    EXPECT_LT(d, Clock::duration(51ms));
}

// A host that runs ticks as the pacer lets it, on a simulated wall clock, and stalls for a
// second: the catch-up after it is at most MAX_CATCH_UP of emulated time run without sleeping,
// and from then on emulated time never runs ahead of the wall clock's pace.
TEST(Pacer, AStallCatchesUpAtMostTheCapAndThenKeepsRealTime) {
    constexpr uint64_t TICK_CYCLES = 1310;
    constexpr auto WORK = 20us;  // what a tick costs the host
    host::Pacer pacer;
    Clock::time_point now{};
    pacer.start(0, now);
    uint64_t cycles = 0;
    auto run_tick = [&] {
        cycles += TICK_CYCLES;
        now += WORK;
        Clock::duration delay = pacer.delay_until(cycles, now);
        now += delay;
        return delay;
    };
    while (now < Clock::time_point{} + 2s) run_tick();

    now += 1s;  // the stall
    const uint64_t after_stall = cycles;
    int unslept = 0;
    while (run_tick() == Clock::duration::zero()) ++unslept;
    const double caught_up_ms = static_cast<double>(cycles - after_stall) * 1000 / pc::PIT_INPUT_HZ;
    // The cap, plus the slice the run was ahead before the stall and the one it ends on.
    EXPECT_LE(caught_up_ms, 50 + 2 * 4 + 2 * 1.1) << unslept << " ticks without sleeping";
    EXPECT_GE(caught_up_ms, 50);
    EXPECT_EQ(pacer.stalls(), 1);
    EXPECT_GT(pacer.forgiven(), Clock::duration(900ms));

    // Ten seconds later: emulated time has advanced as much as the wall clock, not more.
    const Clock::time_point resumed = now;
    const uint64_t resumed_cycles = cycles;
    while (now < resumed + 10s) run_tick();
    const double emulated_s = static_cast<double>(cycles - resumed_cycles) / pc::PIT_INPUT_HZ;
    const double wall_s = std::chrono::duration<double>(now - resumed).count();
    EXPECT_LE(emulated_s, wall_s + 0.005);
    EXPECT_GE(emulated_s, wall_s - 0.005);
    EXPECT_EQ(pacer.stalls(), 1);
    EXPECT_LT(pacer.worst_lateness(), host::Pacer::MAX_CATCH_UP + 1ms);
}

TEST(Pacer, HoursOfCyclesDoNotOverflow) {
    host::Pacer pacer;
    Clock::time_point t0{};
    pacer.start(0, t0);
    uint64_t ten_hours = 10ull * 3600 * pc::PIT_INPUT_HZ;
    Clock::duration d = pacer.delay_until(ten_hours, t0 + 10h - 5ms);
    EXPECT_GT(d, Clock::duration(4ms));
    EXPECT_LE(d, Clock::duration(5ms));
}

TEST(Pacer, AfterAFrameItWaitsForTheFramesTimeAndBetweenFramesOnlyFarAhead) {
    struct Case {
        int64_t ahead_us;  // how far emulated time is ahead of the wall clock
        bool after_frame;
        bool quiet;
        int64_t sleep_us;
        int64_t or_event_us;
    };
    constexpr Case cases[] = {
        {-3000, true, false, 0, 0},         // behind: no wait at all
        {0, true, false, 0, 0},             // on time
        {300, true, false, 0, 300},         // a little ahead after a frame: wait, and answer events
        {16000, true, false, 0, 16000},     // a frame ahead
        {25000, true, false, 7000, 18000},  // an event ended the last wait early: events wait 7 ms
        {16000, false, false, 0, 0},        // between frames a frame's lead is the run's own
        {34000, false, false, 0, 0},        // and so is a second frame's, begun by an event
        {40000, false, false, 0, 40000},    // further only after a quiet stretch: all answers keys
        {40000, true, false, 0, 40000},     // (after a frame too)
        {150000, false, false, 32000, 118000},  // but never more than a quiet lead and a frame
        {16000, true, true, 0, 0},              // quiet: a frame's lead is no reason to wait
        {99000, false, true, 0, 0},             // nor anything short of the quiet lead
        {100000, true, true, 0, 100000},        // which is waited for whole, answering events
    };
    for (const Case& c : cases) {
        host::Pacer pacer;
        const Clock::time_point t0 = Clock::time_point{} + 1s;
        pacer.start(0, t0);
        const uint64_t cycles = cycles_of_ms(1000);
        const Clock::time_point now = pacer.due(cycles) - std::chrono::microseconds(c.ahead_us);
        const host::Pacer::Wait wait = pacer.wait_at(cycles, now, c.after_frame, c.quiet);
        EXPECT_NEAR(microseconds(wait.sleep), c.sleep_us, 1)
            << c.ahead_us << " " << c.after_frame << " " << c.quiet;
        EXPECT_NEAR(microseconds(wait.or_event), c.or_event_us, 1)
            << c.ahead_us << " " << c.after_frame << " " << c.quiet;
    }
}

// A window that runs a frame at a time on a simulated clock, with a key event every few
// milliseconds for a while: it wakes once a frame, events cut waits short but never run the
// emulation more than two frames ahead, and over the run emulated time keeps the wall clock's.
TEST(Pacer, FramesAtATimeWakeOnceAFrameAndEventsCannotRunAhead) {
    constexpr uint64_t TICK_CYCLES = 1310;
    constexpr uint64_t FRAME_CYCLES = 19912;
    constexpr auto WORK = 5us;  // a tick's cost to the host
    host::Pacer pacer;
    Clock::time_point now{};
    pacer.start(0, now);
    uint64_t cycles = 0;
    uint64_t next_frame = FRAME_CYCLES;
    int waits = 0;
    Clock::duration worst_lead{};
    const Clock::time_point events_from = now + 2s, events_to = now + 4s;
    Clock::time_point next_event = events_from;
    while (now < Clock::time_point{} + 6s) {
        cycles += TICK_CYCLES;
        now += WORK;
        const bool frame = cycles >= next_frame;
        if (frame) next_frame += FRAME_CYCLES;
        const host::Pacer::Wait wait = pacer.wait_at(cycles, now, frame);
        if (wait.or_event <= Clock::duration::zero()) continue;
        ++waits;
        now += wait.sleep;
        const Clock::time_point wake = now + wait.or_event;
        if (next_event >= events_from && next_event < events_to && next_event < wake) {
            now = std::max(now, next_event);  // a key: the wait ends at once
            next_event += 3ms;
        } else {
            now = wake;
        }
        worst_lead = std::max(worst_lead, pacer.due(cycles) - now);
    }
    // Six seconds of frames at 59.92 a second, and one wait each, or one an event.
    EXPECT_GE(waits, 355);
    EXPECT_LE(waits, 359 + 2000 / 3);
    EXPECT_LE(worst_lead, 2 * host::Pacer::MAX_LEAD);
    const double emulated_s = static_cast<double>(cycles) / pc::PIT_INPUT_HZ;
    EXPECT_NEAR(emulated_s, 6.0, 0.035);
    EXPECT_EQ(pacer.stalls(), 0);
}

}  // namespace
