/*
 * Checks where a 4:3 picture goes in a window and how nearest-neighbour scaling fills it. The
 * placement tests compare rectangles worked out by hand; the drawing tests then give such a
 * rectangle to the scaler together with a source whose pixel values show where each one came from.
 * The last test compares two ways to the same picture: one full draw of the new source, and a full
 * draw of the old source followed by a partial redraw.
 */
#include "host/picture/scaler.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Scaler, PictureKeepsFourToThree) {
    struct Case {
        int window_width, window_height, scale;
        host::Rect rect;
    };
    // Scale 0 takes the largest 4:3 rectangle that fits, rounded down and centred: a height of 200
    // allows 266 columns, leaving (320 - 266) / 2 = 27 at the left. Scale n asks for 320n x 240n.
    constexpr Case cases[] = {
        {960, 720, 0, {0, 0, 960, 720}},
        {1920, 1080, 0, {240, 0, 1440, 1080}},  // wide screen: bars at the sides
        {800, 800, 0, {0, 100, 800, 600}},      // tall window: bars above and below
        {320, 200, 0, {27, 0, 266, 200}},
        {1920, 1080, 3, {480, 180, 960, 720}},  // integer scale: its own size, centred
        {640, 480, 2, {0, 0, 640, 480}},
        {600, 450, 2, {0, 0, 600, 450}},  // too small for the scale: shrunk to fit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::picture_rect(c.window_width, c.window_height, c.scale), c.rect)
            << c.window_width << "x" << c.window_height << " scale " << c.scale;
    }
    // Scale 0 has no size of its own, so the window gets the default, which equals scale 3.
    EXPECT_EQ(host::window_size_for_scale(0).width, 960);
    EXPECT_EQ(host::window_size_for_scale(0).height, 720);
    EXPECT_EQ(host::window_size_for_scale(4).width, 1280);
    EXPECT_EQ(host::window_size_for_scale(4).height, 960);
}

TEST(Scaler, NearestNeighbourWithBorders) {
    // 2 x 2 source into 8 x 6 with the picture at (2, 0) size 4 x 6.
    const std::vector<uint32_t> source{1, 2, 3, 4};
    // Each source pixel becomes 2 columns by 3 rows, and 9 fills the border columns. Rows start 10
    // apart, so mixing up pitch and width would shift every row after the first.
    std::vector<uint32_t> dest(10 * 6, 0xDEAD);  // pitch 10, wider than the 8 drawn
    host::scale_picture(source.data(), 2, 2, dest.data(), 8, 6, 10, {2, 0, 4, 6}, 9);
    const uint32_t expected[6][8] = {
        {9, 9, 1, 1, 2, 2, 9, 9}, {9, 9, 1, 1, 2, 2, 9, 9}, {9, 9, 1, 1, 2, 2, 9, 9},
        {9, 9, 3, 3, 4, 4, 9, 9}, {9, 9, 3, 3, 4, 4, 9, 9}, {9, 9, 3, 3, 4, 4, 9, 9},
    };
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(dest[y * 10 + x], expected[y][x]) << x << "," << y;
        EXPECT_EQ(dest[y * 10 + 8], 0xDEADu);  // past the width: untouched
    }
}

TEST(Scaler, ScanLinesOfTheFourToThreePictureAreSpreadEvenly) {
    // 200 lines into 720: each line 3 or 4 rows high, in order, every line shown.
    std::vector<uint32_t> source(320 * 200);
    // Each pixel holds its own line number, so a destination pixel tells which source line it
    // shows and can index the row counts below.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) source[y * 320 + x] = static_cast<uint32_t>(y);
    std::vector<uint32_t> dest(960 * 720);
    host::scale_picture(source.data(), 320, 200, dest.data(), 960, 720, 960, {0, 0, 960, 720}, 0);
    std::vector<int> rows(200, 0);
    uint32_t previous = 0;
    for (int y = 0; y < 720; ++y) {
        // One column is enough, as all pixels of a source line are equal.
        uint32_t line = dest[y * 960 + 500];
        EXPECT_GE(line, previous);
        previous = line;
        ++rows[line];
    }
    for (int y = 0; y < 200; ++y) EXPECT_TRUE(rows[y] == 3 || rows[y] == 4) << y;
}

}  // namespace

namespace {

// Redrawing a part over an old picture gives exactly what a full redraw of the new picture gives,
// and writes nothing outside the rectangle it returns.
TEST(Scaler, APartRedrawnMatchesAFullRedraw) {
    struct Case {
        int dest_width, dest_height, scale;
        host::Rect changed;
    };
    // The areas include the whole picture and its bottom right corner; the windows include one
    // with side bars, one with a fixed scale and one hardly larger than the source.
    constexpr Case cases[] = {
        {960, 720, 0, {64, 40, 16, 4}},   {960, 720, 0, {0, 0, 320, 200}},
        {960, 720, 0, {316, 196, 4, 4}},  {1920, 1080, 0, {100, 7, 48, 9}},
        {1024, 768, 3, {12, 150, 32, 8}}, {333, 250, 0, {200, 100, 4, 4}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> before(320 * 200), after(320 * 200);
        for (int i = 0; i < 320 * 200; ++i) {
            // Every old pixel is unique, and the high bits set in the changed ones match no old
            // value, so a stale or misplaced pixel cannot pass as the right one.
            before[i] = static_cast<uint32_t>(i);
            after[i] = before[i];
        }
        for (int y = c.changed.y; y < c.changed.y + c.changed.height; ++y)
            for (int x = c.changed.x; x < c.changed.x + c.changed.width; ++x)
                after[y * 320 + x] = 0xF0000000u | static_cast<uint32_t>(y * 320 + x);
        const host::Rect where = host::picture_rect(c.dest_width, c.dest_height, c.scale);
        const size_t size = static_cast<size_t>(c.dest_width) * c.dest_height;
        std::vector<uint32_t> full(size), part(size);
        host::scale_picture(after.data(), 320, 200, full.data(), c.dest_width, c.dest_height,
                            c.dest_width, where, 7);
        host::scale_picture(before.data(), 320, 200, part.data(), c.dest_width, c.dest_height,
                            c.dest_width, where, 7);
        // Copied before the partial redraw, which writes into part in place.
        const std::vector<uint32_t> old = part;
        host::Rect drawn =
            host::scale_picture_part(after.data(), 320, 200, part.data(), c.dest_width,
                                     c.dest_height, c.dest_width, where, c.changed);
        // This covers the borders too: the partial redraw is given no border colour, so they must
        // survive from the first draw.
        EXPECT_EQ(part, full) << c.dest_width << "x" << c.dest_height << " at " << c.changed.x;
        for (int y = 0; y < c.dest_height; ++y) {
            for (int x = 0; x < c.dest_width; ++x) {
                const bool inside = x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y &&
                                    y < drawn.y + drawn.height;
                if (!inside) {
                    // ASSERT stops at the first stray pixel instead of reporting up to two million
                    // of them.
                    ASSERT_EQ(part[y * c.dest_width + x], old[y * c.dest_width + x]);
                }
            }
        }
    }
}

}  // namespace
