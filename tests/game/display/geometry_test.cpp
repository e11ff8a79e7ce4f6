/*
 * Checks the arithmetic between byte offsets and screen places, the steps from line to line, and
 * the countdown that changes an object's frame. These tests work on plain values and need no
 * machine; the clearing test alone uses video memory and therefore the fixture. Expected offsets
 * come from at(): odd lines lie 0x2000 higher, and each pair of lines takes 80 bytes.
 */
#include "game/display/geometry.hpp"

#include "game/assets/sprites.hpp"
#include "game/display/screen.hpp"
#include "game/machine/machine.hpp"

namespace game {

using GeometryTest = ScreenTest;

TEST(Geometry, OffsetToPositionAtTheCornersOfBothBanks) {
    struct Case {
        ScreenOffset offset;
        uint8_t row;
        uint8_t column;
    };
    constexpr Case kCases[] = {
        {0x0000, 0, 0},  {0x004F, 0, 79},   {0x2000, 1, 0},    {0x00E0, 4, 64},
        {0x02D0, 18, 0}, {0x1F3F, 198, 79}, {0x3F3F, 199, 79}, {0x3EEF, 197, 79},
    };
    for (auto c : kCases) {
        const Position p = offset_to_position(c.offset);
        EXPECT_EQ(p.row, c.row) << std::hex << c.offset;
        EXPECT_EQ(p.column, c.column) << std::hex << c.offset;
    }
}

// Every displayed place: the conversion inverts the layout, and a line step lands on the
// neighbouring scan line in the other bank.
TEST(Geometry, EveryPlaceConvertsAndStepsToItsNeighbours) {
    for (unsigned row = 0; row < 200; ++row) {
        for (unsigned column = 0; column < 80; ++column) {
            const Position p = offset_to_position(at(row, column));
            ASSERT_EQ(p.row, row);
            ASSERT_EQ(p.column, column);
            if (row < 199) {
                ASSERT_EQ(next_scan_line(at(row, column)), at(row + 1, column));
            }
            if (row > 0) {
                ASSERT_EQ(previous_scan_line(at(row, column)), at(row - 1, column));
            }
        }
    }
}

TEST(Geometry, LineStepsDoNotClip) {
    struct Case {
        ScreenOffset from;
        ScreenOffset next;
        ScreenOffset previous;
    };
    constexpr Case kCases[] = {
        {at(1, 5), at(2, 5), at(0, 5)},
        {at(2, 5), at(3, 5), at(1, 5)},
        {at(3, 5), at(4, 5), at(2, 5)},
        // Below line 199: the even bank's undisplayed tail. Above line 0: 0x1FB0 + column.
        {at(199, 7), 0x1F40 + 7, at(198, 7)},
        {at(0, 7), at(1, 7), 0x1FB0 + 7},
    };
    for (auto c : kCases) {
        EXPECT_EQ(next_scan_line(c.from), c.next) << std::hex << c.from;
        EXPECT_EQ(previous_scan_line(c.from), c.previous) << std::hex << c.from;
    }
}

TEST(Geometry, PlaceObjectSetsOffsetRowAndColumnTogether) {
    GameObject object{};
    place_object(object, at(157, 33));
    EXPECT_EQ(object.screen_offset, at(157, 33));
    EXPECT_EQ(object.row, 157);
    EXPECT_EQ(object.column, 33);
}

TEST_F(GeometryTest, ClearScreenZeroesBothBanksAndTheirTails) {
    // The loop runs past the 8000 displayed bytes of each bank, so the undisplayed tails start out
    // dirty too.
    for (unsigned offset = 0; offset < 16384; ++offset) machine::video_write(offset, 0xA5);
    clear_screen();
    for (unsigned offset = 0; offset < 16384; ++offset) {
        ASSERT_EQ(machine::video_read(offset), 0) << std::hex << offset;
    }
}

// The countdown reloads to 3; fields not set here stay zero.
GameObject animated(const Sprite* frame, uint8_t count) {
    GameObject object{};
    object.anim_reload = 3;
    object.anim_count = count;
    object.frame = frame;
    return object;
}

// From 3 the count goes to 2 and 1 with the frame held. The third call reaches 0, steps the frame
// and reloads 3, so the next change comes on call 6 and returns to the first frame.
TEST(Geometry, AnimateObjectChangesFrameOnEveryThirdCall) {
    GameObject object = animated(SPR_SHIP, 3);
    const Sprite* expected[] = {SPR_SHIP,     SPR_SHIP, SPR_SHIP + 1, SPR_SHIP + 1,
                                SPR_SHIP + 1, SPR_SHIP, SPR_SHIP,     SPR_SHIP};
    for (int call = 0; call < 8; ++call) {
        const Sprite* frame = animate_object(object);
        EXPECT_EQ(frame, expected[call]) << "call " << call + 1;
        EXPECT_EQ(object.frame, frame);
    }
}

// The countdown is a signed byte: from 1, 0 or 0x81..0xFF the frame changes at once; 0x80
// wraps to +127 and holds.
TEST(Geometry, AnimateObjectReadsTheCountdownAsSigned) {
    // The count is lowered first and tested afterwards: 0x81 is -127 and becomes -128, still not
    // positive, so the frame changes. 0x80 is -128 and wraps to 127.
    struct Case {
        uint8_t count;
        bool changes;
        uint8_t count_after;
    };
    constexpr Case kCases[] = {
        {1, true, 3},    {0, true, 3},        {0xFF, true, 3},
        {0x81, true, 3}, {0x80, false, 0x7F}, {2, false, 1},
    };
    for (auto c : kCases) {
        GameObject object = animated(SPR_BOMB, c.count);
        const Sprite* frame = animate_object(object);
        EXPECT_EQ(frame == SPR_BOMB + 1, c.changes) << int(c.count);
        EXPECT_EQ(object.anim_count, c.count_after) << int(c.count);
    }
}

TEST(Geometry, AdvanceFrameStepsAtOnceAndLeavesTheCountdown) {
    GameObject object = animated(SPR_INVADER_ROW3, 2);
    EXPECT_EQ(advance_frame(object), SPR_INVADER_ROW3 + 1);
    EXPECT_EQ(advance_frame(object), SPR_INVADER_ROW3);
    EXPECT_EQ(object.anim_count, 2);
}

// A count of 1 makes the first call really take the step; a higher count would return the same
// sprite without following the ring.
TEST(Geometry, OneFrameRingReturnsItselfFromBothSteps) {
    GameObject object = animated(SPR_SHIELD, 1);
    EXPECT_EQ(animate_object(object), SPR_SHIELD);
    EXPECT_EQ(advance_frame(object), SPR_SHIELD);
}

// The height belongs to the frame and not to the object, so code that steps the frame must read
// the rows again before it draws or erases.
TEST(Geometry, SaucerFramesAlternateBetweenTwoHeights) {
    GameObject object = animated(SPR_SAUCER_A, 3);
    EXPECT_EQ(object.frame->rows, 14);
    EXPECT_EQ(advance_frame(object)->rows, 13);
    EXPECT_EQ(advance_frame(object)->rows, 14);
}

}  // namespace game
