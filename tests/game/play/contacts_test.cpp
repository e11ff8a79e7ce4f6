/*
 * Checks how a screen position is traced back to the object standing there. Object records are set
 * up with put_object, then resolve_contact is given the mover and an offset from at(), and the
 * kind and record it returns are compared with the object table. object_contains, the rectangle
 * test for a single object, is also tried directly. Between them the tests fix slot order, the
 * exclusion of the mover, the part played by OBJ_ACTIVE, and the exact bounds of a rectangle.
 */
#include "game/assets/sprites.hpp"
#include "game/display/geometry.hpp"
#include "game/display/screen.hpp"
#include "game/game_fixture.hpp"
#include "game/objects_helpers.hpp"
#include "game/play/objects.hpp"

namespace game {

using ContactsTest = GameTest;

// Where rectangles overlap, slot order decides.
TEST_F(ContactsTest, TheEarlierSlotWinsWhereRectanglesOverlap) {
    struct Case {
        uint8_t earlier;
        const Sprite* earlier_frame;
        uint8_t later;
        const Sprite* later_frame;
    };
    const Case kCases[] = {
        {SLOT_FIRST_INVADER + 40, SPR_INVADER_ROW5, SLOT_FIRST_BOMB + 1, SPR_BOMB},
        {SLOT_FIRST_BOMB + 2, SPR_BOMB, SLOT_SAUCER, SPR_SAUCER_A},
        {SLOT_SAUCER, SPR_SAUCER_B, SLOT_FIRST_SHIELD + 4, SPR_SHIELD},
        {SLOT_SHIP, SPR_SHIP, SLOT_FIRST_INVADER, SPR_INVADER_ROW1},
    };
    for (auto c : kCases) {
        load_object_table();
        put_object(c.later, c.later_frame, 100,
                   30);  // the later slot is set up first: order is by slot
        put_object(c.earlier, c.earlier_frame, 101, 30);
        const Contact found = resolve_contact(missile(), at(102, 30));
        EXPECT_EQ(found.kind, run_variables.object_table[c.earlier].kind) << int(c.earlier);
        EXPECT_EQ(found.object, &run_variables.object_table[c.earlier]) << int(c.earlier);
    }
}

TEST_F(ContactsTest, TheMoverIsNeverFound) {
    // Bomb slots come before shield slots, so at (152, 40) the bomb would win by order if the
    // search did not pass over the mover.
    GameObject& bomb = put_object(SLOT_FIRST_BOMB, SPR_BOMB, 150, 40);
    put_object(SLOT_FIRST_SHIELD + 2, SPR_SHIELD, 150, 38);
    Contact found = resolve_contact(bomb, at(152, 40));
    EXPECT_EQ(found.kind, KIND_SHIELD);
    EXPECT_EQ(found.object, &run_variables.object_table[SLOT_FIRST_SHIELD + 2]);

    // With the shield out of play, the bomb's own rectangle is the only one left around that
    // position.
    run_variables.object_table[SLOT_FIRST_SHIELD + 2].flags = 0;
    found = resolve_contact(bomb, at(152, 40));
    EXPECT_EQ(found.kind, KIND_NONE);
}

// A dying ship or invader keeps OBJ_ACTIVE and is found; the exploding saucer (OBJ_DYING alone)
// and records out of play are not.
TEST_F(ContactsTest, OnlyRecordsWithObjActiveAreFound) {
    struct Case {
        uint8_t slot;
        uint8_t flags;
        bool found;
    };
    constexpr Case kCases[] = {
        {SLOT_FIRST_INVADER + 7, OBJ_ACTIVE | OBJ_DYING, true},
        {SLOT_FIRST_INVADER + 7, OBJ_ACTIVE | OBJ_CAN_FIRE, true},
        {SLOT_SHIP, OBJ_ACTIVE | OBJ_DYING, true},
        {SLOT_SAUCER, OBJ_DYING, false},
        {SLOT_SAUCER, 0, false},
        {SLOT_FIRST_BOMB, 0, false},
    };
    for (auto c : kCases) {
        load_object_table();
        put_object(c.slot, SPR_EXPLOSION, 20, 60, c.flags);
        // Seven lines down and three columns in from (20, 60) is well inside the rectangle, so the
        // flags alone decide.
        const Contact found = resolve_contact(missile(), at(27, 63));
        EXPECT_EQ(found.kind != KIND_NONE, c.found) << int(c.slot) << " flags " << int(c.flags);
        if (c.found) {
            EXPECT_EQ(found.object, &run_variables.object_table[c.slot]);
        }
    }
}

// The rectangle of a 16 x 6 frame at (row 40, column 10): lines 40..55, columns 10..15.
TEST_F(ContactsTest, TheLastLineAndColumnAreInsideAndOnePastIsNot) {
    struct Case {
        uint8_t row;
        uint8_t column;
        bool inside;
    };
    constexpr Case kCases[] = {
        {40, 10, true},  {55, 15, true},  {55, 10, true},  {40, 15, true},
        {56, 12, false}, {45, 16, false}, {39, 12, false}, {45, 9, false},
    };
    GameObject& invader = put_object(SLOT_FIRST_INVADER + 12, SPR_INVADER_ROW2, 40, 10);
    for (auto c : kCases) {
        EXPECT_EQ(object_contains(invader, c.row, c.column), c.inside)
            << int(c.row) << "," << int(c.column);
        // The ship is the mover here only so that the invader can be found. The offset has to lead
        // back to the same row and column, or this would disagree with object_contains.
        const Contact found = resolve_contact(ship(), at(c.row, c.column));
        EXPECT_EQ(found.kind, c.inside ? KIND_INVADER : KIND_NONE)
            << int(c.row) << "," << int(c.column);
    }
}

// The saucer's rectangle is that of the frame shown: its second frame is a line shorter.
TEST_F(ContactsTest, TheRectangleFollowsTheCurrentFrame) {
    GameObject& flying = put_object(SLOT_SAUCER, SPR_SAUCER_A, 20, 30);
    EXPECT_TRUE(object_contains(flying, 33, 30));
    flying.frame = SPR_SAUCER_A + 1;
    EXPECT_FALSE(object_contains(flying, 33, 30));
    EXPECT_TRUE(object_contains(flying, 32, 35));
}

}  // namespace game
