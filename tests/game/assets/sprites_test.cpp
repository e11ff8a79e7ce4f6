/*
 * Holds the sprites to their expected sizes, colours and shapes: static_asserts check how
 * sprite_art packs a grid, then the tests read the finished frames. values_used and row_blank look
 * at single pixels through pixel, while same_pixels compares the packed bytes. kFrames carries the
 * expected values for all the frames tested here except the digits, which have loops of their own.
 */
#include "game/assets/sprites.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "game/assets/sprite_art.hpp"

namespace game {

namespace {

// Four pixels a byte, the leftmost in the top bits; the grid's size is checked as it compiles.
static_assert(sprite_art<1, 1>("123.").pixels[0] == 0b01'10'11'00);
// With one byte a row, the second row is byte 1, and its last pixel lands in the two lowest bits.
static_assert(sprite_art<2, 1>("3..."
                               "...2")
                  .pixels[1] == 0b00'00'00'10);
static_assert(sprite_art<3, 2>("........"
                               "........"
                               "........")
                  .rows == 3);

// x counts pixels from the left edge: x = 5 is in the row's byte 1, shifted right by 4.
uint8_t pixel(const Sprite* frame, unsigned row, unsigned x) {
    const uint8_t byte = frame->pixels[row * frame->width + x / 4];
    return (byte >> (6 - 2 * (x % 4))) & 3;
}

// Value 0 is left out, so the sets in kFrames list only the values that are drawn.
std::set<int> values_used(const Sprite* frame) {
    std::set<int> used;
    for (unsigned row = 0; row < frame->rows; ++row) {
        // width is in bytes, so a frame of width 6 has 24 pixels a row.
        for (unsigned x = 0; x < frame->width * 4u; ++x) {
            if (pixel(frame, row, x) != 0) used.insert(pixel(frame, row, x));
        }
    }
    return used;
}

bool row_blank(const Sprite* frame, unsigned row) {
    for (unsigned x = 0; x < frame->width * 4u; ++x) {
        if (pixel(frame, row, x) != 0) return false;
    }
    return true;
}

// The sizes must be compared first: memcmp takes its length from a alone and would run past the
// end of a smaller b.
bool same_pixels(const Sprite* a, const Sprite* b) {
    return a->rows == b->rows && a->width == b->width &&
           std::memcmp(a->pixels, b->pixels, a->rows * a->width) == 0;
}

struct FrameCase {
    const char* name;
    const Sprite* frame;
    uint8_t rows;
    uint8_t width;
    std::set<int> values;
};

// A frame added to the art needs a row here, or neither its size and colours nor its likeness to
// another frame is checked. Frames of one ring may differ in height, as saucer A's do with 14 and
// 13 rows.
const FrameCase kFrames[] = {
    {"row 1, 1", SPR_INVADER_ROW1, 16, 6, {2, 3}},
    {"row 1, 2", SPR_INVADER_ROW1 + 1, 16, 6, {2, 3}},
    {"row 2, 1", SPR_INVADER_ROW2, 16, 6, {2, 3}},
    {"row 2, 2", SPR_INVADER_ROW2 + 1, 16, 6, {2, 3}},
    {"row 3, 1", SPR_INVADER_ROW3, 16, 6, {1, 2, 3}},
    {"row 3, 2", SPR_INVADER_ROW3 + 1, 16, 6, {1, 2, 3}},
    {"row 4, 1", SPR_INVADER_ROW4, 16, 6, {1, 2, 3}},
    {"row 4, 2", SPR_INVADER_ROW4 + 1, 16, 6, {1, 2, 3}},
    {"row 5, 1", SPR_INVADER_ROW5, 16, 6, {1, 2, 3}},
    {"row 5, 2", SPR_INVADER_ROW5 + 1, 16, 6, {1, 2, 3}},
    {"shield", SPR_SHIELD, 16, 6, {1, 2, 3}},
    {"saucer A, 1", SPR_SAUCER_A, 14, 6, {1, 2, 3}},
    {"saucer A, 2", SPR_SAUCER_A + 1, 13, 6, {1, 2, 3}},
    {"saucer B, 1", SPR_SAUCER_B, 10, 6, {1, 2, 3}},
    {"saucer B, 2", SPR_SAUCER_B + 1, 10, 6, {1, 2, 3}},
    {"bomb, 1", SPR_BOMB, 7, 2, {2, 3}},
    {"bomb, 2", SPR_BOMB + 1, 7, 2, {2}},
    {"missile, 1", SPR_MISSILE, 13, 1, {2, 3}},
    {"missile, 2", SPR_MISSILE + 1, 13, 1, {1, 3}},
    {"explosion, 1", SPR_EXPLOSION, 16, 6, {1}},
    {"explosion, 2", SPR_EXPLOSION + 1, 16, 6, {1}},
    {"ship, 1", SPR_SHIP, 16, 6, {2, 3}},
    {"ship, 2", SPR_SHIP + 1, 16, 6, {2, 3}},
};

}  // namespace

TEST(Sprites, EveryFrameHasItsSizeAndItsColours) {
    for (const auto& c : kFrames) {
        EXPECT_EQ(c.frame->rows, c.rows) << c.name;
        EXPECT_EQ(c.frame->width, c.width) << c.name;
        EXPECT_EQ(values_used(c.frame), c.values) << c.name;
    }
    // The digits share one size and one colour, so a loop stands in for ten more rows of kFrames.
    for (int d = 0; d < 10; ++d) {
        EXPECT_EQ(SPR_DIGIT[d].rows, 13) << d;
        EXPECT_EQ(SPR_DIGIT[d].width, 2) << d;
        EXPECT_EQ(values_used(&SPR_DIGIT[d]), std::set<int>{3}) << d;
    }
}

// Each frame links to the next of its ring, the last back to the first.
TEST(Sprites, RingsCloseOnTheirFirstFrame) {
    for (const SpriteRing& ring : SPRITE_CATALOGUE) {
        for (uint8_t index = 0; index < ring.frames; ++index) {
            // In a ring of two, index 0 links to 1 and index 1 back to 0. In a ring of one the
            // remainder is 0, so the frame links to itself.
            EXPECT_EQ(ring.first[index].link, &ring.first[(index + 1) % ring.frames])
                << ring.name << " frame " << index + 1;
        }
    }
    EXPECT_EQ(SPR_SHIELD->link, SPR_SHIELD);
    EXPECT_EQ(SPR_DIGIT[9].link, &SPR_DIGIT[0]);
    // DIGIT_SPRITES is indexed by the digit's value and must point at the same sprites as
    // SPR_DIGIT, not at copies.
    for (int d = 0; d < 10; ++d) EXPECT_EQ(DIGIT_SPRITES[d], &SPR_DIGIT[d]) << d;
}

TEST(Sprites, BlankRowsLeaveNoTrace) {
    for (unsigned row = 0; row < 3; ++row) EXPECT_TRUE(row_blank(SPR_SHIELD, row)) << row;
    // Row 3 must have pixels, which pins the blank band at exactly three rows.
    EXPECT_FALSE(row_blank(SPR_SHIELD, 3));
    // The saucer's 14th row, which its 13-row frame does not cover when the frames change.
    EXPECT_TRUE(row_blank(SPR_SAUCER_A, 13));
}

TEST(Sprites, BombAndMissileKeepToTheirPixelColumns) {
    for (const Sprite* bomb : {SPR_BOMB, SPR_BOMB + 1}) {
        // Columns are gathered over all the rows, so the frame as a whole must touch 3, 4 and 5
        // and no others, though a single row may use fewer. They straddle the frame's two bytes: 3
        // ends the first, 4 and 5 begin the second.
        std::set<unsigned> columns;
        for (unsigned row = 0; row < bomb->rows; ++row) {
            for (unsigned x = 0; x < 8; ++x) {
                if (pixel(bomb, row, x) != 0) columns.insert(x);
            }
        }
        EXPECT_EQ(columns, (std::set<unsigned>{3, 4, 5}));
    }
    EXPECT_EQ(pixel(SPR_BOMB, 6, 4), 3);  // the tip
    for (const Sprite* missile : {SPR_MISSILE, SPR_MISSILE + 1}) {
        // A missile is one byte wide, so pixel 3 is its rightmost, and the picture is at most
        // three pixels wide.
        for (unsigned row = 0; row < missile->rows; ++row) EXPECT_EQ(pixel(missile, row, 3), 0);
    }
}

TEST(Sprites, ShipHasANoseWideWingsAndLegs) {
    for (const Sprite* ship : {SPR_SHIP, SPR_SHIP + 1}) {
        for (unsigned x = 0; x < 24; ++x) {
            // Pixels 11 and 12 are the middle pair of 24. Comparing for equality below checks both
            // that they are lit and that the rest of the top row is blank.
            const bool nose = x == 11 || x == 12;
            EXPECT_EQ(pixel(ship, 0, x) != 0, nose) << x;
            // Rows 11 to 13 must be lit from edge to edge.
            for (unsigned row = 11; row <= 13; ++row) EXPECT_NE(pixel(ship, row, x), 0) << x;
        }
        EXPECT_FALSE(row_blank(ship, 14));
    }
}

TEST(Sprites, DigitsAreSevenPixelsWideAndUseAllThirteenRows) {
    for (int d = 0; d < 10; ++d) {
        for (unsigned row = 0; row < 13; ++row) {
            // Pixel 7 is the last of the two bytes, and its being blank leaves a gap when digits
            // stand side by side.
            EXPECT_EQ(pixel(&SPR_DIGIT[d], row, 7), 0) << d << " row " << row;
            EXPECT_FALSE(row_blank(&SPR_DIGIT[d], row)) << d << " row " << row;
        }
        for (int other = 0; other < d; ++other) {
            EXPECT_FALSE(same_pixels(&SPR_DIGIT[d], &SPR_DIGIT[other])) << d << " " << other;
        }
    }
}

// A copied grid is the likeliest slip in the art: every frame of the catalogue but the one-frame
// shield is a picture of its own.
TEST(Sprites, NoTwoFramesShareTheirPixels) {
    // Each of the 23 frames is compared with those before it, 253 pairs in all. Frames of
    // different sizes count as different.
    for (size_t i = 0; i < std::size(kFrames); ++i) {
        for (size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(same_pixels(kFrames[i].frame, kFrames[j].frame))
                << kFrames[i].name << " and " << kFrames[j].name;
        }
    }
}

TEST(Sprites, SpriteNameGivesTheRingAndTheFrameNumber) {
    struct Case {
        const Sprite* frame;
        const char* name;
        int number;
    };
    const Case kCases[] = {
        {SPR_INVADER_ROW1, "SPR_INVADER_ROW1", 1},
        {SPR_INVADER_ROW5 + 1, "SPR_INVADER_ROW5", 2},
        {SPR_SHIELD, "SPR_SHIELD", 1},
        {SPR_SAUCER_A + 1, "SPR_SAUCER_A", 2},
        {SPR_SHIP, "SPR_SHIP", 1},
        {&SPR_DIGIT[0], "SPR_DIGIT", 1},
        {&SPR_DIGIT[9], "SPR_DIGIT", 10},
    };
    for (auto c : kCases) {
        // The -1 is no valid result, so a call that fails to set the number shows up.
        int number = -1;
        const char* name = sprite_name(c.frame, &number);
        // A null name must stop the test here, because building a std::string from it below is
        // undefined.
        ASSERT_NE(name, nullptr) << c.name;
        EXPECT_EQ(std::string(name), c.name);
        EXPECT_EQ(number, c.number) << c.name;
    }
    // A sprite outside the tables, with null pixels and a null link, so the lookup must turn it
    // down without reading through either.
    const Sprite stranger{nullptr, 1, 1, nullptr};
    int number = -1;
    EXPECT_EQ(sprite_name(&stranger, &number), nullptr);
    // Frame numbers start at 1, so 0 can stand for no frame.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(sprite_name(nullptr, &number), nullptr);
}

}  // namespace game
