/*
 * Drives the formation through its life: wave_setup lays out 45 invaders and five shields, then
 * repeated formation_march calls move one invader each. A sweep is one pass over the slots, and
 * the call that ends it picks the next movement from march_events, reloads march_counter and sets
 * formation_timer. Sideways sweeps run until an edge is met; then come descents of one line per
 * sweep and a turn. The tests either let a new wave run or set the march fields with start_sweep
 * and thin the formation with keep_only. The cursor, counter, timer and events in game_state carry
 * everything from one call to the next, so their order of setting matters.
 */
#include "game/play/formation.hpp"

#include <vector>

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/display/screen.hpp"
#include "game/game_fixture.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/pc_helpers.hpp"
#include "game/machine/tick.hpp"
#include "game/objects_helpers.hpp"
#include "game/play/objects.hpp"
#include "game/state/game_state.hpp"
#include "pc/pc.hpp"

namespace game {

namespace {

class FormationTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // wave_setup does nothing while invaders are left, so the count has to be 0 before it is
        // called.
        game_state.invaders_left = 0;
        wave_setup();
    }

    // A sideways sweep just begun, with no wait between sweeps.
    static void start_sweep(uint8_t march_state) {
        game_state.march_state = march_state;
        game_state.march_counter = INVADER_COUNT;
        game_state.formation_cursor = SLOT_FIRST_INVADER;
        game_state.formation_delay = 0;
        game_state.formation_timer = 0;
    }

    // Calls formation_march until a sweep ends (the call that moves nothing and reloads
    // march_counter); returns the number of calls it took.
    static int sweep() {
        for (int calls = 1; calls <= 100; ++calls) {
            formation_march();
            // Both values are needed. When the slots run out the cursor is already back at the
            // first invader while the counter is still 0, and the sweep's end is one call away.
            if (game_state.march_counter == INVADER_COUNT &&
                game_state.formation_cursor == SLOT_FIRST_INVADER)
                return calls;
        }
        return -1;
    }

    // Leaves only the given invaders in play, each moved to its (row, column).
    struct Placement {
        int slot;
        uint8_t row;
        uint8_t column;
    };
    // invaders_left is not adjusted and stays at 45, so tests using this should not depend on that
    // count.
    static void keep_only(std::initializer_list<Placement> placements) {
        for (int s = SLOT_FIRST_INVADER; s < SLOT_FIRST_INVADER + INVADER_COUNT; ++s) {
            // Erasing needs the old frame and offset, so it comes before the placements change
            // them. A picture left behind could be met by an invader moving into it.
            erase_sprite(slot(s).frame, slot(s).screen_offset);
            slot(s).flags = 0;
        }
        for (const Placement& p : placements) {
            GameObject& invader = slot(p.slot);
            put_drawn(invader, invader.frame, p.row, p.column);
        }
    }
};

TEST_F(FormationTest, WaveSetupLaysOutRowsColumnsFramesAndValues) {
    struct Case {
        int slot;
        uint8_t row;
        uint8_t column;
        const Sprite* frame;
        uint16_t value;
        uint8_t flags;
    };
    const Case kInvaders[] = {
        {2, 36, 10, &SPR_INVADER_ROW1[0], 15, OBJ_ACTIVE},
        {3, 36, 17, &SPR_INVADER_ROW1[1], 15, OBJ_ACTIVE},
        {10, 36, 66, &SPR_INVADER_ROW1[0], 15, OBJ_ACTIVE},
        {11, 54, 10, &SPR_INVADER_ROW2[0], 10, OBJ_ACTIVE},
        {21, 72, 17, &SPR_INVADER_ROW3[1], 5, OBJ_ACTIVE},
        {36, 90, 59, &SPR_INVADER_ROW4[1], 2, OBJ_ACTIVE},
        {38, 108, 10, &SPR_INVADER_ROW5[0], 1, OBJ_ACTIVE | OBJ_CAN_FIRE},
        {46, 108, 66, &SPR_INVADER_ROW5[0], 1, OBJ_ACTIVE | OBJ_CAN_FIRE},
    };
    for (const Case& c : kInvaders) {
        const GameObject& invader = slot(c.slot);
        EXPECT_EQ(invader.row, c.row) << c.slot;
        EXPECT_EQ(invader.column, c.column) << c.slot;
        EXPECT_EQ(invader.screen_offset, at(c.row, c.column)) << c.slot;
        EXPECT_EQ(invader.frame, c.frame) << c.slot;
        EXPECT_EQ(invader.value, c.value) << c.slot;
        EXPECT_EQ(invader.flags, c.flags) << c.slot;
        EXPECT_EQ(invader.link, 0) << c.slot;
        EXPECT_TRUE(shows(c.frame, c.row, c.column)) << c.slot;
    }
    EXPECT_EQ(slot(2).screen_offset, 1450);
    // 18 lines lower is 720 bytes on, since two neighbouring lines of the same parity are 80 bytes
    // apart.
    EXPECT_EQ(slot(11).screen_offset, 1450 + 720);

    EXPECT_EQ(game_state.wave_number, 1);
    EXPECT_EQ(game_state.invaders_left, 45);
    EXPECT_EQ(game_state.formation_delay, 500);
    EXPECT_EQ(game_state.formation_cursor, SLOT_FIRST_INVADER);
    // A counter of 0 makes the first call of formation_march end an empty sweep before anyone
    // moves.
    EXPECT_EQ(game_state.march_counter, 0);
    EXPECT_EQ(game_state.march_state, 0x85);
    EXPECT_EQ(game_state.march_events, 0);
    EXPECT_EQ(game_state.entry_depth, 5);
    EXPECT_EQ(game_state.descent_steps, 5);
}

TEST_F(FormationTest, WaveSetupDrawsTheShieldsWholeAgainAndEmptiesTheQueue) {
    // What is left of an old wave: bitten shields, a stale queue, stale events.
    for (uint8_t y = 160; y < 176; ++y) machine::video_write(at(y, 13), 0xFF);
    slot(51).flags = 0;
    game_state.explosion_queue = {5, 9};
    game_state.march_events = EVENT_LOW;
    game_state.invaders_left = 0;
    wave_setup();

    // Shields stand 13 bytes apart, the first covering columns 12 to 17; the bytes written above
    // at column 13 were therefore inside it and have to be gone.
    constexpr uint8_t kShieldColumns[] = {12, 25, 38, 51, 64};
    for (int i = 0; i < SHIELD_COUNT; ++i) {
        const GameObject& shield = slot(SLOT_FIRST_SHIELD + i);
        EXPECT_EQ(shield.flags, OBJ_ACTIVE) << i;
        EXPECT_EQ(shield.frame, SPR_SHIELD) << i;
        EXPECT_EQ(shield.row, 160) << i;
        EXPECT_EQ(shield.column, kShieldColumns[i]) << i;
        EXPECT_TRUE(shows(SPR_SHIELD, 160, kShieldColumns[i])) << i;
    }
    EXPECT_EQ(slot(SLOT_FIRST_SHIELD).screen_offset, 6412);
    EXPECT_EQ(game_state.explosion_queue.head, 0);
    EXPECT_EQ(game_state.explosion_queue.tail, 0);
    EXPECT_EQ(game_state.march_events, 0);
    EXPECT_EQ(game_state.wave_number, 2);
}

TEST_F(FormationTest, EachWaveTakesTheColoursOfItsParity) {
    run_variables.colour_monitor = 1;
    struct Case {
        uint8_t wave;
        uint8_t colour_select;  // background in bits 0-3, palette in bit 5
    };
    // Starts with wave 2 because SetUp laid out wave 1 before colour_monitor was set. Wave 4 shows
    // that the colours come back and do not go on changing.
    constexpr Case kColours[] = {{2, 0x20}, {3, 0x01}, {4, 0x20}};
    for (const Case& c : kColours) {
        game_state.invaders_left = 0;
        wave_setup();
        ASSERT_EQ(game_state.wave_number, c.wave);
        // The CGA colour select register has six bits in use; the mask leaves the rest out of the
        // comparison.
        EXPECT_EQ(pc::cga_colour_select() & 0x3F, c.colour_select) << int(c.wave);
    }
}

TEST_F(FormationTest, WaveSetupWaitsForTheLastInvader) {
    // One invader left is enough to make the call return with everything unchanged, the wave
    // number and the march state included.
    game_state.invaders_left = 1;
    game_state.march_state = MARCH_LEFT;
    wave_setup();
    EXPECT_EQ(game_state.wave_number, 1);
    EXPECT_EQ(game_state.march_state, MARCH_LEFT);
}

TEST_F(FormationTest, EntryDepthGrowsBy5UpTo70) {
    struct Case {
        int wave;
        uint8_t entry_depth;
    };
    // The depth is five times the wave number until wave 14 reaches 70. Waves 15 and 30 check that
    // it stays there.
    constexpr Case kDepths[] = {{1, 5},   {2, 10},  {11, 55}, {12, 60},
                                {13, 65}, {14, 70}, {15, 70}, {30, 70}};
    int wave = 1;  // laid out by SetUp
    for (const Case& c : kDepths) {
        // Each wave's depth is built on that of the wave before, so the waves are laid out one
        // after another and none is skipped.
        while (wave < c.wave) {
            game_state.invaders_left = 0;
            wave_setup();
            ++wave;
        }
        EXPECT_EQ(game_state.wave_number, c.wave);
        EXPECT_EQ(game_state.entry_depth, c.entry_depth) << c.wave;
        EXPECT_EQ(game_state.descent_steps, c.entry_depth) << c.wave;
    }
}

TEST_F(FormationTest, FirstWaveSinks4LinesThenWaits500TicksAndStepsLeft) {
    // formation_timer is counted down by the tick handler; without it run_ticks would not bring
    // the next sweep nearer.
    install_tick_handler();
    EXPECT_EQ(sweep(), 1);  // the empty sweep that the set-up leaves
    // The empty sweep uses up one of the five descent steps, so the invaders sink four lines: from
    // 36 to 40 and from 108 to 112.
    EXPECT_EQ(game_state.descent_steps, 4);
    // 45 moves and the call that ends the sweep. No ticks pass here, so the sweeps of an entry
    // follow each other without waiting for the delay.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(sweep(), 46) << s;
    EXPECT_EQ(game_state.march_state, MARCH_LEFT);
    EXPECT_EQ(game_state.formation_timer, 500);
    EXPECT_EQ(slot(2).row, 40);
    EXPECT_EQ(slot(46).row, 112);
    EXPECT_EQ(slot(2).column, 10);

    run_ticks(499);
    // One tick is still missing, so this call must move nobody and leave the sweep unstarted.
    formation_march();
    EXPECT_EQ(slot(2).column, 10);
    EXPECT_EQ(game_state.march_counter, INVADER_COUNT);

    run_ticks(1);
    formation_march();
    EXPECT_EQ(slot(2).column, 9);
    EXPECT_EQ(slot(2).screen_offset, at(40, 9));
    EXPECT_TRUE(shows(slot(2).frame, 40, 9));
    // One call moves one invader: slot 2 has stepped while its neighbour still stands at its
    // starting column.
    EXPECT_EQ(slot(3).column, 17);
}

TEST_F(FormationTest, ASweepMovesEveryInvaderOnceInSlotOrderAndFlipsItsFrame) {
    start_sweep(MARCH_RIGHT);
    for (int s = SLOT_FIRST_INVADER; s < SLOT_FIRST_INVADER + INVADER_COUNT; ++s) {
        const Sprite* before = slot(s).frame;
        const uint8_t column = slot(s).column;
        formation_march();
        EXPECT_EQ(slot(s).column, column + 1) << s;
        EXPECT_EQ(slot(s).frame, before->link) << s;
        EXPECT_EQ(slot(s).screen_offset, at(slot(s).row, column + 1)) << s;
        // Slot 47 is no invader, so the look ahead stops at 46. For the others the next slot must
        // still be at its starting column: for s = 11, slot 12 is (12 - 2) % 9 = 1, giving 10 + 7
        // = 17.
        if (s + 1 < SLOT_FIRST_INVADER + INVADER_COUNT) {
            EXPECT_EQ(slot(s + 1).column, 10 + 7 * ((s + 1 - SLOT_FIRST_INVADER) % 9)) << s;
        }
    }
    EXPECT_EQ(game_state.march_counter, 0);
    formation_march();  // the 46th call only ends the sweep
    EXPECT_EQ(game_state.march_counter, INVADER_COUNT);
    EXPECT_EQ(game_state.formation_cursor, SLOT_FIRST_INVADER);
    EXPECT_EQ(slot(2).column, 11);
    EXPECT_EQ(game_state.tune_start, TUNE_MARCH.notes);
}

TEST_F(FormationTest, ReachingAnEdgeFinishesTheSweepThenDescends8AndTurns) {
    struct Case {
        uint8_t direction;
        int sweeps_to_edge;
        int first_at_edge;  // the slot that reaches the edge
        uint8_t edge_column;
        uint8_t edge_event;
        uint8_t turned;
    };
    // Slot 2 goes from column 10 to 0 in 10 sweeps and slot 10 from 66 to 73 in 7. These outer
    // invaders have the lowest slots of their columns, so they are the first to arrive.
    constexpr Case kEdges[] = {
        {MARCH_LEFT, 10, 2, 0, EVENT_LEFT_EDGE, MARCH_RIGHT},
        {MARCH_RIGHT, 7, 10, 73, EVENT_RIGHT_EDGE, MARCH_LEFT},
    };
    for (const Case& c : kEdges) {
        // The invaders of the case before are still on the screen, eight lines lower than they
        // began, and would be in the way of the new wave.
        clear_screen();
        game_state.invaders_left = 0;
        wave_setup();
        start_sweep(c.direction);
        // All sweeps but the last are run whole. The last is taken call by call up to the invader
        // at the edge, so that its event can be seen at the very move that raises it.
        for (int s = 1; s < c.sweeps_to_edge; ++s) ASSERT_EQ(sweep(), 46);
        for (int s = SLOT_FIRST_INVADER; s <= c.first_at_edge; ++s) formation_march();
        EXPECT_EQ(slot(c.first_at_edge).column, c.edge_column);
        EXPECT_EQ(game_state.march_events, c.edge_event);

        // Everyone else still takes this sweep's sideways step.
        const uint8_t last_column = slot(46).column;
        while (game_state.march_counter > 0) formation_march();
        EXPECT_EQ(slot(46).column, c.direction == MARCH_LEFT ? last_column - 1 : last_column + 1);
        EXPECT_EQ(slot(46).row, 108);

        formation_march();  // the sweep's end
        // The direction is kept during the descent, because the turn at its end is worked out from
        // it.
        EXPECT_EQ(game_state.march_state, c.direction | MARCH_DESCEND);
        EXPECT_EQ(game_state.descent_steps, 8);
        EXPECT_EQ(game_state.march_events, 0);

        // One line per sweep: 36 + 8 = 44 at the top and 108 + 8 = 116 at the bottom. The turn
        // comes with the end of the eighth.
        for (int s = 0; s < 8; ++s) ASSERT_EQ(sweep(), 46);
        EXPECT_EQ(slot(2).row, 44);
        EXPECT_EQ(slot(46).row, 116);
        EXPECT_EQ(game_state.march_state, c.turned);
        EXPECT_TRUE(shows(slot(46).frame, 116, slot(46).column));
    }
}

TEST_F(FormationTest, LandingInTheSameSweepAsTheLowLineWinsAndIsReportedAtTheEnd) {
    // Each stands one line short of a limit: 164 is the low line and 182 the landing line. The
    // lower slot number moves first, so EVENT_LOW is raised before EVENT_LANDED.
    keep_only({{29, 163, 2}, {38, 181, 2}});
    start_sweep(MARCH_DESCEND | MARCH_LEFT);
    game_state.descent_steps = 8;

    std::vector<uint8_t> events;
    bool landed = false;
    int calls = 0;
    while (!landed && calls < 46) {
        landed = formation_march();
        events.push_back(game_state.march_events);
        ++calls;
    }
    EXPECT_TRUE(landed);
    // Moves of 29 and 38, one call that runs out of slots, the sweep's end.
    EXPECT_EQ(calls, 4);
    // Landing replaces the low event and does not add to it. formation_march returns true only on
    // the fourth call, although the landing was recorded on the second.
    EXPECT_EQ(events, (std::vector<uint8_t>{EVENT_LOW, EVENT_LANDED, EVENT_LANDED, EVENT_LANDED}));
    EXPECT_EQ(slot(29).row, 164);
    EXPECT_EQ(slot(38).row, 182);
    EXPECT_EQ(game_state.tune_start, TUNE_INVADERS_LANDED.notes);
}

TEST_F(FormationTest, TheLowLineEndsADescentEarlyAndMakesTheNextOne32) {
    keep_only({{38, 160, 1}});
    start_sweep(MARCH_DESCEND | MARCH_RIGHT);
    game_state.descent_steps = 8;
    // 160 + 4 reaches the low line, so four of the eight steps are dropped. The run-out call
    // arises because slots 39 to 46 follow the last mover and are empty.
    for (int s = 0; s < 4; ++s) ASSERT_EQ(sweep(), 3);  // one move, one run-out, the end
    EXPECT_EQ(slot(38).row, 164);
    EXPECT_EQ(game_state.march_state, MARCH_LEFT);
    EXPECT_EQ(game_state.march_events, EVENT_LOW);  // kept for the next turn

    sweep();  // one step left, onto column 0
    EXPECT_EQ(slot(38).column, 0);
    EXPECT_EQ(game_state.march_state, MARCH_LEFT | MARCH_DESCEND);
    // The kept EVENT_LOW is used up here: it turns the usual 8 lines into 32 and is then cleared,
    // so it counts for one turn.
    EXPECT_EQ(game_state.descent_steps, 32);
    EXPECT_EQ(game_state.march_events, 0);
}

TEST_F(FormationTest, From12thWaveTheLowLineCutsTheEntryShort) {
    // 55 is what wave 11 would have left, so the next set-up gives wave 12's depth of 60 without
    // laying out all the waves between.
    game_state.entry_depth = 55;
    game_state.invaders_left = 0;
    wave_setup();
    ASSERT_EQ(game_state.entry_depth, 60);
    int sweeps = 0;
    while ((game_state.march_state & MARCH_ENTRY) && sweeps < 100) {
        sweep();
        ++sweeps;
    }
    // The bottom row starts at 108 and meets the low line after 56 lines. Wave 11, with 55 - 1 =
    // 54 lines, would stop at 162, just short of it.
    EXPECT_EQ(slot(46).row, 164);  // 56 lines, not 59
    EXPECT_EQ(game_state.march_state, MARCH_LEFT);
    EXPECT_EQ(game_state.march_events, EVENT_LOW);
}

TEST_F(FormationTest, AnInvaderMovingIntoAnyShieldRemovesAllFive) {
    keep_only({{38, 144, 12}});               // right above the first shield
    machine::video_write(at(160, 14), 0x55);  // a pixel of the shield, whatever its art
    start_sweep(MARCH_DESCEND | MARCH_LEFT);
    game_state.descent_steps = 8;
    formation_march();
    EXPECT_EQ(slot(38).row, 145);
    for (int i = 0; i < SHIELD_COUNT; ++i) {
        const GameObject& shield = slot(SLOT_FIRST_SHIELD + i);
        EXPECT_EQ(shield.flags, 0) << i;
        EXPECT_TRUE(blank(161, shield.column, 15, 6)) << i;
    }
    EXPECT_EQ(slot(38).flags, OBJ_ACTIVE);
}

TEST_F(FormationTest, AnInvaderMovingIntoTheShipOrTheMissileExplodesAndScores) {
    struct Case {
        int struck;  // the slot standing just below the invader
        const Sprite* frame;
        uint8_t struck_flags_after;
        bool invader_explodes;
    };
    // The ship starts dying and the missile is taken out of play, each at the price of the
    // invader. A bomb and an invader pass through each other unharmed.
    const Case kStruck[] = {
        {SLOT_SHIP, SPR_SHIP, OBJ_ACTIVE | OBJ_DYING, true},
        {SLOT_MISSILE, SPR_MISSILE, 0, true},
        {SLOT_FIRST_BOMB, SPR_BOMB, OBJ_ACTIVE, false},
    };
    for (const Case& c : kStruck) {
        SetUp();
        keep_only({{38, 108, 10}});
        GameObject& struck = slot(c.struck);
        struck.flags = OBJ_ACTIVE;
        struck.frame = c.frame;
        place_object(struck, at(124, 12));
        draw_sprite(struck.frame, struck.screen_offset);
        machine::video_write(at(124, 12), 0x55);  // whatever the art, the line entered is not empty
        start_sweep(MARCH_DESCEND | MARCH_LEFT);
        game_state.descent_steps = 8;
        formation_march();

        EXPECT_EQ(slot(38).row, 109) << c.struck;
        EXPECT_EQ(struck.flags, c.struck_flags_after) << c.struck;
        EXPECT_EQ(bool(slot(38).flags & OBJ_DYING), c.invader_explodes) << c.struck;
        EXPECT_EQ(game_state.score, c.invader_explodes ? 1 : 0) << c.struck;
        EXPECT_EQ(game_state.explosion_queue.head, c.invader_explodes ? 38 : 0) << c.struck;
        // A collision does not hold up the sweep; the cursor has moved on to the next slot as
        // after any other move.
        EXPECT_EQ(game_state.formation_cursor, 39) << c.struck;
    }
}

TEST_F(FormationTest, ADyingInvaderIsSkippedAndKeepsItsPlace) {
    slot(3).flags |= OBJ_DYING;
    start_sweep(MARCH_LEFT);
    formation_march();
    EXPECT_EQ(slot(2).column, 9);
    // This one call passes over slot 3 and moves slot 4 from 24 to 23, so a dying invader does not
    // cost a call of its own.
    formation_march();
    EXPECT_EQ(slot(3).column, 17);
    EXPECT_EQ(slot(4).column, 23);
    // Slots 5 to 46 are 42 moves, plus the end. There is no run-out call, because the last slot of
    // the formation is itself a mover.
    EXPECT_EQ(sweep(), 43);  // 44 moves and the end in all
    EXPECT_EQ(slot(3).column, 17);
    EXPECT_EQ(slot(3).screen_offset, at(36, 17));
    EXPECT_TRUE(shows(slot(3).frame, 36, 17));
}

TEST_F(FormationTest, AFormationWithNobodyToMoveStillEndsItsSweeps) {
    constexpr uint8_t kFlags[] = {OBJ_ACTIVE | OBJ_DYING, 0};
    for (uint8_t flags : kFlags) {
        for (int s = SLOT_FIRST_INVADER; s < SLOT_FIRST_INVADER + INVADER_COUNT; ++s) {
            slot(s).flags = flags;
        }
        start_sweep(MARCH_RIGHT);
        game_state.sound_playing = 0;  // nothing playing: the sweep's end may start the march tune
        game_state.tune_start = nullptr;
        game_state.formation_delay = 77;
        // The first call finds nobody in any slot and only brings the cursor back; the second ends
        // the sweep. Without the second, a formation made up of exploding invaders would stop
        // marching.
        EXPECT_FALSE(formation_march());
        EXPECT_EQ(game_state.formation_cursor, SLOT_FIRST_INVADER);
        EXPECT_EQ(slot(2).column, 10);
        EXPECT_FALSE(formation_march());
        EXPECT_EQ(game_state.march_counter, INVADER_COUNT) << int(flags);
        EXPECT_EQ(game_state.formation_timer, 77);
        EXPECT_EQ(game_state.tune_start, TUNE_MARCH.notes) << int(flags);
    }
}

TEST_F(FormationTest, ANewDelayTakesEffectFromTheNextSweep) {
    install_tick_handler();
    start_sweep(MARCH_LEFT);
    game_state.formation_delay = 500;
    sweep();
    ASSERT_EQ(game_state.formation_timer, 500);
    run_ticks(500);
    formation_march();
    // The sweep under way was started by the 500 delay. The new value is read only when this sweep
    // ends, so the 300 ticks count from there.
    game_state.formation_delay = 300;  // a hit during the sweep
    // The rest of the sweep runs at once, the timer counting on below zero.
    EXPECT_EQ(sweep(), 45);
    // Two sweeps to the left in all: 66 - 2 = 64.
    EXPECT_EQ(slot(46).column, 64);
    EXPECT_EQ(game_state.formation_timer, 300);
    run_ticks(299);
    formation_march();
    EXPECT_EQ(slot(2).column, 8);
    run_ticks(1);
    formation_march();
    EXPECT_EQ(slot(2).column, 7);
}

}  // namespace

}  // namespace game
