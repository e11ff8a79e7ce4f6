/*
 * Exercises the ship's missile from the press of the control to its removal. missile_fire_check
 * runs once per pass and compares held_controls with the reading it kept in the missile record, so
 * only a new press, or the countdown for automatic fire, starts a shot. missile_step moves a
 * flying missile up one line whenever missile_timer has run out and deals with whatever it meets;
 * missile_remove takes it off the screen and starts the automatic countdown. The tests set the
 * timer and controls by hand, so no ticks or keys are needed.
 */
#include "game/play/missile.hpp"

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/screen.hpp"
#include "game/game_fixture.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/objects_helpers.hpp"
#include "game/play/objects.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

bool blank_column(unsigned row, unsigned column, unsigned rows) {
    return blank(row, column, rows, 1);
}

constexpr uint8_t STALE = 0x55;  // a byte that no drawing has written

class MissileTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        missile_reset();
    }

    GameObject& put_ship(uint8_t row, uint8_t column, uint8_t flags = OBJ_ACTIVE) {
        return put_object(SLOT_SHIP, SPR_SHIP, row, column, flags);
    }

    // A missile in flight with its top edge at (row, column), due to step.
    GameObject& put_missile(uint8_t row, uint8_t column) {
        // missile_step returns at once while the timer is running, so it is cleared to make the
        // next call move.
        game_state.missile_timer = 0;
        return put_object(SLOT_MISSILE, SPR_MISSILE, row, column);
    }

    // One press of the fire control, seen by one pass.
    void press() {
        game_state.held_controls = CTL_FIRE;
        missile_fire_check();
    }
};

TEST_F(MissileTest, APressFiresFromTheNoseOfAShipInPlayLowEnough) {
    struct Case {
        uint8_t ship_row, ship_column, ship_flags;
        bool fires;
        uint8_t row, column;  // of the missile, when fired
    };
    // The missile starts 10 lines above the ship's top and 3 columns in: (100, 74) gives (90, 77).
    // Row 35 is the highest from which the ship may fire, with the missile at 25; at 34 the press
    // is refused.
    constexpr Case kCases[] = {
        {35, 0, OBJ_ACTIVE, true, 25, 3},
        {100, 74, OBJ_ACTIVE, true, 90, 77},
        {183, 40, OBJ_ACTIVE, true, 173, 43},
        {34, 40, OBJ_ACTIVE, false, 0, 0},
        {100, 40, OBJ_ACTIVE | OBJ_DYING, false, 0, 0},
        {100, 40, 0, false, 0, 0},
    };
    for (auto c : kCases) {
        load_game_variables();
        missile_reset();
        put_ship(c.ship_row, c.ship_column, c.ship_flags);
        game_state.hold_countdown = 5;
        if (c.fires) {
            // Stale bytes under all 13 lines of the missile show that drawing it replaces what was
            // there and does not mix with it.
            for (uint8_t r = 0; r < 13; ++r) set_screen(c.row + r, c.column, STALE);
        }
        press();
        const GameObject& m = missile();
        // The reading is kept even when no shot follows, which is what makes a refused press count
        // as used up.
        EXPECT_EQ(m.count, CTL_FIRE) << int(c.ship_row);
        EXPECT_EQ(m.counter, 0) << int(c.ship_row);
        if (!c.fires) {
            EXPECT_EQ(m.flags, 0) << int(c.ship_row) << " " << int(c.ship_flags);
            EXPECT_EQ(game_state.hold_countdown, 5);
            continue;
        }
        EXPECT_EQ(m.flags, OBJ_ACTIVE) << int(c.ship_row);
        EXPECT_EQ(m.row, c.row);
        EXPECT_EQ(m.column, c.column);
        EXPECT_EQ(m.screen_offset, at(c.row, c.column));
        EXPECT_TRUE(shows(m.frame, c.row, c.column)) << int(c.ship_row);
        EXPECT_EQ(game_state.tune_start, TUNE_MISSILE_FIRED.notes);
        EXPECT_EQ(game_state.hold_countdown, 0);
    }
}

TEST_F(MissileTest, APressHasToBeRepeatedOnceTheShipMayFire) {
    GameObject& s = put_ship(34, 40);
    press();
    s.row = 35;
    // The refusal at row 34 left the control recorded as held, so reaching row 35 is not enough to
    // fire.
    missile_fire_check();  // still held: not a new press
    EXPECT_EQ(missile().flags, 0);
    game_state.held_controls = 0;
    // A pass has to see the release; otherwise the next press would look like the same one still
    // held.
    missile_fire_check();
    press();
    EXPECT_EQ(missile().flags, OBJ_ACTIVE);
}

TEST_F(MissileTest, APressWhileAMissileFliesDoesNothing) {
    put_ship(100, 40);
    press();
    GameObject& m = missile();
    m.row = 60;  // it has flown on
    m.screen_offset = at(60, 43);
    game_state.held_controls = 0;
    missile_fire_check();
    // Cleared so that a second shot would be noticed by its tune as well as by the missile jumping
    // back to the ship.
    game_state.tune_start = nullptr;
    press();
    EXPECT_EQ(m.row, 60);
    EXPECT_EQ(m.screen_offset, at(60, 43));
    EXPECT_EQ(m.counter, 0);
    EXPECT_EQ(game_state.tune_start, nullptr);
}

TEST_F(MissileTest, HoldingTheControlFiresAgainOnThe600thPassAfterARemoval) {
    put_ship(100, 40);
    press();
    missile_remove();
    // The countdown starts at the removal, not at the shot, so the time a missile spends in flight
    // does not shorten the wait.
    EXPECT_EQ(missile().counter, AUTO_FIRE_PASSES);
    for (int pass = 1; pass < 600; ++pass) {
        missile_fire_check();
        ASSERT_EQ(missile().flags, 0) << pass;
    }
    missile_fire_check();
    EXPECT_EQ(missile().flags, OBJ_ACTIVE);
    EXPECT_EQ(missile().counter, 0);
}

TEST_F(MissileTest, AReleaseCancelsTheAutomaticShot) {
    put_ship(100, 40);
    press();
    missile_remove();
    for (int pass = 0; pass < 300; ++pass) missile_fire_check();
    game_state.held_controls = 0;
    // Well past the 600th pass, so a countdown that was only paused by the release would have
    // fired by now.
    for (int pass = 0; pass < 1000; ++pass) missile_fire_check();
    EXPECT_EQ(missile().flags, 0);
    EXPECT_EQ(missile().counter, 0);
}

TEST_F(MissileTest, AnAutomaticShotThatFindsTheShipDyingIsNotTriedAgain) {
    GameObject& s = put_ship(100, 40);
    press();
    missile_remove();
    s.flags = OBJ_ACTIVE | OBJ_DYING;
    // The 600th pass spends the countdown on a ship that cannot fire. Nothing starts it again, so
    // holding on for 1000 more passes brings no shot.
    for (int pass = 0; pass < 600; ++pass) missile_fire_check();
    s.flags = OBJ_ACTIVE;
    for (int pass = 0; pass < 1000; ++pass) missile_fire_check();
    EXPECT_EQ(missile().flags, 0);
}

TEST_F(MissileTest, FromRow35ItClimbsToRow18AndGoesAtTheNextStep) {
    put_ship(35, 40);
    press();
    GameObject& m = missile();
    ASSERT_EQ(m.row, 25);
    // Seven steps of one line from 25 to 18, each reloading the timer with 7. Row 18 is still a
    // place to fly in; the missile goes only when it is due to leave it.
    for (int expected = 24; expected >= 18; --expected) {
        game_state.missile_timer = 0;
        missile_step();
        EXPECT_EQ(m.row, expected);
        EXPECT_EQ(m.flags, OBJ_ACTIVE) << expected;
        EXPECT_EQ(game_state.missile_timer, 7);
        EXPECT_TRUE(shows(m.frame, m.row, 43)) << expected;
    }
    EXPECT_TRUE(blank_column(31, 43, 7));  // every line it left is clear behind it
    game_state.missile_timer = 0;
    missile_step();
    EXPECT_EQ(m.flags, 0);
    EXPECT_EQ(m.row, 18);
    EXPECT_EQ(m.counter, AUTO_FIRE_PASSES);
    EXPECT_TRUE(blank_column(18, 43, 13));
}

TEST_F(MissileTest, WaitsForItsTimer) {
    GameObject& m = put_missile(100, 40);
    game_state.missile_timer = 1;
    missile_step();
    // Neither the position nor the animation count changes, so the wait comes before all other
    // work of the step.
    EXPECT_EQ(m.row, 100);
    EXPECT_EQ(m.anim_count, 3);
}

TEST_F(MissileTest, WhatTheMissileMeetsDecidesWhetherItFliesOn) {
    struct Case {
        const char* name;
        uint8_t slot;  // SLOT_MISSILE: the byte belongs to no object
        const Sprite* frame;
        uint8_t flags;
        uint8_t flags_after;  // of the object met
        bool removed;
        const SoundSequence* tune;  // nullptr: none started
    };
    // A byte that belongs to no object is flown through. Everything else stops the missile, but a
    // shield stays, a bomb goes, and a dying invader is neither scored nor hit again. The saucer
    // is left with OBJ_DYING alone, and its hit adds nothing to the score yet.
    const Case kCases[] = {
        {"stray byte", SLOT_MISSILE, nullptr, 0, 0, false, nullptr},
        {"bomb", SLOT_FIRST_BOMB, SPR_BOMB, OBJ_ACTIVE, 0, true, &TUNE_MISSILE_STOPPED},
        {"shield", SLOT_FIRST_SHIELD + 2, SPR_SHIELD, OBJ_ACTIVE, OBJ_ACTIVE, true,
         &TUNE_MISSILE_STOPPED},
        {"dying invader", SLOT_FIRST_INVADER + 12, SPR_EXPLOSION, OBJ_ACTIVE | OBJ_DYING,
         OBJ_ACTIVE | OBJ_DYING, true, nullptr},
        {"saucer", SLOT_SAUCER, SPR_SAUCER_B, OBJ_ACTIVE, OBJ_DYING, true, &TUNE_SAUCER_HIT},
    };
    for (auto c : kCases) {
        load_game_variables();
        missile_reset();
        game_state.bombs_in_flight = 1;
        GameObject& m = put_missile(100, 40);
        // The object's rectangle holds the line above the missile at its column.
        if (c.slot != SLOT_MISSILE) put_object(c.slot, c.frame, 93, 39, c.flags);
        // The step finds an obstacle by a byte on the line it enters; the object's record then
        // tells what was struck.
        set_screen(99, 40, 0x0C);
        missile_step();
        EXPECT_EQ(m.row, 99) << c.name;
        EXPECT_EQ(m.flags, c.removed ? 0 : OBJ_ACTIVE) << c.name;
        EXPECT_EQ(game_state.score, 0) << c.name;
        if (c.removed) {
            EXPECT_EQ(m.counter, AUTO_FIRE_PASSES) << c.name;
            // The erase takes the struck byte with it.
            EXPECT_TRUE(blank_column(99, 40, 14)) << c.name;
        } else {
            EXPECT_TRUE(shows(m.frame, 99, 40)) << c.name;
        }
        if (c.slot != SLOT_MISSILE) {
            EXPECT_EQ(run_variables.object_table[c.slot].flags, c.flags_after) << c.name;
        }
        EXPECT_EQ(game_state.tune_start, c.tune ? c.tune->notes : nullptr) << c.name;
    }
}

TEST_F(MissileTest, TheFirstShotEndsTheHoldAfterAnEntryWhenNothingElseMoves) {
    put_ship(100, 40);
    game_state.hold_countdown = 1500;
    game_state.play_hold = 1;
    press();
    EXPECT_EQ(missile().flags, OBJ_ACTIVE);
    // Both values are cleared by the same press. If the new missile were counted first, it would
    // itself be something in motion and keep play_hold set.
    EXPECT_EQ(game_state.hold_countdown, 0);
    // The hold was looked at before the missile counted as flying.
    EXPECT_EQ(game_state.play_hold, 0);
}

TEST_F(MissileTest, TheFirstShotKeepsTheHoldWhileABombFalls) {
    put_ship(100, 40);
    game_state.hold_countdown = 1500;
    game_state.play_hold = 1;
    game_state.bombs_in_flight = 1;
    press();
    // The shot ends the countdown in either case; the bomb in flight only keeps play_hold from
    // being released.
    EXPECT_EQ(game_state.hold_countdown, 0);
    EXPECT_NE(game_state.play_hold, 0);
}

}  // namespace

}  // namespace game
