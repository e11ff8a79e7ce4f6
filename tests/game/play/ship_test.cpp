#include "game/play/ship.hpp"

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/drawing.hpp"
#include "game/display/screen.hpp"
#include "game/display/text.hpp"
#include "game/game_fixture.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/tick.hpp"
#include "game/objects_helpers.hpp"
#include "game/play/bombs.hpp"
#include "game/play/objects.hpp"
#include "game/play/saucer.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"
#include "pc/pc.hpp"

namespace game {

namespace {

// What the previous pass left on the screen: 0x55 marks bytes that no drawing has written.
constexpr uint8_t STALE = 0x55;

class ShipTest : public GameTest {
  protected:
    // A ship in play at (row, column), drawn there, ready to step.
    GameObject& put_ship(uint8_t row, uint8_t column, uint8_t flags = OBJ_ACTIVE) {
        GameObject& s = put_object(SLOT_SHIP, SPR_SHIP, row, column, flags);
        s.anim_count = 3;
        game_state.ship_timer = 0;
        return s;
    }
};

TEST_F(ShipTest, OneStepMovesWithinTheBoundsAndShortensTheWaitPerVerticalMove) {
    struct Case {
        uint8_t row, column;
        ControlMask held;
        uint8_t new_row, new_column;
        int16_t timer;  // ship_step_delay is 29 at level 3
    };
    constexpr Case kCases[] = {
        {100, 0, CTL_LEFT, 100, 0, 29},
        {100, 1, CTL_LEFT, 100, 0, 29},
        {100, 74, CTL_RIGHT, 100, 74, 29},
        {100, 73, CTL_RIGHT, 100, 74, 29},
        {18, 30, CTL_UP, 18, 30, 29},
        {19, 30, CTL_UP, 18, 30, 14},
        {183, 30, CTL_DOWN, 183, 30, 29},
        {182, 30, CTL_DOWN, 183, 30, 14},
        {100, 30, CTL_UP | CTL_DOWN, 100, 30, 7},
        {100, 30, CTL_LEFT | CTL_RIGHT, 100, 30, 29},
        {100, 30, CTL_LEFT | CTL_UP, 99, 29, 14},
        {100, 30, 0, 100, 30, 29},
    };
    for (auto c : kCases) {
        GameObject& s = put_ship(c.row, c.column);
        fill(0, 0, 200, 80, 0);
        fill(c.row, c.column, 16, 6, STALE);
        game_state.held_controls = c.held;
        ship_step();
        EXPECT_EQ(s.row, c.new_row) << int(c.row) << "," << int(c.column) << " " << int(c.held);
        EXPECT_EQ(s.column, c.new_column) << int(c.row) << "," << int(c.column);
        EXPECT_EQ(s.screen_offset, at(c.new_row, c.new_column));
        EXPECT_EQ(game_state.ship_timer, c.timer) << int(c.row) << "," << int(c.column);
        // Moved or not, the step leaves the frame it animated to on the screen at the new place.
        EXPECT_TRUE(shows(s.frame, c.new_row, c.new_column)) << int(c.row) << "," << int(c.column);
    }
}

TEST_F(ShipTest, WaitsForItsTimerAndStandsStillBetweenShips) {
    GameObject& s = put_ship(100, 30);
    game_state.held_controls = CTL_LEFT;
    game_state.ship_timer = 1;
    ship_step();
    EXPECT_EQ(s.column, 30);
    EXPECT_EQ(s.anim_count, 3);  // not even animated

    s.flags = 0;
    game_state.ship_timer = -5;
    ship_step();
    EXPECT_EQ(s.column, 30);
    EXPECT_EQ(game_state.ship_timer, 29);  // the timer is reloaded all the same
}

TEST_F(ShipTest, AContactOnTheLeftMoveEndsTheStep) {
    GameObject& s = put_ship(100, 30);
    // A stray byte that belongs to no object, just left of the ship's ninth row.
    set_screen(108, 29, 0x30);
    game_state.held_controls = CTL_LEFT | CTL_RIGHT | CTL_UP | CTL_DOWN;
    ship_step();
    EXPECT_EQ(s.column, 29);
    EXPECT_EQ(s.row, 100);
    EXPECT_EQ(game_state.ship_timer, 29);  // no vertical move halved it
    EXPECT_EQ(s.flags, OBJ_ACTIVE);
}

TEST_F(ShipTest, AShieldHoldsTheShipBackAndBumps) {
    GameObject& s = put_ship(100, 30);
    GameObject& shield = put_object(SLOT_FIRST_SHIELD, SPR_SHIELD, 116, 28);
    set_screen(116, 32, 0x0C);  // a byte of the shield's top line
    game_state.held_controls = CTL_DOWN;
    ship_step();
    EXPECT_EQ(s.row, 101);  // it still made the move that touched the shield
    EXPECT_EQ(game_state.ship_timer, 14 + 4 * 29);
    EXPECT_EQ(game_state.sound_playing, 1);
    EXPECT_EQ(game_state.tune_start, TUNE_SHIELD_BUMP.notes);
    EXPECT_EQ(s.flags, OBJ_ACTIVE);
    EXPECT_EQ(shield.flags, OBJ_ACTIVE);
}

TEST_F(ShipTest, RunningIntoAnInvaderABombOrTheSaucerLosesTheShip) {
    struct Case {
        uint8_t slot;
        const Sprite* frame;
        uint8_t flags_after;  // of the object that was met
        ScoreUnits score;     // at once: the saucer's value comes with its display
    };
    const Case kCases[] = {
        {SLOT_FIRST_INVADER + 40, SPR_INVADER_ROW5, OBJ_ACTIVE | OBJ_DYING, 10},
        {SLOT_FIRST_BOMB + 1, SPR_BOMB, 0, 0},
        {SLOT_SAUCER, SPR_SAUCER_A, OBJ_DYING, 0},
    };
    for (auto c : kCases) {
        load_game_variables();
        fill(0, 0, 200, 80, 0);
        game_state.formation_delay = 200;
        game_state.bombs_in_flight = 1;
        GameObject& s = put_ship(100, 30);
        // The object stands right of the ship; its byte is where the ship's top row enters.
        GameObject& met = put_object(c.slot, c.frame, 95, 36);
        met.value = 10;
        set_screen(100, 36, 0x03);
        game_state.held_controls = CTL_RIGHT | CTL_UP;
        ship_step();
        EXPECT_EQ(s.column, 31) << int(c.slot);
        EXPECT_EQ(s.row, 100) << int(c.slot);
        EXPECT_EQ(s.flags, OBJ_ACTIVE | OBJ_DYING) << int(c.slot);
        EXPECT_EQ(s.steps, 22) << int(c.slot);
        EXPECT_EQ(met.flags, c.flags_after) << int(c.slot);
        EXPECT_EQ(game_state.score, c.score) << int(c.slot);
        EXPECT_NE(game_state.play_hold, 0) << int(c.slot);
    }
}

TEST_F(ShipTest, TheDyingShipBlinksThroughTheColoursAndThenIsGone) {
    run_variables.colour_monitor = 1;
    game_state.wave_number = 3;
    GameObject& s = put_ship(100, 30);
    ship_lost();
    for (int expected = 21; expected >= 0; --expected) {
        fill(100, 30, 16, 6, STALE);
        game_state.tune_start = nullptr;
        game_state.ship_timer = 0;
        ship_step();
        EXPECT_EQ(s.steps, expected);
        EXPECT_EQ(game_state.ship_timer, 45);
        EXPECT_EQ(s.flags, OBJ_ACTIVE | OBJ_DYING);
        EXPECT_EQ(pc::cga_colour_select() & 0x0F, expected % 16) << expected;
        if (expected % 2 == 1) {
            EXPECT_TRUE(shows(s.frame, 100, 30)) << expected;
            EXPECT_EQ(game_state.tune_start, TUNE_SHIP_HIT.notes) << expected;
        } else {
            EXPECT_TRUE(blank(100, 30, 16, 6)) << expected;
            EXPECT_EQ(game_state.tune_start, nullptr) << expected;
        }
    }
    game_state.ship_timer = 0;
    ship_step();
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(pc::cga_colour_select() & 0x0F, 1);  // the wave's colour again
}

TEST_F(ShipTest, OnAMonochromeMonitorTheDyingShipBlinksWithoutTheBackground) {
    run_variables.colour_monitor = 1;
    set_background(7);
    run_variables.colour_monitor = 0;
    game_state.wave_number = 2;
    GameObject& s = put_ship(100, 30);
    ship_lost();
    for (int expected = 21; expected >= -1; --expected) {
        game_state.ship_timer = 0;
        ship_step();
        EXPECT_EQ(pc::cga_colour_select() & 0x0F, 7) << expected;
        if (expected >= 0) {
            EXPECT_EQ(expected % 2 == 1, shows(s.frame, 100, 30)) << expected;
            EXPECT_EQ(expected % 2 == 0, blank(100, 30, 16, 6)) << expected;
        }
    }
    EXPECT_EQ(s.flags, 0);
}

// A bomb falling onto the dying ship, or the saucer flying into it: only pixels are sensed, so
// the ship is lost again while it is drawn (odd steps) and passed through while it is erased.
TEST_F(ShipTest, ADyingShipIsLostAgainOnlyWhileItIsDrawn) {
    struct Case {
        const char* mover;
        int dying_steps;  // steps of the sequence run before the mover meets the ship
        bool lost_again;
    };
    constexpr Case kCases[] = {
        {"bomb", 1, true},     // steps 21: drawn
        {"bomb", 2, false},    // steps 20: erased
        {"saucer", 1, true},   // steps 21
        {"saucer", 4, false},  // steps 18
    };
    for (auto c : kCases) {
        load_game_variables();
        fill(0, 0, 200, 80, 0);
        const bool bomb = c.mover[0] == 'b';
        // The saucer flies on row 18 only; the bomb meets the ship lower down.
        const uint8_t ship_row = bomb ? 100 : SAUCER_ROW;
        GameObject& s = put_ship(ship_row, 30);
        s.frame = &SOLID_BLOCK;
        draw_sprite(s.frame, s.screen_offset);
        game_state.formation_delay = 100;
        ship_lost();
        for (int i = 0; i < c.dying_steps; ++i) {
            game_state.ship_timer = 0;
            ship_step();
        }
        const int8_t steps_before = static_cast<int8_t>(s.steps);

        GameObject* mover = nullptr;
        if (bomb) {
            // Its last line enters the ship's ninth line at the next step.
            mover = &put_object(SLOT_FIRST_BOMB, SPR_BOMB, 101, 31);
            game_state.bombs_in_flight = 1;
            game_state.bomb_timer = 0;
            bomb_step();
        } else {
            // Its leading column enters the ship's left column at the next step.
            mover = &put_object(SLOT_SAUCER, SPR_SAUCER_B, SAUCER_ROW, 24);
            mover->heading = +1;
            draw_sprite(mover->frame, mover->screen_offset);
            game_state.saucer_timer = 0;
            saucer_step();
        }

        const char* what = c.lost_again ? " drawn" : " erased";
        EXPECT_EQ(s.flags, OBJ_ACTIVE | OBJ_DYING) << c.mover << what;
        EXPECT_EQ(static_cast<int8_t>(s.steps), c.lost_again ? 22 : steps_before)
            << c.mover << what;
        EXPECT_EQ(game_state.formation_delay, c.lost_again ? 124 : 112) << c.mover << what;
        if (bomb) {
            EXPECT_EQ(mover->flags, c.lost_again ? 0 : OBJ_ACTIVE) << c.mover << what;
            EXPECT_EQ(game_state.bombs_in_flight, c.lost_again ? 0 : 1) << c.mover << what;
        } else {
            EXPECT_EQ(mover->flags, c.lost_again ? OBJ_DYING : OBJ_ACTIVE) << c.mover << what;
        }
    }
}

TEST_F(ShipTest, ALossDuringTheSequenceStartsItAgainAndSlowsTheFormationAgain) {
    GameObject& s = put_ship(100, 30);
    game_state.formation_delay = 100;
    game_state.hold_countdown = 700;
    ship_lost();
    EXPECT_EQ(game_state.formation_delay, 112);
    EXPECT_EQ(game_state.hold_countdown, 0);
    for (int i = 0; i < 5; ++i) {
        game_state.ship_timer = 0;
        ship_step();
    }
    EXPECT_EQ(s.steps, 17);
    ship_lost();
    EXPECT_EQ(s.steps, 22);
    EXPECT_EQ(game_state.formation_delay, 124);
    EXPECT_EQ(s.flags, OBJ_ACTIVE | OBJ_DYING);
}

TEST_F(ShipTest, ALossSlowsTheFormationToAtMost500) {
    struct Case {
        int16_t before, after;
    };
    constexpr Case kCases[] = {{495, 500}, {488, 500}, {500, 500}, {487, 499}, {5, 17}};
    for (auto c : kCases) {
        put_ship(100, 30);
        game_state.formation_delay = c.before;
        ship_lost();
        EXPECT_EQ(game_state.formation_delay, c.after) << c.before;
    }
}

TEST_F(ShipTest, ReserveIconsStackFromColumn25AndStopAtSix) {
    fill(0, 0, 16, 80, STALE);
    ship_reset();
    for (int i = 0; i < 7; ++i) ship_add_reserve();
    GameObject& s = ship();
    EXPECT_EQ(static_cast<int8_t>(s.count), 6);
    EXPECT_EQ(s.link, 25 + 6 * 7);
    for (uint8_t column : {25, 32, 39, 46, 53, 60})
        EXPECT_TRUE(shows(SPR_SHIP, 0, column)) << int(column);
    EXPECT_EQ(screen(0, 67), STALE);  // the seventh was not kept
}

TEST_F(ShipTest, DeployReportsNoneLeftAndLeavesTheCountAtMinusOne) {
    ship_reset();
    EXPECT_FALSE(ship_deploy());
    EXPECT_EQ(static_cast<int8_t>(ship().count), -1);
    EXPECT_EQ(ship().flags, 0);
}

TEST_F(ShipTest, DeployDoesNothingWhileAShipIsInPlayOrDying) {
    ship_reset();
    ship_add_reserve();
    for (uint8_t flags : {OBJ_ACTIVE, static_cast<uint8_t>(OBJ_ACTIVE | OBJ_DYING)}) {
        ship().flags = flags;
        EXPECT_TRUE(ship_deploy());
        EXPECT_EQ(ship().count, 1);
        EXPECT_EQ(ship().link, 32);
    }
}

TEST_F(ShipTest, TheNextShipSlidesDownOutOfTheRightmostIconInto18Lines) {
    install_tick_handler();
    ship_reset();
    for (int i = 0; i < 3; ++i) ship_add_reserve();
    fill(0, 39, 16, 6, STALE);  // the rightmost icon, whatever its art
    // The entry spins on the timer: make sure ticks arrive rather than spin for ever.
    game_state.ship_timer = 1;
    machine::wait_for_interrupt();
    ASSERT_EQ(game_state.ship_timer, 0) << "no tick reached the game's handler";
    const uint64_t start = pc::ticks();
    EXPECT_TRUE(ship_deploy());
    // One tick to take the timer below 0, then 16 ticks for each of the other 17 lines.
    EXPECT_EQ(pc::ticks() - start, 1u + 17u * 16u);
    GameObject& s = ship();
    EXPECT_EQ(s.row, 18);
    EXPECT_EQ(s.column, 39);
    EXPECT_EQ(s.screen_offset, at(18, 39));
    EXPECT_EQ(s.flags, OBJ_ACTIVE);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.link, 39);
    EXPECT_EQ(game_state.ship_timer, 15);
    EXPECT_EQ(game_state.hold_countdown, 1);
    EXPECT_NE(game_state.play_hold, 0);
    EXPECT_TRUE(blank(0, 39, 18, 6));  // the icon is wiped away line by line
    EXPECT_TRUE(shows(s.frame, 18, 39));
    EXPECT_TRUE(shows(SPR_SHIP, 0, 32));  // the other icons stay
}

}  // namespace

}  // namespace game
