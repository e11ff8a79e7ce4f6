/*
 * Drives autopilot_step one call at a time and reads back the controls and search state it leaves
 * in game_state. The cases place the ship, bombs, invaders or stray screen bytes by hand, then
 * compare held_controls and the autopilot fields with expected values. They follow the ship from
 * its entry run, sideways to a wall and then down, to the hunt for a target column with its dodges
 * and blocked lanes. A second call in a case starts from what the first one left, so the order of
 * steps matters; loops over a table call SetUp again to drop that state.
 */
#include "game/play/autopilot.hpp"

#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/play/objects.hpp"
#include "game/play/ship.hpp"
#include "game/state/game_state.hpp"
#include "game_fixture.hpp"

namespace game {

namespace {

// Demo mode is on for every case unless the case clears it, since without it a step leaves the
// controls alone. The helpers fill records in the object table and draw nothing.
class AutopilotTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        run_variables.demo_mode = 1;
    }
    // The offset follows the CGA's interleaved memory: even rows from 0, odd rows from 0x2000, 80
    // bytes a line within each half. Row 100, column 30 gives 50 * 80 + 30 = 4030; row 101 gives
    // 0x2000 more. It must agree with row and column, because the lane cases place their obstacles
    // relative to it.
    static void put_ship(uint8_t row, uint8_t column) {
        GameObject& s = ship();
        s.flags = OBJ_ACTIVE;
        s.row = row;
        s.column = column;
        s.screen_offset = static_cast<uint16_t>((row & 1 ? 0x2000 : 0) + (row / 2) * 80 + column);
    }
    // Gives no screen offset or frame, so a dodge has only the record's flags, row and column to
    // go by.
    static void put_bomb(uint8_t slot, uint8_t row, uint8_t column) {
        GameObject& b = run_variables.object_table[slot];
        b.flags = OBJ_ACTIVE;
        b.row = row;
        b.column = column;
    }
};

TEST_F(AutopilotTest, DoesNothingOutsideDemoMode) {
    run_variables.demo_mode = 0;
    // Up is a control no other case here expects from the autopilot, so finding it unchanged shows
    // that nothing was written.
    game_state.held_controls = CTL_UP;
    game_state.hold_countdown = 5;
    autopilot_step();
    EXPECT_EQ(game_state.held_controls, CTL_UP);
}

TEST_F(AutopilotTest, EntryRunPicksTheLeftWallOnlyWhenTheLeftLaneIsEmpty) {
    struct Case {
        uint16_t lane_byte;
        uint8_t direction;
        uint8_t column;
    };
    // Byte column 4 of scan line 36, column 5 of scan line 198, and nothing.
    constexpr Case kLanes[] = {{1444, CTL_RIGHT, SHIP_MAX_COLUMN},
                               {1445 + 80 * 81, CTL_RIGHT, SHIP_MAX_COLUMN},
                               {0, CTL_LEFT, 0}};
    for (auto c : kLanes) {
        // The last case needs an empty lane, so the bytes written for the first two must not
        // survive into it.
        SetUp();
        put_ship(18, 40);
        game_state.hold_countdown = 100;
        if (c.lane_byte != 0) machine::video_write(c.lane_byte, 0x40);
        autopilot_step();
        EXPECT_EQ(game_state.autopilot_entry_direction, c.direction) << c.lane_byte;
        EXPECT_EQ(game_state.autopilot_entry_column, c.column);
        EXPECT_EQ(game_state.held_controls, c.direction);
    }
}

TEST_F(AutopilotTest, EntryRunGoesSidewaysThenDownThenFiresBack) {
    put_ship(18, 5);
    game_state.hold_countdown = 100;
    game_state.autopilot_entry_direction = CTL_LEFT;
    autopilot_step();
    EXPECT_EQ(game_state.held_controls, CTL_LEFT);
    put_ship(18, 0);
    autopilot_step();
    EXPECT_EQ(game_state.held_controls, CTL_DOWN);
    // At the bottom row the entry run ends and the hunt is set up in the same step: the direction
    // is cleared and slot 2 supplies the first target column.
    put_ship(SHIP_MAX_ROW, 0);
    run_variables.object_table[2].column = 10;
    autopilot_step();
    // The target is 10 columns away, too far for the usual fire within three columns, so this shot
    // belongs to the end of the entry run.
    EXPECT_EQ(game_state.held_controls, CTL_RIGHT | CTL_FIRE);
    EXPECT_EQ(game_state.autopilot_entry_direction, 0);
    EXPECT_EQ(game_state.autopilot_target, 2);
    EXPECT_EQ(game_state.autopilot_scan_step, 1);
    EXPECT_EQ(game_state.autopilot_scan_restart, 2);
    EXPECT_EQ(game_state.autopilot_target_column, 10);
    EXPECT_EQ(game_state.autopilot_tracking, 1);
}

TEST_F(AutopilotTest, RightEntryHuntsBackwardFromTheTopRight) {
    put_ship(SHIP_MAX_ROW, SHIP_MAX_COLUMN);
    game_state.hold_countdown = 100;
    game_state.autopilot_entry_direction = CTL_RIGHT;
    game_state.autopilot_entry_column = SHIP_MAX_COLUMN;
    autopilot_step();
    EXPECT_EQ(game_state.held_controls, CTL_LEFT | CTL_FIRE);
    // The mirror of the left entry: the search starts at slot 10 and counts down, and running off
    // the low end sends it to 46 instead of 2.
    EXPECT_EQ(game_state.autopilot_target, 10);
    EXPECT_EQ(game_state.autopilot_scan_step, -1);
    EXPECT_EQ(game_state.autopilot_scan_restart, 46);
}

TEST_F(AutopilotTest, DodgesABombOverTheShip) {
    struct Case {
        uint8_t ship_column;
        uint8_t bomb_column;
        uint8_t dodge_to;
    };
    // A dodge moves the ship three columns from where it stands, 40 to 37 or 43, away from the
    // side the bomb is over. At column 2 going left would give -1, so it goes right to 5. A move
    // right is cut off at 72, which can turn it round: from 73 the sum is 76, and the result 72
    // lies one column to the left.
    constexpr Case kDodges[] = {
        {40, 42, 37},  // over ship columns 42..43: the right part, so go left
        {40, 45, 37},  // over 45..46, the far right
        {40, 41, 43},  // over 41..42: the left part, so go right
        {40, 39, 43},  // over 39..40
        {2, 5, 5},     // too near the left wall to go left
        {72, 74, 69},  // right part at 72
        {72, 72, 72},  // left part at 72: 75 is past the wall, so 72
        {73, 72, 72}, {74, 73, 72},
    };
    for (auto c : kDodges) {
        SetUp();
        put_ship(SHIP_MAX_ROW, c.ship_column);
        game_state.autopilot_target_column = c.ship_column;
        put_bomb(48, 180, c.bomb_column);
        autopilot_step();
        EXPECT_EQ(game_state.autopilot_tracking, 0)
            << int(c.ship_column) << "," << int(c.bomb_column);
        EXPECT_EQ(game_state.autopilot_target_column, c.dodge_to)
            << int(c.ship_column) << "," << int(c.bomb_column);
        // The dodge is 3 columns or less, so it fires too while no missile flies.
        EXPECT_TRUE(game_state.held_controls & CTL_FIRE);
    }
}

TEST_F(AutopilotTest, BombsHighUpOrBesideTheShipAreNotDanger) {
    struct Case {
        uint8_t row;
        uint8_t column;
    };
    // Row 171 is too high even straight above the ship, while row 180 in the dodge cases is low
    // enough. Column 46 is just clear on the right, one past the 45 that still counts as danger.
    constexpr Case kSafe[] = {{171, 40}, {190, 33}, {190, 46}};
    for (auto c : kSafe) {
        SetUp();
        put_ship(SHIP_MAX_ROW, 40);
        game_state.autopilot_target_column = 40;
        put_bomb(47, c.row, c.column);
        run_variables.object_table[2].flags = OBJ_ACTIVE;
        run_variables.object_table[2].column = 40;
        game_state.autopilot_target = 2;
        game_state.autopilot_scan_step = 1;
        autopilot_step();
        // Tracking tells the two outcomes apart: 1 means the target column belongs to an invader,
        // 0 that it is only a place to dodge to.
        EXPECT_EQ(game_state.autopilot_tracking, 1) << int(c.row) << "," << int(c.column);
    }
}

TEST_F(AutopilotTest, StaysWhileItsMissileFliesOrAnInvaderExplodes) {
    put_ship(SHIP_MAX_ROW, 30);
    game_state.autopilot_target_column = 30;
    missile().flags = OBJ_ACTIVE;
    autopilot_step();
    EXPECT_EQ(game_state.held_controls, 0);

    // With the missile gone but an explosion queued, the ship still does not move, yet it fires.
    // The same step, with 15 invaders left, also sets the search to run backward from slot 46.
    missile().flags = 0;
    game_state.explosion_queue.head = 12;
    game_state.invaders_left = 15;
    autopilot_step();
    EXPECT_EQ(game_state.held_controls, CTL_FIRE);
    EXPECT_EQ(game_state.autopilot_scan_step, -1);
    EXPECT_EQ(game_state.autopilot_target, 46);
    EXPECT_EQ(game_state.autopilot_scan_restart, 46);
}

TEST_F(AutopilotTest, SearchSkipsDeadInvadersAndRestartsOffTheEnd) {
    put_ship(SHIP_MAX_ROW, 30);
    game_state.autopilot_target_column = 30;
    game_state.autopilot_tracking = 1;
    // Going forward from 44, the search finds nobody alive up to slot 46, the last one, and falls
    // back to the restart slot. Column 12 lies left of the ship at 30, hence the move left.
    game_state.autopilot_target = 44;
    game_state.autopilot_scan_step = 1;
    game_state.autopilot_scan_restart = 2;
    run_variables.object_table[2].column = 12;  // dead, but the restart record is taken as it is
    autopilot_step();
    EXPECT_EQ(game_state.autopilot_target, 2);
    EXPECT_EQ(game_state.autopilot_target_column, 12);
    EXPECT_EQ(game_state.held_controls, CTL_LEFT);

    run_variables.object_table[45].flags = OBJ_ACTIVE | OBJ_DYING;  // dying still counts as alive
    run_variables.object_table[45].column = 50;
    game_state.autopilot_target = 44;
    // Target and column are put back so that the same search runs again, this time with slot 45
    // alive to stop it.
    game_state.autopilot_target_column = 30;
    autopilot_step();
    EXPECT_EQ(game_state.autopilot_target, 45);
    EXPECT_EQ(game_state.held_controls, CTL_RIGHT);
}

TEST_F(AutopilotTest, ABlockedLaneStopsTheShipAndFires) {
    put_ship(100, 30);
    game_state.autopilot_tracking = 0;
    game_state.autopilot_target_column = 50;
    // The ship is heading right for column 50, and column 36 is the first one beyond its six. Its
    // target becomes its own column, a distance of 0, so it stands still and fires at what blocks
    // it.
    machine::video_write(ship().screen_offset + 6 + 80 * 10, 0x0C);  // column 36 on row 120
    autopilot_step();
    EXPECT_EQ(game_state.autopilot_target_column, 30);
    EXPECT_EQ(game_state.held_controls, CTL_FIRE);

    SetUp();
    put_ship(100, 30);
    game_state.autopilot_target_column = 10;
    // 241 is 3 * 80 + 1: three lines up within the even half, which is six rows on screen, and one
    // column left. The lane checked therefore begins above the ship's own top row.
    machine::video_write(ship().screen_offset - 241, 0x01);  // column 29 on row 94
    autopilot_step();
    EXPECT_EQ(game_state.held_controls, CTL_FIRE);
}

TEST_F(AutopilotTest, FiresWithinThreeColumnsWhileMoving) {
    struct Case {
        uint8_t target;
        uint8_t controls;
    };
    // The limit is inclusive on both sides: 33 and 27 are three columns from 30 and fire, 34 and
    // 26 are four away and only steer.
    constexpr Case kSteer[] = {
        {33, CTL_RIGHT | CTL_FIRE}, {34, CTL_RIGHT}, {27, CTL_LEFT | CTL_FIRE}, {26, CTL_LEFT}};
    for (auto c : kSteer) {
        SetUp();
        put_ship(SHIP_MAX_ROW, 30);
        game_state.autopilot_target_column = c.target;
        autopilot_step();
        EXPECT_EQ(game_state.held_controls, c.controls) << int(c.target);
    }
}

TEST_F(AutopilotTest, AHuntBeforeAnyEntryRunHasASearchStart) {
    // A ship lost mid-entry on column 0 hunts before any entry run has set up the search.
    put_ship(SHIP_MAX_ROW, 0);
    // Nothing here sets a scan step or restart slot, so the hunt has to supply them itself. With
    // slot 2 dead and slot 3 alive, ending on 3 shows that it moved forward past a dead record.
    run_variables.object_table[2].flags = 0;
    run_variables.object_table[3].flags = OBJ_ACTIVE;
    run_variables.object_table[3].column = 17;
    autopilot_step();
    EXPECT_EQ(game_state.autopilot_target, 3);
    EXPECT_EQ(game_state.autopilot_target_column, 17);
}

}  // namespace

}  // namespace game
