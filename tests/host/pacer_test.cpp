#include "host/pacer.hpp"

#include <gtest/gtest.h>

#include "pc/pc.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = host::Pacer::Clock;

constexpr uint64_t cycles_of_ms(uint64_t ms) {
    return ms * pc::PIT_INPUT_HZ / 1000;
}

TEST(Pacer, SleepsOnlyWhenAheadByAMillisecondOrMore) {
    host::Pacer pacer;
    Clock::time_point t0{};
    pacer.start(0, t0);
    Clock::duration ahead = pacer.delay_until(cycles_of_ms(10), t0);
    EXPECT_GT(ahead, Clock::duration(9990us));
    EXPECT_LE(ahead, Clock::duration(10ms));
    EXPECT_EQ(pacer.delay_until(cycles_of_ms(10), t0 + 9500us), Clock::duration::zero());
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

TEST(Pacer, HoursOfCyclesDoNotOverflow) {
    host::Pacer pacer;
    Clock::time_point t0{};
    pacer.start(0, t0);
    uint64_t ten_hours = 10ull * 3600 * pc::PIT_INPUT_HZ;
    Clock::duration d = pacer.delay_until(ten_hours, t0 + 10h - 5ms);
    EXPECT_GT(d, Clock::duration(4ms));
    EXPECT_LE(d, Clock::duration(5ms));
}

}  // namespace
