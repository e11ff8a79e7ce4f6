/*
 * Drives the saucer through its life on an emulated screen: the idle countdown, the random draws
 * of a launch, the crossing, the meetings with other objects and the display of its value after a
 * hit. saucer_appear counts down and launches; saucer_step moves the saucer or carries on the hit
 * display whenever saucer_timer is due. Tests built on step() zero that timer by hand, while the
 * last one installs the tick handler and lets emulated ticks run it down. All of them share
 * game_state and run_variables, so the loops that launch, move or hit the saucer call SetUp()
 * again for each case.
 */
#include "game/play/saucer.hpp"

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/display/screen.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/tick.hpp"
#include "game/objects_helpers.hpp"
#include "game/state/game_state.hpp"
#include "pc/pc.hpp"

namespace game {

namespace {

// A tune is recognised by the address of its notes. tune_start alone is not enough: sound_playing
// must be set as well.
bool playing(const SoundSequence& tune) {
    return game_state.sound_playing != 0 && game_state.tune_start == tune.notes;
}

class SaucerTest : public ScreenTest {
  protected:
    GameObject& s = saucer();

    // A saucer in flight at column on its row, drawn.
    GameObject& flying(int8_t heading, uint8_t column, const Sprite* frame) {
        put_drawn(s, frame, SAUCER_ROW, column);
        s.heading = heading;
        return s;
    }

    // Zeroing the timer makes the step due at once, so no ticks have to pass. The step itself
    // reloads the timer, to 40 in flight.
    void step() {
        game_state.saucer_timer = 0;
        saucer_step();
    }
};

TEST_F(SaucerTest, ResetIdlesWithACountdownFromOneDraw) {
    s.flags = OBJ_ACTIVE;
    run_variables.random_state = 1;  // draws 1280
    saucer_reset();
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(s.timer, 11000 + 1280);
    // The generator's state is also the number last drawn, so 1280 shows that exactly one draw was
    // made; a second would have left 25, as in the first launch case below.
    EXPECT_EQ(run_variables.random_state, 1280);
}

TEST_F(SaucerTest, TheCountdownAdvancesOnEverySecondCallAndLaunchesAtZero) {
    // Each call steps count down first, and from 0 it wraps to 255. Calls 2 and 4 reach 254 and
    // 252, which are even and take timer from 3 to 1; call 6 reaches 250 and takes it to 0.
    s.count = 0;
    s.timer = 3;
    for (int call = 1; call <= 5; ++call) saucer_appear();
    EXPECT_EQ(s.flags, 0) << "255, 253 and 251 are odd: three calls leave the countdown alone";
    EXPECT_EQ(s.timer, 1);
    saucer_appear();
    EXPECT_EQ(s.flags, OBJ_ACTIVE);
}

TEST_F(SaucerTest, TheLaunchDrawsCountdownSideShapeAndValueInThatOrder) {
    struct Case {
        uint16_t random_state;  // the four draws that follow
        uint16_t next_countdown;
        int8_t heading;
        ScreenOffset start;
        uint8_t column;
        const Sprite* frame;
        uint16_t value;
    };
    const Case kLaunches[] = {
        // 1280 -> 12280; 25 has bit 0: right; 32000 lacks bit 2: B; 113 -> 153.
        {1, 12280, +1, 0x02D0, 0, SPR_SAUCER_B, 153},
        // 64225 -> 17223; 26086 lacks bit 0: left; 32509 has bit 2: A; 61818 -> 100.
        {11570, 17223, -1, 0x031A, 74, SPR_SAUCER_A, 100},
    };
    for (const auto& c : kLaunches) {
        SetUp();
        run_variables.random_state = c.random_state;
        // count goes from 1 to 0, which is even, so this single call also takes timer from 1 to 0
        // and launches.
        s.timer = 1;
        s.count = 1;
        saucer_appear();
        EXPECT_EQ(s.flags, OBJ_ACTIVE);
        // The countdown to the following launch is drawn already here, as the first of the four
        // draws: 11000 + 1280 = 12280 in the first case.
        EXPECT_EQ(s.timer, c.next_countdown);
        EXPECT_EQ(s.heading, c.heading);
        // Even scan lines lie 80 bytes apart in the first bank, so row 18 starts at 18 / 2 * 80 =
        // 720 (0x02D0), and column 74 gives 794 (0x031A).
        EXPECT_EQ(s.screen_offset, c.start);
        EXPECT_EQ(s.row, SAUCER_ROW);
        EXPECT_EQ(s.column, c.column);
        EXPECT_EQ(s.frame, c.frame);
        EXPECT_EQ(s.count, 10);
        EXPECT_EQ(s.value, c.value);
        EXPECT_TRUE(blank(0, 0, 200, 80)) << "the first move draws it";
    }
}

TEST_F(SaucerTest, TheCountdownStandsStillWhileTheSaucerFliesOrShowsItsValue) {
    for (uint8_t flags : {OBJ_ACTIVE, OBJ_DYING}) {
        s.flags = flags;
        // With these values an idle saucer would launch at the first call, so a hundred calls
        // without a change show that the flags hold the countdown.
        s.timer = 1;
        s.count = 1;
        for (int call = 0; call < 100; ++call) saucer_appear();
        EXPECT_EQ(s.timer, 1);
        EXPECT_EQ(s.count, 1);
        EXPECT_EQ(s.flags, flags);
    }
}

TEST_F(SaucerTest, ACrossingIsDrawnFromTheSecondColumnAndEndsSilentlyAtTheFarEdge) {
    struct Case {
        int8_t heading;
        uint8_t start_column;
        uint8_t first_column;
        uint8_t last_column;
    };
    // The saucer is 6 bytes wide on an 80-byte line, so at column 74 it ends at the last byte, 79.
    constexpr Case kCrossings[] = {{+1, 0, 1, 74}, {-1, 74, 73, 0}};
    for (auto c : kCrossings) {
        SetUp();
        // Placed but not drawn, as a launch leaves it. The step moves before it draws, so no frame
        // appears at the start column.
        put_object(s, SPR_SAUCER_A, SAUCER_ROW, c.start_column);
        s.heading = c.heading;

        step();
        EXPECT_EQ(s.column, c.first_column);
        EXPECT_EQ(s.screen_offset, at(SAUCER_ROW, c.first_column));
        EXPECT_EQ(game_state.saucer_timer, 40);
        EXPECT_TRUE(playing(TUNE_SAUCER));

        int steps = 1;
        // The bound ends the loop if the column never meets its goal. Moving one column a step, 74
        // steps lead from 0 to 74 or back.
        while (s.column != c.last_column && steps < 100) {
            step();
            ++steps;
        }
        EXPECT_EQ(steps, 74);
        EXPECT_FALSE(blank(SAUCER_ROW, c.last_column, 14, 6));

        // Silence the flight tune first, or it would hide whether the removing step starts one.
        game_state.sound_playing = 0;
        step();
        EXPECT_EQ(s.flags, 0);
        EXPECT_EQ(game_state.sound_playing, 0) << "the removing step starts no tune";
        EXPECT_EQ(game_state.score, 0);
        EXPECT_TRUE(blank(0, 0, 200, 80));
    }
}

TEST_F(SaucerTest, TheIdleSaucerStillCountsItsAnimationBeforeItsFirstLaunch) {
    ASSERT_EQ(s.frame, nullptr);
    // The count is reloaded with 3 in place of 0, so the third step passes the reload while frame
    // is still null.
    for (uint8_t expected : {2, 1, 3, 2}) {
        step();
        EXPECT_EQ(s.anim_count, expected);
    }
    EXPECT_EQ(s.frame, nullptr);
    EXPECT_EQ(s.flags, 0);
}

// Where the saucer's leading bytes run into an object: columns 36 and on, right of a saucer at 30.
TEST_F(SaucerTest, ReactionsByTheKindFound) {
    struct Case {
        const char* what;
        uint8_t slot;
        uint8_t saucer_flags_after;
    };
    const Case kKinds[] = {
        {"invader", SLOT_FIRST_INVADER, 0},
        {"bomb", SLOT_FIRST_BOMB, OBJ_ACTIVE},
        {"shield", SLOT_FIRST_SHIELD, OBJ_ACTIVE},
        {"missile", SLOT_MISSILE, OBJ_DYING},
        {"ship", SLOT_SHIP, OBJ_DYING},
    };
    for (const auto& c : kKinds) {
        SetUp();
        // The saucer covers bytes 30 to 35. The step to column 31 makes byte 36 its leading one,
        // which is the block's left edge.
        put_drawn(run_variables.object_table[c.slot], &SOLID_BLOCK, SAUCER_ROW, 36);
        flying(+1, 30, SPR_SAUCER_B);

        step();

        EXPECT_EQ(s.flags, c.saucer_flags_after) << c.what;
        // Even a hit scores nothing yet: the value is added when the hit display ends.
        EXPECT_EQ(game_state.score, 0) << c.what;
        if (c.saucer_flags_after == OBJ_DYING) {
            EXPECT_TRUE(playing(TUNE_SAUCER_HIT)) << c.what << ": the hit comes last";
            EXPECT_EQ(s.frame, SPR_EXPLOSION);
        }
        if (c.slot == SLOT_SHIP) {
            EXPECT_TRUE(ship().flags & OBJ_DYING) << "the ship is lost";
        }
        if (c.slot == SLOT_MISSILE) {
            EXPECT_EQ(missile().flags, 0) << "the missile is removed";
        }
    }
}

// The first move draws the whole saucer where nothing of it stood: an object anywhere under that
// first frame is met, not only one at its leading bytes.
TEST_F(SaucerTest, TheFirstDrawMeetsWhatItCovers) {
    struct Case {
        int8_t heading;
        uint8_t ship_column;  // SOLID_BLOCK is 6 bytes wide
        unsigned ship_row;
        const Sprite* frame;
    };
    // The saucer moves before this draw, so it covers bytes 1 to 6 going right and 73 to 78 going
    // left. A ship at 0 to 5 misses the leading byte 6, and one at 74 to 79 misses the leading
    // byte 73; both still lie under the rest of the frame.
    const Case kCases[] = {
        {+1, 0, SAUCER_ROW, SPR_SAUCER_A},      // the ship at columns 0..5
        {+1, 0, SAUCER_ROW + 8, SPR_SAUCER_B},  // only the saucer's lowest row meets it
        {+1, 1, SAUCER_ROW, SPR_SAUCER_B},      // exactly under the first frame
        {-1, 74, SAUCER_ROW, SPR_SAUCER_A},     // the ship at columns 74..79
        {-1, 74, SAUCER_ROW + 12, SPR_SAUCER_A},
    };
    for (const auto& c : kCases) {
        SetUp();
        put_drawn(ship(), &SOLID_BLOCK, c.ship_row, c.ship_column);
        // As the launch leaves it: at its edge, not yet drawn.
        put_object(s, c.frame, SAUCER_ROW, c.heading > 0 ? 0 : 74);
        s.heading = c.heading;

        step();

        EXPECT_TRUE(ship().flags & OBJ_DYING) << int{c.heading} << " " << int{c.ship_column};
        EXPECT_EQ(s.flags, OBJ_DYING) << int{c.heading} << " " << int{c.ship_column};
    }
}

TEST_F(SaucerTest, AnInvaderMakesTheSaucerVanishWithoutScore) {
    GameObject& invader =
        put_drawn(run_variables.object_table[SLOT_FIRST_INVADER], &SOLID_BLOCK, SAUCER_ROW, 36);
    flying(+1, 30, SPR_SAUCER_B);

    step();

    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(invader.flags, OBJ_ACTIVE);
    // Bytes 31 to 36 are where the step had moved the saucer; erasing it there also wipes the left
    // edge of the invader's block.
    EXPECT_TRUE(blank(SAUCER_ROW, 31, 10, 6));
}

// Quiet (Q) only stops the tunes: the display keeps its own timer.
TEST_F(SaucerTest, AHitShowsTheValueTenTimesAndScoresIt1660TicksLaterWithOrWithoutSound) {
    for (bool quiet : {false, true}) {
        SetUp();
        install_tick_handler();
        ASSERT_TRUE(ticks_run());
        if (quiet) game_state.toggled_controls |= CTL_QUIET;
        // A score unit is worth 5 points: 153 * 5 = 765, hence the digits 7, 6 and 5 below.
        flying(+1, 30, SPR_SAUCER_A).value = 153;  // 765 points
        const ScreenOffset place = s.screen_offset;

        saucer_hit();
        const uint64_t hit_tick = pc::ticks();
        EXPECT_EQ(s.flags, OBJ_DYING);
        EXPECT_EQ(playing(TUNE_SAUCER_HIT), !quiet);
        EXPECT_TRUE(shows(SPR_EXPLOSION, place));

        int values_shown = 0;
        int explosions_shown = 0;
        uint64_t scored_after_ticks = 0;
        for (int tick = 0; tick < 3000 && s.flags != 0; ++tick) {
            pc::advance_to_next_tick();
            // saucer_step is called on every tick but acts only when its timer is due; a changed
            // counter marks those calls. Odd counts show the value, even ones the explosion.
            const uint16_t counter_before = s.counter;
            saucer_step();
            if (s.flags == 0) {
                scored_after_ticks = pc::ticks() - hit_tick;
            } else if (s.counter != counter_before && (s.counter & 1)) {
                ++values_shown;
                EXPECT_TRUE(shows(DIGIT_SPRITES[7], place));
                EXPECT_TRUE(shows(DIGIT_SPRITES[6], place + 2));
                EXPECT_TRUE(shows(DIGIT_SPRITES[5], place + 4));
                EXPECT_EQ(playing(TUNE_SAUCER_HIT), !quiet);
            } else if (s.counter != counter_before) {
                ++explosions_shown;
                EXPECT_TRUE(shows(s.frame, place));
            }
        }
        EXPECT_EQ(values_shown, 10) << quiet;
        // The explosion drawn by saucer_hit itself was checked before the loop and is not among
        // these ten.
        EXPECT_EQ(explosions_shown, 10) << quiet;
        EXPECT_EQ(scored_after_ticks, 1660u) << quiet;
        EXPECT_EQ(game_state.score, 153) << quiet;
        EXPECT_TRUE(blank(SAUCER_ROW, 30, 16, 6)) << quiet;
    }
}

}  // namespace

}  // namespace game
