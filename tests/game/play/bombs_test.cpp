/*
 * Checks the life of a bomb through try_drop_bomb, bomb_step and reset_bombs, using hand-placed
 * records and the bytes left in screen memory. A drop depends on the wait, the number in flight,
 * the invader's row and its distance from the ship; a step depends on bomb_timer and on what the
 * bomb's lowest line meets. The random state is fixed before each case, so waits and column
 * offsets are known numbers. The records' flags and bombs_in_flight describe the same bombs and
 * have to be kept in agreement, both by the code under test and by the set-up here.
 */
#include "game/play/bombs.hpp"

#include "game/assets/sprites.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/display/screen.hpp"
#include "game/machine/machine.hpp"
#include "game/objects_helpers.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"

namespace game {

namespace {

// Solid frames of a bomb's and a missile's size.
const Sprite kSolidBomb{&kSolidBomb, 7, 2, SOLID_PIXELS};
const Sprite kSolidMissile{&kSolidMissile, 13, 1, SOLID_PIXELS};

GameObject& bomb(uint8_t index) {
    return run_variables.object_table[SLOT_FIRST_BOMB + index];
}

// The one invader these cases let drop bombs; set-up gives it OBJ_CAN_FIRE.
GameObject& bottom_invader() {
    return run_variables.object_table[SLOT_FIRST_INVADER + 36];
}

// Counts the bomb as well as placing it, because its removal lowers bombs_in_flight again. Cases
// that mark a record active directly have to adjust the count themselves.
GameObject& put_bomb(uint8_t index, uint8_t row, uint8_t column, const Sprite* frame = SPR_BOMB) {
    ++game_state.bombs_in_flight;
    return put_drawn(bomb(index), frame, row, column);
}

class BombsTest : public ScreenTest {
  protected:
    // Invader and ship both stand at column 40, so a drop is allowed unless a case changes
    // something. A case that needs another position or random state sets it after this.
    void SetUp() override {
        ScreenTest::SetUp();
        run_variables.random_state = 1;  // draws 1280, 25, 32000, 113, ...
        place_object(bottom_invader(), at(100, 40));
        bottom_invader().flags = OBJ_ACTIVE | OBJ_CAN_FIRE;
        ship().column = 40;
    }
};

TEST_F(BombsTest, ThreeInFlightDropNothingButDrawANewWait) {
    select_skill(5);                    // mask 255
    // Starting from 1 would draw 1280, which is 5 * 256 and so gives 0 under the mask of 255, no
    // different from a timer left alone. Starting from 1280 draws 25, which the mask keeps whole.
    run_variables.random_state = 1280;  // the next word is 25
    for (uint8_t index = 0; index < MAX_BOMBS; ++index) bomb(index).flags = OBJ_ACTIVE;
    game_state.bombs_in_flight = 3;

    try_drop_bomb(bottom_invader());

    EXPECT_EQ(game_state.bomb_drop_timer, 25);
    EXPECT_EQ(run_variables.random_state, 25) << "one draw only: no column offset was drawn";
    EXPECT_EQ(game_state.bombs_in_flight, 3);
}

TEST_F(BombsTest, AWaitStillRunningRefusesWithoutADraw) {
    game_state.bomb_drop_timer = 1;
    try_drop_bomb(bottom_invader());
    // The running wait is tested before anything else happens: the timer is not reloaded and the
    // random sequence does not advance.
    EXPECT_EQ(game_state.bomb_drop_timer, 1);
    EXPECT_EQ(run_variables.random_state, 1);
    EXPECT_EQ(game_state.bombs_in_flight, 0);
}

// The wait is looked at only when a lowest invader steps; one that ran out long before (the
// timer counting on below zero) is used at the next such step.
TEST_F(BombsTest, AWaitThatRanOutBetweenStepsIsUsedAtTheNextOne) {
    struct Case {
        int16_t drop_timer;
        bool drops;
    };
    constexpr Case kWaits[] = {{1, false}, {0, true}, {-1, true}, {-3000, true}};
    for (auto c : kWaits) {
        SetUp();
        game_state.bomb_drop_timer = c.drop_timer;
        try_drop_bomb(bottom_invader());
        EXPECT_EQ(game_state.bombs_in_flight == 1, c.drops) << c.drop_timer;
    }
}

// The bomb owes nothing to its invader once dropped.
TEST_F(BombsTest, ABombWhoseInvaderIsShotBeforeItsFirstStepStillFalls) {
    try_drop_bomb(bottom_invader());
    ASSERT_EQ(bomb(0).flags, OBJ_ACTIVE);
    const uint8_t row = bomb(0).row;
    bottom_invader().flags = 0;
    erase_sprite(SPR_INVADER_ROW5, bottom_invader().screen_offset);

    bomb_step();

    EXPECT_EQ(bomb(0).flags, OBJ_ACTIVE);
    EXPECT_EQ(bomb(0).row, row + 1);
    EXPECT_EQ(bomb(0).screen_offset, at(row + 1, bomb(0).column));
    EXPECT_EQ(game_state.bombs_in_flight, 1);
}

TEST_F(BombsTest, DropNeedsTheShipWithin25ColumnsBothWaysInclusive) {
    struct Case {
        uint8_t invader_column;
        uint8_t ship_column;
        bool drops;
    };
    // The edges are 25 columns either way: 10 to 35 and 60 to 35 drop, 10 to 36 and 60 to 34 do
    // not. The pairs 10, 0 and 60, 79 cover a reach that extends past the screen, where 10 - 25 is
    // negative and 60 + 25 exceeds 79; a wrapped unsigned result would refuse the first.
    constexpr Case kDropRange[] = {
        {10, 0, true},  {10, 35, true},  {10, 36, false}, {60, 35, true}, {60, 34, false},
        {60, 79, true}, {40, 14, false}, {40, 15, true},  {40, 65, true}, {40, 66, false},
    };
    for (auto c : kDropRange) {
        SetUp();
        place_object(bottom_invader(), at(100, c.invader_column));
        ship().column = c.ship_column;
        try_drop_bomb(bottom_invader());
        EXPECT_EQ(game_state.bombs_in_flight == 1, c.drops)
            << "invader " << int(c.invader_column) << ", ship " << int(c.ship_column);
        EXPECT_NE(run_variables.random_state, 1) << "the wait is drawn before the reach is tested";
    }
}

TEST_F(BombsTest, AnInvaderAtRow164OrLowerDropsNothing) {
    struct Case {
        uint8_t invader_row;
        bool drops;
    };
    // A bomb starts 16 rows below its invader's row, so 163 gives a start at 179, and 180 is the
    // first start row ruled out.
    constexpr Case kRows[] = {{163, true}, {164, false}, {180, false}};
    for (auto c : kRows) {
        SetUp();
        place_object(bottom_invader(), at(c.invader_row, 40));
        try_drop_bomb(bottom_invader());
        EXPECT_EQ(game_state.bombs_in_flight == 1, c.drops) << int(c.invader_row);
    }
}

TEST_F(BombsTest, ADropTakesTheFirstFreeRecordUnderTheInvaderUndrawn) {
    bomb(0).flags = OBJ_ACTIVE;
    game_state.bombs_in_flight = 1;

    try_drop_bomb(bottom_invader());  // the wait takes 1280, the column offset 25 mod 6 = 1

    // Record 0 is taken and record 1 is free, so the search ends there and record 2 stays unused.
    EXPECT_EQ(bomb(2).flags, 0);
    const GameObject& dropped = bomb(1);
    EXPECT_EQ(dropped.flags, OBJ_ACTIVE);
    EXPECT_EQ(dropped.frame, SPR_BOMB);
    // Sixteen rows below the invader at 100; the column is the invader's 40 plus the drawn offset
    // of 1.
    EXPECT_EQ(dropped.row, 116);
    EXPECT_EQ(dropped.column, 41);
    EXPECT_EQ(dropped.screen_offset, at(116, 41));
    EXPECT_EQ(game_state.bombs_in_flight, 2);
    EXPECT_EQ(screen(117, 41) | screen(118, 42) | screen(120, 41), 0) << "drawn only by a step";
}

TEST_F(BombsTest, ABombAt192StepsTo193AndIsThenRemovedWithoutMoving) {
    // Seven lines from row 192 end at 198, so one more step fits: from 193 the bomb covers 193 to
    // 199, the last line of the screen.
    put_bomb(0, 192, 30, &kSolidBomb);

    bomb_step();
    EXPECT_EQ(game_state.bomb_timer, run_variables.skill.bomb_step_delay);
    EXPECT_EQ(bomb(0).row, 193);
    EXPECT_EQ(bomb(0).screen_offset, at(193, 30));
    EXPECT_EQ(screen(192, 30), 0);
    EXPECT_NE(screen(199, 31), 0);

    bomb_step();  // the timer has not run out: nothing happens
    EXPECT_EQ(bomb(0).flags, OBJ_ACTIVE);

    // No clock runs here, so the wait between steps is ended by hand. The next row would put the
    // bomb's last line at 200, off the screen, so it is erased where it stands and its row stays
    // 193.
    game_state.bomb_timer = 0;
    bomb_step();
    EXPECT_EQ(bomb(0).flags, 0);
    EXPECT_EQ(bomb(0).row, 193);
    EXPECT_EQ(game_state.bombs_in_flight, 0);
    for (uint8_t row = 193; row <= 199; ++row) {
        EXPECT_EQ(screen(row, 30) | screen(row, 31), 0) << int(row);
    }
}

TEST_F(BombsTest, ABombFallsOneLineAFrameChangeEveryThirdStep) {
    put_bomb(0, 60, 30);
    for (int step = 1; step <= 3; ++step) {
        // Each step reloads the timer, and without this the second and third calls would do
        // nothing.
        game_state.bomb_timer = 0;
        bomb_step();
        EXPECT_EQ(bomb(0).row, 60 + step);
        EXPECT_EQ(bomb(0).frame, step < 3 ? SPR_BOMB : SPR_BOMB + 1) << step;
    }
}

// What the bomb's leading line runs into decides whether it falls on.
TEST_F(BombsTest, ReactionsByTheKindFound) {
    struct Case {
        const char* what;
        uint8_t slot;  // OBJECT_COUNT: stray pixels of no object
        bool bomb_removed;
    };
    const Case kKinds[] = {
        {"invader", SLOT_FIRST_INVADER, true},        {"shield", SLOT_FIRST_SHIELD, true},
        {"another bomb", SLOT_FIRST_BOMB + 2, false}, {"saucer", SLOT_SAUCER, false},
        {"stray pixels", OBJECT_COUNT, false},
    };
    for (const auto& c : kKinds) {
        SetUp();
        // On an empty screen the bomb can meet only what this case places.
        clear_screen();
        if (c.slot < OBJECT_COUNT) {
            put_drawn(run_variables.object_table[c.slot], &SOLID_BLOCK, 100, 28);
        } else {
            machine::video_write(at(100, 31), 0x0C);
        }
        // put_drawn does not count bombs, so the second one is added by hand.
        if (c.slot == SLOT_FIRST_BOMB + 2) ++game_state.bombs_in_flight;
        // Seven lines from row 93 end at 99, just above the obstacle. The step to 94 brings the
        // lowest line to row 100, where the block covers columns 28 to 33 and the bomb's two
        // columns are 30 and 31; the stray byte is at 31.
        put_bomb(0, 93, 30);

        bomb_step();

        EXPECT_EQ(bomb(0).flags, c.bomb_removed ? 0 : OBJ_ACTIVE) << c.what;
        // The row has advanced even for a bomb that is removed, so the move is recorded before the
        // contact is settled.
        EXPECT_EQ(bomb(0).row, 94) << c.what;
        if (c.slot < OBJECT_COUNT && c.slot != SLOT_FIRST_BOMB + 2) {
            EXPECT_EQ(run_variables.object_table[c.slot].flags, OBJ_ACTIVE)
                << c.what << " is not harmed";
        }
    }
}

TEST_F(BombsTest, ABombLandingOnAShieldWipesTwoBytesOfTheShieldsLine) {
    GameObject& shield =
        put_drawn(run_variables.object_table[SLOT_FIRST_SHIELD], &SOLID_BLOCK, 150, 20);
    // The bomb covers rows 143 to 149, and its step reaches row 150, the shield's top line. Only
    // columns 22 and 23 of that line are lost.
    put_bomb(0, 143, 22);

    bomb_step();

    EXPECT_EQ(bomb(0).flags, 0);
    EXPECT_EQ(game_state.bombs_in_flight, 0);
    EXPECT_EQ(shield.flags, OBJ_ACTIVE);
    EXPECT_EQ(screen(150, 22), 0);
    EXPECT_EQ(screen(150, 23), 0);
    EXPECT_EQ(screen(150, 21), 0xFF) << "only the bomb's two columns";
    EXPECT_EQ(screen(150, 24), 0xFF);
    EXPECT_EQ(screen(151, 22), 0xFF) << "only the line the bomb reached";
    // The rows above the shield must be blank too: the bomb's own picture is erased along with its
    // record.
    for (uint8_t row = 144; row < 150; ++row) EXPECT_EQ(screen(row, 22) | screen(row, 23), 0);
}

TEST_F(BombsTest, ABombMeetingTheMissileRemovesItSilently) {
    put_drawn(missile(), &kSolidMissile, 100, 30);
    put_bomb(0, 93, 30);

    bomb_step();

    EXPECT_EQ(missile().flags, 0);
    EXPECT_EQ(bomb(0).flags, 0);
    EXPECT_EQ(game_state.bombs_in_flight, 0);
    // Both records go and the bomb count falls, but the player gets neither a sound nor points for
    // it.
    EXPECT_EQ(game_state.sound_playing, 0);
    EXPECT_EQ(game_state.score, 0);
}

TEST_F(BombsTest, BombsPassThroughEachOther) {
    // The two are stacked without a gap, rows 93 to 99 and 100 to 106, so the upper bomb's step
    // reaches the line where the lower one stood. Solid frames leave no empty byte through which
    // they could miss each other.
    put_bomb(0, 93, 30, &kSolidBomb);
    put_bomb(1, 100, 30, &kSolidBomb);

    bomb_step();

    EXPECT_EQ(bomb(0).flags, OBJ_ACTIVE);
    EXPECT_EQ(bomb(1).flags, OBJ_ACTIVE);
    EXPECT_EQ(bomb(0).row, 94);
    EXPECT_EQ(bomb(1).row, 101);
    EXPECT_EQ(game_state.bombs_in_flight, 2);
}

TEST_F(BombsTest, ResetFreesTheRecordsAndDrawsTheFirstWait) {
    select_skill(5);
    run_variables.random_state = 1280;
    // Records 0 and 2 are used with a free one between them, so a reset that stopped at the first
    // free record would leave the last bomb active.
    put_bomb(0, 93, 30);
    put_bomb(2, 60, 30);

    reset_bombs();

    EXPECT_EQ(bomb(0).flags | bomb(1).flags | bomb(2).flags, 0);
    EXPECT_EQ(game_state.bombs_in_flight, 0);
    EXPECT_EQ(game_state.bomb_drop_timer, 25);
}

}  // namespace

}  // namespace game
