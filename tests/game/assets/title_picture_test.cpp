/*
 * Checks that screen_image rearranges lines stored top to bottom into the two banks of CGA video
 * memory, and that TITLE_PICTURE already has that layout and the expected colours. Line n starts
 * at n / 2 * 80, plus 0x2000 when n is odd.
 */
#include "game/assets/title_picture.hpp"

#include <gtest/gtest.h>

#include <array>

#include "game/assets/screen_image.hpp"

namespace game {

TEST(ScreenImage, LaysEvenLinesThenTheTailThenOddLines) {
    // Mark each line by its number in its first byte and its last byte.
    static std::array<uint8_t, SCREEN_LINE_BYTES> lines{};
    for (std::size_t line = 0; line < SCREEN_LINES; ++line) {
        lines[line * BYTES_PER_LINE] = uint8_t(line);
        // The last byte gets a different mark from the first, so a line that is shifted or cut
        // short is noticed.
        lines[line * BYTES_PER_LINE + 79] = uint8_t(line + 1);
    }
    const auto image = screen_image(lines);
    ASSERT_EQ(image.size(), 16'192u);
    struct Case {
        uint8_t line;
        std::size_t first_byte;
    };
    constexpr Case kLines[] = {{0, 0},      {1, 0x2000}, {2, 80},
                               {3, 0x2050}, {198, 7920}, {199, 16112}};
    for (auto c : kLines) {
        EXPECT_EQ(image[c.first_byte], c.line) << int(c.line);
        EXPECT_EQ(image[c.first_byte + 79], uint8_t(c.line + 1)) << int(c.line);
    }
    // The 100 even lines take 8000 bytes of the 8192-byte bank, and the 192 left over must be
    // zero.
    for (std::size_t i = 8000; i < 8192; ++i) EXPECT_EQ(image[i], 0) << i;
}

TEST(TitlePicture, KeepsTheVideoLayout) {
    static_assert(TITLE_PICTURE_BYTES == 16'192);
    for (std::size_t i = 8000; i < 8192; ++i) EXPECT_EQ(TITLE_PICTURE[i], 0) << i;
}

TEST(TitlePicture, FrameCornerLandsInBothBanks) {
    // The red outer frame fills scan lines 0 and 199; at the top left corner the yellow
    // ornament crosses it: line 1 "2223", line 2 "2233", line 3 "2333", line 198 "2223".
    for (std::size_t column = 0; column < 80; ++column) {
        // 0xAA is four pixels of value 2.
        EXPECT_EQ(TITLE_PICTURE[column], 0xAA) << column;
        EXPECT_EQ(TITLE_PICTURE[16'112 + column], 0xAA) << column;
    }
    struct Case {
        uint8_t line;
        std::size_t offset;
        uint8_t byte;
    };
    constexpr Case kCorner[] = {
        {1, 0x2000, 0xAB}, {2, 80, 0xAF}, {3, 0x2050, 0xBF}, {198, 7920, 0xAB}};
    // A byte reads as its four pixels: 0xAB is 10 10 10 11, or "2223".
    for (auto c : kCorner) EXPECT_EQ(TITLE_PICTURE[c.offset], c.byte) << int(c.line);
}

TEST(TitlePicture, UsesAllThreeColours) {
    std::array<int, 4> seen{};
    for (uint8_t b : TITLE_PICTURE) {
        for (int shift = 0; shift < 8; shift += 2) ++seen[b >> shift & 3];
    }
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[3], 0);
}

}  // namespace game
