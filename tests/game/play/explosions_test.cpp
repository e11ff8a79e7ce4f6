/*
 * Follows an invader from the hit to the moment its slot is free. invader_hit does the immediate
 * part: it scores, shortens formation_delay, marks the record OBJ_DYING and appends it to
 * explosion_queue, a list chained by slot number through link. After that, each explosions_step
 * call counts down the timers of the queued invaders, and the record's steps field says which
 * picture comes next. The final step frees the slot, lowers invaders_left and hands on the right
 * to drop bombs. Tests with several cases start afresh by calling SetUp again or by restoring the
 * few fields that matter.
 */
#include "game/play/explosions.hpp"

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/screen.hpp"
#include "game/game_fixture.hpp"
#include "game/machine/sound.hpp"
#include "game/objects_helpers.hpp"
#include "game/play/formation.hpp"
#include "game/play/objects.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"
#include "pc/pc.hpp"

namespace game {

namespace {

class ExplosionsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The tests rely on a full formation: slots 2 to 46 in rows of nine, the first at row 36,
        // column 10.
        wave_setup();
    }

    static void steps(int calls) {
        for (int i = 0; i < calls; ++i) explosions_step();
    }

    // Runs explosions_step until the invader is freed; returns the number of calls it took.
    static int calls_until_freed(int s, int limit = 1000) {
        for (int calls = 1; calls <= limit; ++calls) {
            explosions_step();
            if (slot(s).flags == 0) return calls;
        }
        // The limit turns an explosion that never ends into a failed expectation instead of a
        // hanging test.
        return -1;
    }
};

TEST_F(ExplosionsTest, AHitScoresAtOnceSpeedsUpAndQueuesTheInvader) {
    invader_hit(slot(2));
    EXPECT_EQ(game_state.score, 15);
    // A new wave starts with a delay of 500, and each hit takes off 12.
    EXPECT_EQ(game_state.formation_delay, 488);
    EXPECT_EQ(slot(2).flags, OBJ_ACTIVE | OBJ_DYING);
    EXPECT_EQ(slot(2).timer, 55);
    EXPECT_EQ(slot(2).steps, 7);
    EXPECT_EQ(game_state.tune_start, TUNE_INVADER_HIT.notes);
    EXPECT_TRUE(shows(&SPR_INVADER_ROW1[0], 36, 10));  // the picture stays as it was

    // Slot 12 is in the second row and worth 10, which makes 25. It joins at the tail: the old
    // tail's link names it, and its own link of 0 ends the list.
    invader_hit(slot(12));
    EXPECT_EQ(game_state.explosion_queue.head, 2);
    EXPECT_EQ(game_state.explosion_queue.tail, 12);
    EXPECT_EQ(slot(2).link, 12);
    EXPECT_EQ(slot(12).link, 0);
    EXPECT_EQ(game_state.score, 25);
}

TEST_F(ExplosionsTest, AHitOnAnExplodingInvaderChangesNothing) {
    invader_hit(slot(2));
    steps(10);
    invader_hit(slot(2));
    EXPECT_EQ(game_state.score, 15);
    EXPECT_EQ(game_state.formation_delay, 488);
    // 55 less the 10 calls so far. A second hit that restarted the timer would show 55 here, and
    // one that queued the slot again would link it to itself.
    EXPECT_EQ(slot(2).timer, 45);
    EXPECT_EQ(game_state.explosion_queue.head, 2);
    EXPECT_EQ(game_state.explosion_queue.tail, 2);
    EXPECT_EQ(slot(2).link, 0);
}

TEST_F(ExplosionsTest, TheSpeedUpStopsAtTheSkillFloor) {
    struct Case {
        uint8_t level;
        int16_t delay_before;
        int16_t delay_after;
    };
    // The floor depends on the level: 5 at level 3, 2 at level 1 and 11 at level 5. So 30 - 12
    // gives 18 at level 5, while 20 - 12 = 8 is raised to 11.
    constexpr Case kFloors[] = {
        {3, 500, 488}, {3, 17, 5}, {3, 10, 5},  // floor 5: min + 5 falls to min, not below
        {3, 5, 5},                              // a signed test: 5 - 12 is below, not huge
        {1, 10, 2},    {1, 2, 2},  {5, 30, 18}, {5, 20, 11},
    };
    for (const Case& c : kFloors) {
        select_skill(c.level);
        // The previous case left the invader dying and queued. Without a fresh flag the next hit
        // would be ignored, and without an empty queue slot 2 would be appended behind itself.
        slot(2).flags = OBJ_ACTIVE;
        game_state.explosion_queue = {0, 0};
        game_state.formation_delay = c.delay_before;
        invader_hit(slot(2));
        EXPECT_EQ(game_state.formation_delay, c.delay_after)
            << "level " << int(c.level) << " from " << c.delay_before;
    }
}

TEST_F(ExplosionsTest, OneInvaderBlinksThroughSevenStepsOf55Calls) {
    enum Shown { OWN, ERASED, EXPLOSION };
    struct Case {
        int call;
        int8_t steps_after;
        Shown screen;
        const Sprite* frame;
        bool tune;
    };
    // An even count erases and an odd count draws with the hit tune. The invader's own picture
    // returns once, at 5; from 4 on the frame alternates between the two explosion sprites, yet
    // only the first of them is ever drawn, because the second falls on the erasing steps.
    const Case kSequence[] = {
        {55, 6, ERASED, &SPR_INVADER_ROW1[0], false}, {110, 5, OWN, &SPR_INVADER_ROW1[0], true},
        {165, 4, ERASED, &SPR_EXPLOSION[1], false},   {220, 3, EXPLOSION, &SPR_EXPLOSION[0], true},
        {275, 2, ERASED, &SPR_EXPLOSION[1], false},   {330, 1, EXPLOSION, &SPR_EXPLOSION[0], true},
        {385, 0, ERASED, &SPR_EXPLOSION[1], false},
    };
    invader_hit(slot(2));
    int call = 0;
    for (const Case& c : kSequence) {
        // Stops one call short of the step, so that the count can be seen unchanged on the call
        // before and changed on the call itself.
        steps(c.call - 1 - call);
        EXPECT_EQ(static_cast<int8_t>(slot(2).steps), c.steps_after + 1) << c.call - 1;
        start_tune(TUNE_MARCH);  // so that a step's own tune shows
        explosions_step();
        call = c.call;

        EXPECT_EQ(static_cast<int8_t>(slot(2).steps), c.steps_after) << c.call;
        EXPECT_EQ(slot(2).frame, c.frame) << c.call;
        EXPECT_EQ(slot(2).timer, 55) << c.call;
        EXPECT_EQ(game_state.tune_start == TUNE_INVADER_HIT.notes, c.tune) << c.call;
        switch (c.screen) {
            case OWN:
                EXPECT_TRUE(shows(&SPR_INVADER_ROW1[0], 36, 10)) << c.call;
                break;
            case ERASED:
                EXPECT_TRUE(blank(36, 10, 16, 6)) << c.call;
                break;
            case EXPLOSION:
                EXPECT_TRUE(shows(&SPR_EXPLOSION[0], 36, 10)) << c.call;
                break;
        }
        EXPECT_EQ(slot(2).flags, OBJ_ACTIVE | OBJ_DYING) << c.call;
    }

    // Seven steps of 55 calls make 385. The last blank lasts another 55, so the slot is freed on
    // call 440 and not when steps reaches 0.
    steps(439 - call);
    EXPECT_EQ(slot(2).flags, OBJ_ACTIVE | OBJ_DYING);
    explosions_step();  // the 440th
    EXPECT_EQ(slot(2).flags, 0);
    EXPECT_EQ(game_state.invaders_left, 44);
    EXPECT_EQ(game_state.explosion_queue.head, 0);
    EXPECT_EQ(game_state.explosion_queue.tail, 0);
    EXPECT_TRUE(blank(36, 10, 16, 6));
}

TEST_F(ExplosionsTest, AFinishHoldsBackTheInvadersQueuedBehindByOneCall) {
    struct Case {
        int gap;  // calls between the two hits
        int first_freed;
        int second_freed;  // counted from the first hit
    };
    // Alone, the second invader would need gap + 440 calls. The call that frees the first does not
    // get as far as those behind it, which costs one more: 100 + 440 + 1 = 541, and 439 + 440 + 1
    // = 880.
    constexpr Case kPairs[] = {{0, 440, 441}, {100, 440, 541}, {439, 440, 880}};
    for (const Case& c : kPairs) {
        SetUp();
        invader_hit(slot(2));
        steps(c.gap);
        invader_hit(slot(3));
        int call = c.gap;
        // The bound only keeps a broken queue from looping for ever.
        while (slot(2).flags != 0 && call < 2000) {
            explosions_step();
            ++call;
        }
        EXPECT_EQ(call, c.first_freed) << c.gap;
        EXPECT_EQ(slot(3).flags, OBJ_ACTIVE | OBJ_DYING) << c.gap;
        EXPECT_EQ(game_state.explosion_queue.head, 3) << c.gap;
        EXPECT_EQ(call + calls_until_freed(3), c.second_freed) << c.gap;
        EXPECT_EQ(game_state.invaders_left, 43) << c.gap;
        EXPECT_EQ(game_state.explosion_queue.head, 0) << c.gap;
        EXPECT_EQ(game_state.explosion_queue.tail, 0) << c.gap;
    }
}

TEST_F(ExplosionsTest, TheRightToDropBombsGoesToTheNearestInvaderAboveThatIsInPlay) {
    struct Case {
        const char* what;
        int finished;  // the slot whose explosion ends, holding OBJ_CAN_FIRE
        int freed[4];  // slots freed before, 0 ends the list
        int dying;     // a slot above that is exploding itself, 0 for none
        int heir;      // the slot that gets OBJ_CAN_FIRE, -1 for none
    };
    // The invader above is nine slots lower, so the search from 38 goes 29, 20, 11, 2. Freed slots
    // are passed over, but an exploding one still counts as in play.
    constexpr Case kHandOvers[] = {
        {"to the one just above", 38, {0}, 0, 29},
        {"past freed slots", 38, {29, 20, 0}, 0, 11},
        {"to one that is exploding", 38, {0}, 29, 29},
        {"nobody left above", 38, {29, 20, 11, 2}, 0, -1},
        {"the top row has nobody above", 10, {0}, 0, -1},
    };
    for (const Case& c : kHandOvers) {
        SetUp();
        // Nine below slot 10 is slot 1. An active missile there shows that the search stops at the
        // first invader slot and does not go by OBJ_ACTIVE alone.
        slot(SLOT_MISSILE).flags = OBJ_ACTIVE;  // slot 1, just above the top row: not an invader
        for (int f : c.freed) {
            if (f != 0) slot(f).flags = 0;
        }
        // Only the flag is set and nothing is queued, so this invader is still dying, and not
        // freed, when the explosion below it ends.
        if (c.dying != 0) slot(c.dying).flags |= OBJ_DYING;
        slot(c.finished).flags = OBJ_ACTIVE | OBJ_CAN_FIRE;
        invader_hit(slot(c.finished));
        while (slot(c.finished).flags != 0) explosions_step();

        // Looks at the whole table, so a right given to a wrong slot is caught too. The other
        // bottom row invaders keep the one they got from wave_setup.
        for (int s = 0; s < OBJECT_COUNT; ++s) {
            const bool can_fire = slot(s).flags & OBJ_CAN_FIRE;
            const bool bottom_row = s >= 38 && s <= 46 && s != c.finished;
            EXPECT_EQ(can_fire, s == c.heir || bottom_row) << c.what << ", slot " << s;
        }
    }
}

TEST_F(ExplosionsTest, TheWavesLastFinishSetsTheHold) {
    game_state.invaders_left = 2;
    invader_hit(slot(2));
    invader_hit(slot(3));
    EXPECT_EQ(game_state.score, 30);  // scored at the hits
    // The first invader goes on call 440 and the second, held back by that finish, on call 441.
    // The hold has to wait for the count to reach 0, not for the last hit.
    steps(440);
    EXPECT_EQ(game_state.invaders_left, 1);
    EXPECT_EQ(game_state.play_hold, 0);
    steps(1);
    EXPECT_EQ(game_state.invaders_left, 0);
    EXPECT_NE(game_state.play_hold, 0);
}

}  // namespace

}  // namespace game
