/*
 * Holds the intro's sprites and text records to fixed sizes, colours and places. The pixel tests
 * go through pixel_at, which unpacks two-bit values from the packed rows, and the glyph tests walk
 * kGlyphs, where glyph n sits at index n - 1. The tests only read constant data, so they can run
 * in any order.
 */
#include "game/assets/intro_art.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace game {

namespace {

// The pixel value at (row, pixel) of a packed sprite.
int pixel_at(const Sprite* sprite, int row, int pixel) {
    // Rows follow each other without gaps, and width counts bytes of four pixels. With width 4,
    // row 2 and pixel 5 this reads byte 2 * 4 + 1 = 9.
    const uint8_t byte = sprite->pixels[row * sprite->width + pixel / 4];
    // The leftmost pixel is in the top two bits: pixel 0 shifts by 6 and pixel 3 by 0. The shift
    // binds tighter than the mask.
    return byte >> (6 - 2 * (pixel % 4)) & 3;
}

const Sprite* const kGlyphs[] = {
    SPR_TITLE_GLYPH_1, SPR_TITLE_GLYPH_2, SPR_TITLE_GLYPH_3, SPR_TITLE_GLYPH_4, SPR_TITLE_GLYPH_5,
    SPR_TITLE_GLYPH_6, SPR_TITLE_GLYPH_7, SPR_TITLE_GLYPH_8, SPR_TITLE_GLYPH_9, SPR_TITLE_GLYPH_10};

}  // namespace

TEST(IntroArt, GlyphsAre35By4InColourOneOnly) {
    for (int g = 0; g < 10; ++g) {
        const Sprite* glyph = kGlyphs[g];
        // The sizes are asserted, not just expected, because the loops below index the pixels by
        // them.
        ASSERT_EQ(glyph->rows, 35) << g + 1;
        ASSERT_EQ(glyph->width, 4) << g + 1;
        // A glyph is a ring of one frame, so it links to itself.
        EXPECT_EQ(glyph->link, glyph) << g + 1;
        for (int row = 0; row < 35; ++row) {
            for (int pixel = 0; pixel < 16; ++pixel) {
                EXPECT_LE(pixel_at(glyph, row, pixel), 1) << g + 1 << " " << row << " " << pixel;
            }
        }
    }
}

TEST(IntroArt, GlyphLeftColumnIsMostlyColourOneForTheShadow) {
    for (int g = 0; g < 10; ++g) {
        // The sum of the values is a count of lit pixels only while no value exceeds 1, as the
        // test above requires. More than 70 of the 140 pixels in the first byte column must be
        // lit.
        int lit = 0;
        for (int row = 0; row < 35; ++row) {
            for (int pixel = 0; pixel < 4; ++pixel) lit += pixel_at(kGlyphs[g], row, pixel);
        }
        EXPECT_GT(lit, 35 * 4 / 2) << "glyph " << g + 1;
    }
}

TEST(IntroArt, GlyphListHoldsBothRowsThenTheEnd) {
    // These are glyph numbers from 1, hence the - 1 below. There are 14 of them, so TITLE_GLYPHS
    // cannot grow without new entries here.
    constexpr int kOrder[] = {9, 10, 4, 1, 7, 1, 2, 3, 5, 6, 6, 7, 8, 9};
    for (int i = 0; i < TITLE_GLYPHS; ++i) {
        EXPECT_EQ(TITLE_GLYPH_LIST[i], kGlyphs[kOrder[i] - 1]) << i;
    }
    // The array has one entry beyond TITLE_GLYPHS, a null that ends the list.
    EXPECT_EQ(TITLE_GLYPH_LIST[TITLE_GLYPHS], nullptr);
}

TEST(IntroArt, CornerImageIs25By6InColourThree) {
    ASSERT_EQ(SPR_INTRO_CORNER->rows, 25);
    ASSERT_EQ(SPR_INTRO_CORNER->width, 6);
    int lit = 0;
    for (int row = 0; row < 25; ++row) {
        for (int pixel = 0; pixel < 24; ++pixel) {
            const int value = pixel_at(SPR_INTRO_CORNER, row, pixel);
            EXPECT_TRUE(value == 0 || value == 3) << row << " " << pixel;
            lit += value == 3;
        }
    }
    EXPECT_GT(lit, 0);
}

TEST(IntroArt, RectanglesHaveTheirSizesAndNoPixels) {
    struct Case {
        const Sprite* rect;
        uint8_t rows;
        uint8_t width;
    };
    const Case kRects[] = {
        {RECT_INTRO_BLOCK, 42, 54}, {RECT_INTRO_INNER, 34, 50}, {RECT_INTRO_BAR, 16, 48}};
    for (auto c : kRects) {
        EXPECT_EQ(c.rect->rows, c.rows);
        EXPECT_EQ(c.rect->width, c.width);
        EXPECT_EQ(c.rect->link, nullptr);
    }
}

TEST(IntroArt, MakerNamesStayInsideTheFrame) {
    // The frame's cut-out spans byte columns 15..64: text columns 8..31 hold whole cells.
    struct Case {
        const TextRecord* record;
        uint8_t colour;
        uint8_t row;
        uint8_t column;
        const char* characters;
    };
    const Case kTexts[] = {
        {&presents_record, 3, 6, 16, "presents"},
        {&maker_record_1, 3, 1, 9, " QUARTZ MOTH SOFTWORKS\r\n"},
        {&maker_record_2, 1, 3, 10, "\n  TINKER  LANTERNS  \r\n"},
    };
    for (auto c : kTexts) {
        EXPECT_EQ(c.record->colour, c.colour) << c.characters;
        EXPECT_EQ(c.record->row, c.row) << c.characters;
        EXPECT_EQ(c.record->column, c.column) << c.characters;
        EXPECT_STREQ(c.record->characters, c.characters);
    }
    // The columns are followed as the text would print: the first record covers 9..30 and the
    // second 10..29. A text cell is two bytes wide, so column 31 ends at byte 63, and column 32
    // would reach byte 65, past the cut-out.
    for (const TextRecord* maker : {&maker_record_1, &maker_record_2}) {
        int column = maker->column;
        for (const char* ch = maker->characters; *ch; ++ch) {
            // A carriage return goes back to column 0, while a newline leaves the column alone, so
            // the second record's text still starts at 10. Neither takes up a cell.
            if (*ch == '\r') column = 0;
            if (*ch < ' ') continue;
            EXPECT_GE(column, 8) << maker->characters;
            EXPECT_LE(column, 31) << maker->characters;
            ++column;
        }
    }
}

}  // namespace game
