/*
 * Checks timer channel 0 from both sides: the bytes a program reads and writes at ports 0x40 and
 * 0x43, and the tick boundaries the clock derives from the count. Each test powers the PC on,
 * moves time by exact cycles and compares the result with arithmetic on the count. The channel
 * hands out its count one byte at a time, so reads have to come in pairs or the next one starts on
 * the wrong half.
 */
#include "pc/pit.hpp"

#include "pc/clock.hpp"
#include "pc_fixture.hpp"

namespace {

// Two statements fix the order of the reads, low byte first; within a single expression the
// compiler could choose either order.
uint16_t read_channel0() {
    const uint8_t low = pc::ports::in(0x40);
    const uint8_t high = pc::ports::in(0x40);
    return static_cast<uint16_t>(high << 8 | low);
}

}  // namespace

using PitTest = PcTest;

TEST_F(PitTest, TwoUnlatchedReadsGiveLowThenHighOfThePowerOnCount) {
    struct Case {
        uint16_t power_on_count;
        uint8_t first_byte;
        uint8_t second_byte;
    };
    constexpr Case kCases[] = {{0x3C5A, 0x5A, 0x3C}, {0x1234, 0x34, 0x12}, {0x0001, 0x01, 0x00}};
    for (auto c : kCases) {
        pc::power_on(c.power_on_count);
        EXPECT_EQ(pc::ports::in(0x40), c.first_byte) << std::hex << c.power_on_count;
        EXPECT_EQ(pc::ports::in(0x40), c.second_byte) << std::hex << c.power_on_count;
    }
}

TEST_F(PitTest, PowerOnCountRunsDownByOneAndWraps) {
    pc::power_on(0x0100);
    pc::advance(0x10);
    EXPECT_EQ(read_channel0(), 0x00F0);
    // The first period ends when the count runs out; the next starts from 65,536.
    pc::advance(0xF0);
    // 0x10 + 0xF0 is the whole first count of 0x100 cycles, so exactly one tick has passed.
    EXPECT_EQ(pc::ticks(), 1u);
    pc::advance(1);
    EXPECT_EQ(read_channel0(), 0xFFFF);
}

TEST_F(PitTest, SquareWaveCountsDownByTwiceTwoEachPeriod) {
    program_tick_rate(1310);
    pc::advance(10);
    EXPECT_EQ(read_channel0(), 1310 - 20);
    pc::advance(655 - 10);  // the second half of the period starts from the full count again
    // Counting by two, 1310 is used up in 655 cycles, half a period.
    EXPECT_EQ(read_channel0(), 1310);
}

TEST_F(PitTest, LatchFreezesTheCountUntilBothBytesAreRead) {
    program_tick_rate(1310);
    pc::advance(100);
    pc::ports::out(0x43, 0x00);  // latch channel 0
    pc::advance(50);
    // The latch holds the count of cycle 100, not of cycle 150, when it is read.
    EXPECT_EQ(read_channel0(), 1310 - 200);
    EXPECT_EQ(read_channel0(), 1310 - 300);  // the latch is gone: the running count again
}

TEST_F(PitTest, TickRateAfterProgramming1310) {
    program_tick_rate(1310);
    const uint64_t start = pc::ticks();
    pc::advance(pc::PIT_INPUT_HZ);
    const uint64_t per_second = pc::ticks() - start;
    // 1,193,182 / 1310 is about 910.8, so a second holds 910 or 911 boundaries.
    EXPECT_GE(per_second, 910u);
    EXPECT_LE(per_second, 911u);
    EXPECT_EQ(pc::pit::channel0_period_cycles(), 1310u);
}

TEST_F(PitTest, ControlWordAndCountRestartTheTickFromNow) {
    pc::advance(1000);
    program_tick_rate(1310);
    EXPECT_EQ(pc::pit::next_tick_cycles(), 1000u + 1310u);
}

TEST_F(PitTest, CountWithoutControlWordTakesEffectAfterThePeriod) {
    program_tick_rate(1310);
    pc::advance(100);
    pc::ports::out(0x40, 0x00);
    pc::ports::out(0x40, 0x02);  // 512
    // The new count leaves the running period alone; only the one after it is 512 cycles long.
    EXPECT_EQ(pc::pit::next_tick_cycles(), 1310u);
    pc::advance_to_next_tick();
    EXPECT_EQ(pc::pit::next_tick_cycles(), 1310u + 512u);
}
