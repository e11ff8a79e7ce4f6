/*
 * Pins down the random generator's arithmetic, its ranges and its seed. From a non-zero state the
 * next word is the state times 5, cut to 16 bits, with its bytes swapped, and that word is also
 * the new state. Zero would map to itself, so it leaves through reseed_counter instead. Most tests
 * write the state straight into run_variables; the seed test runs the machine set-up to get it.
 */
#include "game/machine/random.hpp"

#include <vector>

#include "../game_fixture.hpp"
#include "game/flow/start_up.hpp"
#include "game/state/game_state.hpp"

namespace game {

using RandomTest = GameTest;

TEST_F(RandomTest, SequenceFromStateOne) {
    run_variables.random_state = 1;
    run_variables.reseed_counter = 1;
    // 1 x 5 = 0x0005 swaps to 0x0500 = 1280. The step from 32000 overflows: 160000 keeps 0x7100,
    // which swaps to 113.
    constexpr uint16_t kExpected[] = {1280, 25, 32000, 113, 13570, 2569, 11570, 64225};
    for (uint16_t expected : kExpected) {
        EXPECT_EQ(random_word(), expected);
        EXPECT_EQ(run_variables.random_state, expected);
    }
}

TEST_F(RandomTest, StateZeroLeavesThroughTheReseedCounter) {
    run_variables.random_state = 0;
    run_variables.reseed_counter = 1;
    EXPECT_EQ(random_word(), 2);
    EXPECT_EQ(run_variables.reseed_counter, 2);
    EXPECT_EQ(random_word(), 2560);              // 2 x 5 = 0x000A, swapped
    EXPECT_EQ(run_variables.reseed_counter, 2);  // the zero rule is not used again
}

TEST_F(RandomTest, ShortCycles) {
    struct Case {
        uint16_t from;
        uint16_t to;
    };
    // 40992 is 0xA020; times 5 it keeps 0x20A0, which swaps back to 0xA020, so the generator stays
    // there. 32 and 40960 lead to each other.
    constexpr Case kSteps[] = {{40992, 40992}, {32, 40960}, {40960, 32}};
    for (auto c : kSteps) {
        run_variables.random_state = c.from;
        EXPECT_EQ(random_word(), c.to) << c.from;
    }
}

TEST_F(RandomTest, StepIsOneToOneOnNonZeroStates) {
    // Multiplying by 5 and swapping the bytes permutes the non-zero states, so the state never
    // falls to 0 once it is not 0.
    std::vector<bool> seen(65536, false);
    // Starts at 1 because state 0 takes the counter's path.
    for (uint32_t s = 1; s <= 0xFFFF; ++s) {
        run_variables.random_state = static_cast<uint16_t>(s);
        const uint16_t next = random_word();
        ASSERT_NE(next, 0) << s;
        ASSERT_FALSE(seen[next]) << s;
        seen[next] = true;
    }
}

TEST_F(RandomTest, RangeStaysInsideItsBoundsAndReachesBoth) {
    struct Case {
        uint16_t lo;
        uint16_t hi;
    };
    // Both bounds are inclusive. For 11000..40000 the span is 29001, so the top is reached from
    // the words 29000 and 58001 alone.
    constexpr Case kRanges[] = {{0, 5}, {40, 180}, {11000, 40000}, {7, 7}};
    for (auto c : kRanges) {
        // One draw from every state: the draws then cover every non-zero word once.
        bool saw_lo = false, saw_hi = false;
        for (uint32_t s = 0; s <= 0xFFFF; ++s) {
            run_variables.random_state = static_cast<uint16_t>(s);
            const uint16_t r = random_range(c.lo, c.hi);
            ASSERT_GE(r, c.lo);
            ASSERT_LE(r, c.hi);
            saw_lo |= r == c.lo;
            saw_hi |= r == c.hi;
        }
        EXPECT_TRUE(saw_lo) << c.lo << ".." << c.hi;
        EXPECT_TRUE(saw_hi) << c.lo << ".." << c.hi;
    }
}

TEST_F(RandomTest, RangeIsLoPlusTheRemainderOfTheNextWord) {
    run_variables.random_state = 1;  // next word 1280
    // 141 is 180 - 40 + 1, and 1280 % 141 is 11, so the draw is 51.
    EXPECT_EQ(random_range(40, 180), 40 + 1280 % 141);
    EXPECT_EQ(run_variables.random_state, 1280);
}

TEST_F(RandomTest, SeedIsThePitCountWithItsBytesExchanged) {
    constexpr uint16_t kCounts[] = {0x1234, 0xBEEF, 0x00FF, 0x3C5A};
    for (uint16_t count : kCounts) {
        pc::power_on(count);
        load_game_variables();
        set_up_machine();
        // 0x1234 gives 0x3412; the cast drops the bits shifted above the low 16.
        EXPECT_EQ(run_variables.random_state, static_cast<uint16_t>(count << 8 | count >> 8))
            << count;
        EXPECT_EQ(run_variables.reseed_counter, 1);
    }
}

}  // namespace game
