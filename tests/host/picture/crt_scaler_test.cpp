#include "host/picture/crt_scaler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "host/picture/sharp_scaler.hpp"

namespace {

constexpr int W = 320, H = 200;

std::vector<uint32_t> draw(host::CrtScaler& scaler, const std::vector<uint32_t>& picture, int width,
                           int height) {
    std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0xDEADBEEF);
    scaler.draw(picture.data(), W, H, out.data(), width, height, width, {0, 0, width, height}, 0);
    return out;
}

int green(uint32_t p) {
    return static_cast<int>(p >> 8 & 0xFF);
}

// At the sizes players use, every scan line is as bright at its centre as the sharp picture, and
// darker between lines; the look is the sharp picture's colour, only shaded by the beam.
TEST(CrtScaler, ScanLinesBrightAtTheirCentresWithDarkerGaps) {
    struct Case {
        int width, height;
    };
    constexpr Case cases[] = {{1280, 960}, {960, 720}, {1600, 1200}};
    const std::vector<uint32_t> picture(W * H, 0x55FF55);  // light green all over
    for (const Case& c : cases) {
        host::CrtScaler crt;
        host::SharpScaler sharp;
        const std::vector<uint32_t> out = draw(crt, picture, c.width, c.height);
        std::vector<uint32_t> flat(out.size());
        sharp.draw(picture.data(), W, H, flat.data(), c.width, c.height, c.width,
                   {0, 0, c.width, c.height}, 0);
        const int x = c.width / 2;
        const double rows_per_line = double(c.height) / H;
        for (int line = 1; line < H - 1; ++line) {
            int brightest = 0, darkest = 255;
            const int first = static_cast<int>(line * rows_per_line);
            const int last = static_cast<int>((line + 1) * rows_per_line);
            for (int y = first; y <= last && y < c.height; ++y) {
                const uint32_t p = out[static_cast<size_t>(y) * c.width + x];
                brightest = std::max(brightest, green(p));
                darkest = std::min(darkest, green(p));
                // Only darker, never another colour: red and blue in the same proportion.
                EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), green(p) / 3, 2);
            }
            const int sharp_green = green(flat[static_cast<size_t>(first) * c.width + x]);
            EXPECT_GE(brightest, sharp_green * 9 / 10) << c.width << " line " << line;
            EXPECT_LE(darkest, sharp_green * 7 / 10) << c.width << " line " << line;
        }
    }
}

// Across a line, the inside of a run of one colour is exact and an edge is soft: a white pixel
// alone on black lights its neighbours a little, and is dimmer than a run's inside.
TEST(CrtScaler, APixelsLightSpreadsSoftlyAcross) {
    std::vector<uint32_t> picture(W * H, 0);
    for (int y = 0; y < H; ++y) {
        picture[y * W + 100] = 0xFFFFFF;                                // alone
        for (int x = 200; x < 220; ++x) picture[y * W + x] = 0xFFFFFF;  // a run
    }
    host::CrtScaler crt;
    const int width = 1280, height = 960;  // 4 columns a pixel
    const std::vector<uint32_t> out = draw(crt, picture, width, height);
    const uint32_t* centre_row = out.data() + static_cast<size_t>(100 * height / H + 2) * width;
    EXPECT_EQ(centre_row[210 * 4 + 2], 0xFFFFFFu) << "inside the run";
    const int alone = green(centre_row[100 * 4 + 2]);
    EXPECT_LT(alone, 255);
    EXPECT_GT(alone, 180);
    EXPECT_GT(green(centre_row[99 * 4 + 3]), 0) << "the left neighbour's edge";
    EXPECT_GT(green(centre_row[101 * 4]), 0) << "the right neighbour's edge";
    EXPECT_EQ(green(centre_row[98 * 4]), 0) << "two pixels away";
    EXPECT_EQ(green(centre_row[102 * 4 + 2]), 0) << "two pixels away";
}

// Redrawing only a changed rectangle gives exactly what drawing the whole picture gives, and the
// rectangle returned covers every pixel that changed.
TEST(CrtScaler, APartDrawnIsTheWholeDrawn) {
    std::mt19937 random(7);
    std::vector<uint32_t> picture(W * H);
    for (uint32_t& p : picture) p = random() & 0xFFFFFF;
    struct Case {
        int width, height;
        host::Rect changed;
    };
    const Case cases[] = {{1280, 960, {0, 0, 4, 4}},
                          {1280, 960, {100, 50, 8, 12}},
                          {960, 720, {316, 196, 4, 4}},
                          {1000, 750, {37, 99, 40, 1}}};
    for (const Case& c : cases) {
        host::CrtScaler crt;
        std::vector<uint32_t> out = draw(crt, picture, c.width, c.height);
        std::vector<uint32_t> changed = picture;
        for (int y = c.changed.y; y < c.changed.y + c.changed.height; ++y)
            for (int x = c.changed.x; x < c.changed.x + c.changed.width; ++x)
                changed[y * W + x] = random() & 0xFFFFFF;
        const std::vector<uint32_t> before = out;
        const host::Rect drawn = crt.draw_part(changed.data(), W, H, out.data(), c.width, c.height,
                                               c.width, {0, 0, c.width, c.height}, c.changed);
        host::CrtScaler fresh;
        const std::vector<uint32_t> whole = draw(fresh, changed, c.width, c.height);
        EXPECT_EQ(out, whole) << c.width << " at " << c.changed.x << "," << c.changed.y;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const size_t i = static_cast<size_t>(y) * c.width + x;
                if (before[i] == whole[i]) continue;
                EXPECT_TRUE(x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y &&
                            y < drawn.y + drawn.height)
                    << "changed outside the rectangle at " << x << "," << y;
            }
    }
}

TEST(CrtScaler, TheBordersAreFilledAndLeftAlone) {
    const std::vector<uint32_t> picture(W * H, 0xFFFFFF);
    host::CrtScaler crt;
    const int width = 1000, height = 600;
    const host::Rect where = host::picture_rect(width, height, 0);
    std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0);
    crt.draw(picture.data(), W, H, out.data(), width, height, width, where, 0x123456);
    EXPECT_EQ(out[0], 0x123456u);
    EXPECT_EQ(out[static_cast<size_t>(height / 2) * width + where.x - 1], 0x123456u);
    EXPECT_EQ(out[static_cast<size_t>(height / 2) * width + where.x + where.width], 0x123456u);
    EXPECT_NE(out[static_cast<size_t>(height / 2) * width + where.x + 10], 0x123456u);
}

}  // namespace
