/*
 * Follows score units, worth 5 points each, from an award to the digits on the screen and to an
 * extra ship. add_score raises the score up to its 16-bit top, counts the units really gained
 * toward the next ship and redraws the number. At 2000 counted units "BONUS" blinks to a tune,
 * which holds the program up for a time the tests measure in ticks. The tests therefore read three
 * things: the game state, the pixels and the clock.
 */
#include "game/display/score.hpp"

#include <algorithm>
#include <string>

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/geometry.hpp"
#include "game/display/screen.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/tick.hpp"
#include "game/play/objects.hpp"
#include "game/play/ship.hpp"
#include "game/state/game_state.hpp"
#include "pc/pc.hpp"

namespace game {

namespace {

// The screen from column on row 4 shows these digits, and no further digit after them.
::testing::AssertionResult shows_number(const std::string& digits, uint8_t column) {
    // Digits are two bytes wide, so place 2 of a number at column 64 stands at column 68.
    for (size_t place = 0; place < digits.size(); ++place) {
        auto offset = static_cast<ScreenOffset>(at(4, column) + 2 * place);
        if (!shows(DIGIT_SPRITES[digits[place] - '0'], offset)) {
            return ::testing::AssertionFailure() << "digit " << place << " of " << digits;
        }
    }
    // Looks at the next digit's place only, with one line more above and below. For "205" at
    // column 0 that is columns 6 and 7, where a digit too many would show.
    auto end = static_cast<uint8_t>(column + 2 * digits.size());
    if (!blank(3, end, 15, 2)) {
        return ::testing::AssertionFailure() << "something right of " << digits;
    }
    return ::testing::AssertionSuccess();
}

// A note of duration 0 ends the list and adds nothing. Notes of 2 and 3 ticks with 4 passes would
// give 20.
uint64_t ticks_per_play(const SoundSequence& tune) {
    uint64_t ticks = 0;
    for (const Note* note = tune.notes; note->duration_ticks != 0; ++note) {
        ticks += note->duration_ticks;
    }
    return ticks * tune.pass_count;
}

using ScoreTest = ScreenTest;

TEST_F(ScoreTest, NumbersShowInPointsWithoutLeadingZeros) {
    struct Case {
        ScoreUnits value;
        const char* digits;
    };
    // The values stand at the edges: 0 still shows one digit, 19999 is the last value with five
    // digits, 20000 the first with six, and 65535 the highest.
    constexpr Case kNumbers[] = {
        {0, "0"},         {1, "5"},          {2, "10"},         {41, "205"},
        {19999, "99995"}, {20000, "100000"}, {65535, "327675"},
    };
    for (auto c : kNumbers) {
        clear_screen();
        draw_number(c.value, SCORE_OFFSET);
        EXPECT_TRUE(shows_number(c.digits, 0)) << c.value;
    }
}

TEST_F(ScoreTest, TheDigitBufferHoldsSixDigitsMostSignificantFirst) {
    struct Case {
        ScoreUnits value;
        uint8_t digits[6];
    };
    // The buffer keeps its leading zeros, which drawing leaves out: 41 units are 205 points,
    // stored as 0 0 0 2 0 5.
    constexpr Case kBuffers[] = {
        {41, {0, 0, 0, 2, 0, 5}},
        {19999, {0, 9, 9, 9, 9, 5}},
        {20000, {1, 0, 0, 0, 0, 0}},
        {65535, {3, 2, 7, 6, 7, 5}},
    };
    for (const auto& c : kBuffers) {
        score_to_digits(c.value);
        for (int place = 0; place < 6; ++place) {
            EXPECT_EQ(game_state.digit_buffer[place], c.digits[place]) << c.value << " " << place;
        }
    }
}

// Every score a game can hold reads as its points, drawn as wide as they need.
TEST_F(ScoreTest, EveryValueShowsItsPoints) {
    // The counter is wider than 16 bits, since a 16-bit one would wrap from 65535 to 0 and never
    // end the loop.
    for (uint32_t value = 0; value <= 65535; ++value) {
        // Clears room for six digits, columns 64 to 75, and the place after them that has to be
        // blank.
        fill(4, 64, 13, 16, 0);
        draw_number(static_cast<ScoreUnits>(value), HIGH_SCORE_OFFSET);
        auto points = std::to_string(value * 5);
        ASSERT_TRUE(shows_number(points, 64)) << value;
    }
}

TEST_F(ScoreTest, AddScoreAddsRedrawsAndAddScoreZeroOnlyRedraws) {
    game_state.score = 40;
    add_score(1);
    EXPECT_EQ(game_state.score, 41);
    EXPECT_EQ(game_state.extra_ship_progress, 1);
    EXPECT_TRUE(shows_number("205", 0));

    clear_screen();
    // An award of 0 must still bring the number back on the cleared screen.
    add_score(0);
    EXPECT_EQ(game_state.score, 41);
    EXPECT_TRUE(shows_number("205", 0));
}

// The score stops at 65,535 units (327,675 points): it never falls, and only the units it
// really gained count toward an extra ship.
TEST_F(ScoreTest, TheScoreStopsAtItsHighestValue) {
    struct Case {
        ScoreUnits score, units;
        ScoreUnits after, progress;
    };
    constexpr Case kCases[] = {
        {65520, 15, 65535, 15},  // reaches the top exactly
        {65530, 15, 65535, 5},   // 5 of the 15 fit
        {65535, 180, 65535, 0},  // at the top already
        {65535, 0, 65535, 0},
    };
    for (auto c : kCases) {
        clear_screen();
        game_state.score = c.score;
        // Progress builds up from call to call, so without this reset a case would include the
        // units of the one before.
        game_state.extra_ship_progress = 0;
        add_score(c.units);
        EXPECT_EQ(game_state.score, c.after) << c.score << " + " << c.units;
        EXPECT_EQ(game_state.extra_ship_progress, c.progress) << c.score << " + " << c.units;
        EXPECT_TRUE(shows_number(std::to_string(c.after * 5), 0)) << c.score << " + " << c.units;
    }
}

// The blink lasts as long as its tune, counted in ticks, so the tick handler is installed and seen
// to run before a test starts. A failed assertion here keeps the test body from running. The ship
// reset leaves no reserves, which the counts below build on.
class ExtraShipTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        install_tick_handler();
        ASSERT_TRUE(ticks_run());
        ship_reset();
    }
};

TEST_F(ExtraShipTest, TenThousandPointsBlinkBonusEighteenTimesAndAddAReserve) {
    // With 15 more units the progress reaches 2005; 2000 are spent on the ship and 5 carry over.
    // The score starts at 0 on its own account, hence 75 points.
    game_state.extra_ship_progress = 1990;
    const uint64_t start = pc::ticks();

    add_score(15);

    const uint64_t frozen = pc::ticks() - start;
    const uint64_t play = ticks_per_play(TUNE_EXTRA_SHIP);
    EXPECT_GE(frozen, 18 * play) << "eighteen phases, one play of the tune each";
    // Each phase may wait up to one further tick for its first note.
    EXPECT_LE(frozen, 18 * (play + 1));
    EXPECT_EQ(game_state.extra_ship_progress, 5);
    EXPECT_EQ(game_state.score, 15);
    EXPECT_TRUE(shows_number("75", 0));
    EXPECT_TRUE(blank(24, 34, 8, 10)) << "an even count ends erased";
    EXPECT_EQ(ship().count, 1);
}

// Six reserves are the limit. The 2000 units are spent all the same, so progress returns to 0 and
// the next ship has to be earned afresh.
TEST_F(ExtraShipTest, WithSixReservesBonusStillBlinksButNoSeventhShipComes) {
    for (int icon = 0; icon < 6; ++icon) ship_add_reserve();
    ASSERT_EQ(ship().count, 6);
    game_state.extra_ship_progress = 1999;
    const uint64_t start = pc::ticks();

    count_extra_ship(1);

    EXPECT_GE(pc::ticks() - start, 18 * ticks_per_play(TUNE_EXTRA_SHIP));
    EXPECT_EQ(game_state.extra_ship_progress, 0);
    EXPECT_EQ(ship().count, 6);
}

TEST_F(ExtraShipTest, AtTheTopOfTheScoreOnlyTheUnitsGainedCountTowardAShip) {
    // The last 5 units fit and complete the 2000; a later award gains nothing and wins nothing.
    game_state.score = 65530;
    game_state.extra_ship_progress = 1995;
    add_score(15);
    EXPECT_EQ(game_state.score, 65535);
    EXPECT_EQ(game_state.extra_ship_progress, 0);
    EXPECT_EQ(ship().count, 1);

    game_state.extra_ship_progress = 1999;
    const uint64_t start = pc::ticks();
    add_score(15);
    // An unchanged tick count proves that no phase was played, since eighteen of them take many
    // ticks.
    EXPECT_EQ(pc::ticks(), start);  // no "BONUS"
    EXPECT_EQ(game_state.extra_ship_progress, 1999);
    EXPECT_EQ(ship().count, 1);
}

TEST_F(ExtraShipTest, BelowTenThousandPointsNothingBlinks) {
    // 1819 + 180 is 1999, one unit short: the highest progress that wins nothing.
    game_state.extra_ship_progress = 1999 - 180;
    const uint64_t start = pc::ticks();
    count_extra_ship(180);
    EXPECT_EQ(pc::ticks(), start);
    EXPECT_EQ(game_state.extra_ship_progress, 1999);
    EXPECT_EQ(ship().count, 0);
}

TEST_F(ScoreTest, TheHighScoreStandsAtTheRightWithItsInitialsBeside) {
    run_variables.high_score = 41;
    run_variables.initials_characters[0] = 'A';
    run_variables.initials_characters[1] = 'B';
    run_variables.initials_characters[2] = 'C';

    show_high_score();

    EXPECT_TRUE(shows(DIGIT_SPRITES[2], at(4, 64)));
    EXPECT_TRUE(shows(DIGIT_SPRITES[0], at(4, 66)));
    EXPECT_TRUE(shows(DIGIT_SPRITES[5], at(4, 68)));
    for (uint8_t column = 74; column < 80; column += 2) {
        EXPECT_FALSE(blank(10, column, 8, 2)) << "initial at " << int(column);
    }
    EXPECT_TRUE(blank(0, 64, 4, 16));
    EXPECT_TRUE(blank(18, 0, 182, 80));
    EXPECT_TRUE(blank(4, 74, 6, 6));
    EXPECT_TRUE(blank(4, 70, 14, 4));
}

// Six digits would reach the initials' columns 74..79: they start two columns further left, and
// every shorter high score stands where it always stood.
TEST_F(ScoreTest, TheHighScoreAndTheInitialsNeverMeet) {
    struct Case {
        ScoreUnits value;
        const char* digits;
        uint8_t column;
    };
    // Six digits from column 64 would end in column 75, on top of the first initial. From column
    // 62 they end in column 73, just before it.
    constexpr Case kCases[] = {
        {0, "0", 64},
        {19999, "99995", 64},
        {20000, "100000", 62},
        {65535, "327675", 62},
    };
    // Four characters are copied: the three letters and the zero that ends the literal.
    std::copy_n("ABC", 4, run_variables.initials_characters);
    for (auto c : kCases) {
        clear_screen();
        run_variables.high_score = c.value;
        show_high_score();
        // The initials' cells start on scan line 10, inside the digits' lines 4..16.
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(cell_shows(10, 74 + 2 * k, "ABC"[k], 3)) << c.value << " " << k;
        }
        for (size_t place = 0; place < std::string(c.digits).size(); ++place) {
            const auto offset = static_cast<ScreenOffset>(at(4, c.column) + 2 * place);
            EXPECT_TRUE(shows(DIGIT_SPRITES[c.digits[place] - '0'], offset))
                << c.value << " digit " << place;
        }
        // The area left of the number must be blank, which catches a shorter number that has moved
        // left as well.
        EXPECT_TRUE(blank(4, 0, 13, c.column)) << c.value;
    }
}

}  // namespace

}  // namespace game
