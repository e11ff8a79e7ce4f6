#include "host/scaler.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Scaler, PictureKeepsFourToThree) {
    struct Case {
        int window_width, window_height, scale;
        host::Rect rect;
    };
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
    EXPECT_EQ(host::window_size_for_scale(0).width, 960);
    EXPECT_EQ(host::window_size_for_scale(0).height, 720);
    EXPECT_EQ(host::window_size_for_scale(4).width, 1280);
    EXPECT_EQ(host::window_size_for_scale(4).height, 960);
}

TEST(Scaler, NearestNeighbourWithBorders) {
    // 2 x 2 source into 8 x 6 with the picture at (2, 0) size 4 x 6.
    const std::vector<uint32_t> source{1, 2, 3, 4};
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
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) source[y * 320 + x] = static_cast<uint32_t>(y);
    std::vector<uint32_t> dest(960 * 720);
    host::scale_picture(source.data(), 320, 200, dest.data(), 960, 720, 960, {0, 0, 960, 720}, 0);
    std::vector<int> rows(200, 0);
    uint32_t previous = 0;
    for (int y = 0; y < 720; ++y) {
        uint32_t line = dest[y * 960 + 500];
        EXPECT_GE(line, previous);
        previous = line;
        ++rows[line];
    }
    for (int y = 0; y < 200; ++y) EXPECT_TRUE(rows[y] == 3 || rows[y] == 4) << y;
}

}  // namespace
