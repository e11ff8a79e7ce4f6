/*
 * Puts a sprite or stray bytes at known places, makes one drawing, moving or sensing call, and
 * compares video memory and the returned value with the CGA layout. A contact is the offset of a
 * non-zero byte in the strip a move enters, or in the area sensed, and 0 when that place is blank.
 * Expected offsets come from at(), so a bank error in the drawing code cannot cancel itself out.
 * Tests that do not fill the screen first rely on the fixture starting them with a blank one.
 */
#include "game/display/drawing.hpp"

#include "game/assets/sprites.hpp"
#include "game/display/screen.hpp"

namespace game {

using DrawingTest = ScreenTest;

namespace {

// 3 rows x 3 bytes, its last row blank: small enough to check byte by byte.
constexpr uint8_t kBlockPixels[] = {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x00, 0x00, 0x00};
// The first member is the sprite's own address, so following it from this sprite leads back to the
// same frame.
const Sprite kBlock{&kBlock, 3, 3, kBlockPixels};

// Covers both 8192-byte banks, including the 192 bytes at the end of each that are not displayed.
// A non-zero fill makes a stray 0 visible.
void fill_screen(uint8_t value) {
    for (unsigned offset = 0; offset < 16384; ++offset) machine::video_write(offset, value);
}

// The frame's bytes stand at (row, column), every one of them.
void expect_frame_at(const Sprite* frame, unsigned row, unsigned column) {
    for (unsigned r = 0; r < frame->rows; ++r) {
        for (unsigned b = 0; b < frame->width; ++b) {
            EXPECT_EQ(screen(row + r, column + b), frame->pixels[r * frame->width + b])
                << "row " << row + r << " column " << column + b;
        }
    }
}

}  // namespace

TEST_F(DrawingTest, DrawSpriteCopiesTheWholeRectangleAndReturnsItsWidth) {
    fill_screen(0xFF);
    EXPECT_EQ(draw_sprite(&kBlock, at(5, 10)), 3);  // from an odd line: the banks alternate
    expect_frame_at(&kBlock, 5, 10);                // its 0 bytes included
    for (unsigned row = 4; row <= 8; ++row) {
        EXPECT_EQ(screen(row, 9), 0xFF);
        EXPECT_EQ(screen(row, 13), 0xFF);
    }
    for (unsigned column = 10; column < 13; ++column) {
        EXPECT_EQ(screen(4, column), 0xFF);
        EXPECT_EQ(screen(8, column), 0xFF);
    }
    // A second width shows that the result follows the sprite and is not fixed at 3.
    EXPECT_EQ(draw_sprite(DIGIT_SPRITES[7], at(20, 0)), 2);
}

// Starts on an even line, where the drawing test starts on an odd one, so the first bank change
// goes the other way.
TEST_F(DrawingTest, EraseSpriteZeroesOnlyTheRectangle) {
    fill_screen(0xFF);
    erase_sprite(&kBlock, at(6, 10));
    for (unsigned row = 5; row <= 9; ++row) {
        for (unsigned column = 9; column <= 13; ++column) {
            const bool inside = row >= 6 && row <= 8 && column >= 10 && column <= 12;
            EXPECT_EQ(screen(row, column), inside ? 0 : 0xFF) << row << "," << column;
        }
    }
}

TEST_F(DrawingTest, RecolourAreaChangesOnePixelValueInsideTheRectangle) {
    struct Case {
        uint8_t from;
        uint8_t to;
        uint8_t result;  // of the byte holding pixels 0, 1, 2, 3
    };
    // The test byte holds each pixel value once, so a case shows the changed pixel beside three
    // that must stay. With 1 to 3, 00 01 10 11 becomes 00 11 10 11; equal values must change
    // nothing.
    constexpr Case kCases[] = {
        {1, 3, 0b00'11'10'11},
        {2, 0, 0b00'01'00'11},
        {0, 2, 0b10'01'10'11},
        {1, 1, 0b00'01'10'11},
    };
    for (auto c : kCases) {
        // Refilled for each case, because the previous one has already recoloured the rectangle.
        fill_screen(0b00'01'10'11);
        recolour_area(&kBlock, at(30, 40), c.from, c.to);
        for (unsigned row = 29; row <= 33; ++row) {
            for (unsigned column = 39; column <= 43; ++column) {
                const bool inside = row >= 30 && row <= 32 && column >= 40 && column <= 42;
                EXPECT_EQ(screen(row, column), inside ? c.result : 0b00'01'10'11)
                    << int(c.from) << "->" << int(c.to) << " at " << row << "," << column;
            }
        }
    }
}

TEST_F(DrawingTest, MoveUpOnAnEmptyScreenLeavesNoTrace) {
    draw_sprite(SPR_INVADER_ROW1, at(100, 20));
    const MoveResult moved = move_up(SPR_INVADER_ROW1 + 1, at(100, 20));
    EXPECT_EQ(moved.new_offset, at(99, 20));
    EXPECT_EQ(moved.contact, 0);  // its own old rectangle is never sensed
    expect_frame_at(SPR_INVADER_ROW1 + 1, 99, 20);
    for (unsigned column = 20; column < 26; ++column) EXPECT_EQ(screen(115, column), 0);
}

TEST_F(DrawingTest, MoveUpReportsTheRightmostByteOfTheLineAboveAndCoversIt) {
    draw_sprite(SPR_INVADER_ROW2, at(60, 30));
    set_screen(59, 31, 0x0C);
    set_screen(59, 34, 0xC0);
    set_screen(59, 36, 0xFF);  // just right of the strip: not sensed, not touched
    const MoveResult moved = move_up(SPR_INVADER_ROW2, at(60, 30));
    EXPECT_EQ(moved.contact, at(59, 34));
    EXPECT_EQ(screen(59, 31), SPR_INVADER_ROW2->pixels[1]);
    EXPECT_EQ(screen(59, 34), SPR_INVADER_ROW2->pixels[4]);
    EXPECT_EQ(screen(59, 36), 0xFF);
}

TEST_F(DrawingTest, MoveRightReportsTheLowestByteOfTheColumnEntered) {
    draw_sprite(SPR_SHIP, at(80, 10));
    set_screen(85, 16, 0x03);
    set_screen(90, 16, 0x30);
    set_screen(96, 16, 0xFF);  // one line below the rectangle: not sensed
    const MoveResult moved = move_right(SPR_SHIP + 1, at(80, 10));
    EXPECT_EQ(moved.new_offset, at(80, 11));
    EXPECT_EQ(moved.contact, at(90, 16));
    expect_frame_at(SPR_SHIP + 1, 80, 11);
    for (unsigned row = 80; row < 96; ++row) EXPECT_EQ(screen(row, 10), 0) << row;
    EXPECT_EQ(screen(96, 16), 0xFF);
}

TEST_F(DrawingTest, MoveDownSensesWhereItsOwnLastRowIsBlankAndWipesIt) {
    draw_sprite(&kBlock, at(40, 5));
    set_screen(43, 6, 0x55);
    const MoveResult moved = move_down(&kBlock, at(40, 5));
    EXPECT_EQ(moved.new_offset, at(41, 5));
    EXPECT_EQ(moved.contact, at(43, 6));
    EXPECT_EQ(screen(43, 6), 0);
    expect_frame_at(&kBlock, 41, 5);
    for (unsigned column = 5; column < 8; ++column) EXPECT_EQ(screen(40, column), 0);
}

TEST_F(DrawingTest, MoveDownReportsTheRightmostByteOfTheLineEntered) {
    draw_sprite(SPR_BOMB, at(120, 50));
    set_screen(127, 50, 0x01);
    set_screen(127, 51, 0x01);
    set_screen(127, 52, 0x01);  // just right of the strip
    const MoveResult moved = move_down(SPR_BOMB + 1, at(120, 50));
    EXPECT_EQ(moved.contact, at(127, 51));
    EXPECT_EQ(screen(127, 52), 0x01);
}

// The block goes from columns 40 to 42 to columns 39 to 41, which leaves column 42 to be cleared.
TEST_F(DrawingTest, MoveLeftClearsTheOldRightColumnAndReportsTheLowestByte) {
    draw_sprite(&kBlock, at(20, 40));
    set_screen(20, 39, 0x80);
    set_screen(22, 39, 0x08);
    set_screen(23, 39, 0xFF);  // below the rectangle
    const MoveResult moved = move_left(&kBlock, at(20, 40));
    EXPECT_EQ(moved.new_offset, at(20, 39));
    EXPECT_EQ(moved.contact, at(22, 39));
    expect_frame_at(&kBlock, 20, 39);
    for (unsigned row = 20; row < 23; ++row) EXPECT_EQ(screen(row, 42), 0) << row;
    EXPECT_EQ(screen(23, 39), 0xFF);
}

TEST_F(DrawingTest, HorizontalMovesSenseNothingOnAnEmptyScreen) {
    draw_sprite(SPR_SAUCER_B, at(30, 30));
    EXPECT_EQ(move_right(SPR_SAUCER_B + 1, at(30, 30)).contact, 0);
    // Moving back enters column 30, so a contact here would also reveal a trace left by the move
    // to the right.
    EXPECT_EQ(move_left(SPR_SAUCER_B, at(30, 31)).contact, 0);
    expect_frame_at(SPR_SAUCER_B, 30, 30);
    for (unsigned row = 30; row < 40; ++row) EXPECT_EQ(screen(row, 36), 0) << row;
}

// The line decides first and the column second: (6,11) beats (5,12) although it is further left,
// and (7,10) then beats both.
TEST_F(DrawingTest, SenseAreaReportsTheLowestRowsRightmostByteAndChangesNothing) {
    EXPECT_EQ(sense_area(&kBlock, at(5, 10)), 0);
    set_screen(4, 11, 1);  // above the rectangle
    set_screen(5, 13, 1);  // right of it
    EXPECT_EQ(sense_area(&kBlock, at(5, 10)), 0);
    set_screen(5, 12, 2);
    set_screen(6, 10, 3);
    set_screen(6, 11, 4);
    EXPECT_EQ(sense_area(&kBlock, at(5, 10)), at(6, 11));
    set_screen(7, 10, 5);  // from an odd line, the bank changes twice
    EXPECT_EQ(sense_area(&kBlock, at(5, 10)), at(7, 10));
    EXPECT_EQ(screen(7, 10), 5);
    EXPECT_EQ(screen(5, 12), 2);
}

}  // namespace game
