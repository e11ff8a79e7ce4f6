#include "host/picture/sharp_scaler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace {

// How much of the destination each source pixel of an axis covers: whole pixels plus the
// blended pixels' shares, in destination pixels.
std::vector<double> heights(const std::vector<host::AxisStep>& steps, int source_size) {
    std::vector<double> height(static_cast<size_t>(source_size), 0.0);
    for (const host::AxisStep& step : steps) {
        height[step.index] += double(host::BLEND_ONE - step.weight) / host::BLEND_ONE;
        if (step.weight > 0) height[step.index + 1] += double(step.weight) / host::BLEND_ONE;
    }
    return height;
}

// Every scan line and every column the same size at the window sizes players use: the picture's
// share of the window divided by 200 (or 320), to the rounding of one blend weight at each of
// its two edges; and at most one blended pixel at any seam. Nearest neighbour, for contrast,
// gives lines a whole row apart.
TEST(SharpScaler, EveryLineAndColumnShowsAtTheSameSize) {
    struct Case {
        int window_width, window_height;
    };
    constexpr Case cases[] = {{960, 720}, {1280, 1024}, {1920, 1080}, {1000, 750}, {641, 401}};
    for (const Case& c : cases) {
        const host::Rect where = host::picture_rect(c.window_width, c.window_height, 0);
        for (const auto& [source, dest] : {std::pair{200, where.height}, {320, where.width}}) {
            const std::vector<host::AxisStep> steps = host::sharp_axis(source, dest);
            ASSERT_EQ(steps.size(), static_cast<size_t>(dest));
            const double k = double(dest) / source;
            const std::vector<double> height = heights(steps, source);
            for (int r = 0; r < source; ++r) {
                EXPECT_NEAR(height[r], k, 1.0 / host::BLEND_ONE)
                    << c.window_width << "x" << c.window_height << ": line " << r << " of "
                    << source;
            }
            for (size_t i = 1; i < steps.size(); ++i) {
                // Steps go forward, and two blended pixels never sit side by side.
                EXPECT_GE(steps[i].index, steps[i - 1].index);
                EXPECT_FALSE(steps[i].weight > 0 && steps[i - 1].weight > 0 &&
                             steps[i].index == steps[i - 1].index)
                    << "two blends at one seam, " << i;
            }
        }
    }
    // The fault sharp scaling removes: 720 / 200 = 3.6, and nearest neighbour shows 3 or 4.
    std::vector<uint32_t> source(200), dest(720);
    for (int y = 0; y < 200; ++y) source[y] = static_cast<uint32_t>(y);
    host::scale_picture(source.data(), 1, 200, dest.data(), 1, 720, 1, {0, 0, 1, 720}, 0);
    std::vector<int> rows(200, 0);
    for (uint32_t line : dest) ++rows[line];
    EXPECT_NE(*std::min_element(rows.begin(), rows.end()),
              *std::max_element(rows.begin(), rows.end()));
}

TEST(SharpScaler, WholeFactorsAreExactAndSeamsBlendByCover) {
    // 2 source pixels into 6: three each, no blend.
    const std::vector<host::AxisStep> exact = host::sharp_axis(2, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(exact[i].index, i / 3);
        EXPECT_EQ(exact[i].weight, 0);
    }
    // 2 into 5: 2.5 each; the middle pixel is half of each.
    const std::vector<host::AxisStep> half = host::sharp_axis(2, 5);
    EXPECT_EQ(half[2].index, 0);
    EXPECT_EQ(half[2].weight, host::BLEND_ONE / 2);
    EXPECT_EQ(half[3].index, 1);
    EXPECT_EQ(half[3].weight, 0);
    // The blend itself, channel by channel.
    EXPECT_EQ(host::blend_pixels(0x00FF0080u, 0xFF00FF00u, 0), 0x00FF0080u);
    EXPECT_EQ(host::blend_pixels(0x00FF0080u, 0xFF00FF00u, host::BLEND_ONE), 0xFF00FF00u);
    EXPECT_EQ(host::blend_pixels(0x00FF0080u, 0xFF00FF00u, host::BLEND_ONE / 2), 0x7F7F7F40u);
}

// A changed part redrawn over the old picture gives exactly what a full redraw gives, blends at
// its edges included, and writes nothing outside the rectangle it returns.
TEST(SharpScaler, APartRedrawnMatchesAFullRedraw) {
    struct Case {
        int dest_width, dest_height;
        host::Rect changed;
    };
    constexpr Case cases[] = {
        {960, 720, {64, 40, 16, 4}},   {960, 720, {0, 0, 320, 200}},
        {960, 720, {316, 196, 4, 4}},  {1280, 1024, {0, 0, 4, 4}},
        {1920, 1080, {100, 7, 48, 9}}, {1920, 1080, {319, 199, 1, 1}},
        {1000, 750, {13, 101, 1, 1}},  {333, 250, {200, 100, 4, 4}},
        {200, 150, {40, 40, 40, 40}},  // smaller than the source
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        std::vector<uint32_t> before(320 * 200), after(320 * 200);
        for (uint32_t& p : before) p = random();
        after = before;
        for (int y = c.changed.y; y < c.changed.y + c.changed.height; ++y)
            for (int x = c.changed.x; x < c.changed.x + c.changed.width; ++x)
                after[y * 320 + x] = random();
        const host::Rect where = host::picture_rect(c.dest_width, c.dest_height, 0);
        const size_t size = static_cast<size_t>(c.dest_width) * c.dest_height;
        std::vector<uint32_t> full(size), part(size);
        host::SharpScaler fresh, kept;
        fresh.draw(after.data(), 320, 200, full.data(), c.dest_width, c.dest_height, c.dest_width,
                   where, 7);
        kept.draw(before.data(), 320, 200, part.data(), c.dest_width, c.dest_height, c.dest_width,
                  where, 7);
        const std::vector<uint32_t> old = part;
        const host::Rect drawn = kept.draw_part(after.data(), 320, 200, part.data(), c.dest_width,
                                                c.dest_height, c.dest_width, where, c.changed);
        EXPECT_EQ(part, full) << c.dest_width << "x" << c.dest_height << " at " << c.changed.x
                              << "," << c.changed.y;
        for (int y = 0; y < c.dest_height; ++y) {
            for (int x = 0; x < c.dest_width; ++x) {
                const bool inside = x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y &&
                                    y < drawn.y + drawn.height;
                if (!inside) {
                    ASSERT_EQ(part[y * c.dest_width + x], old[y * c.dest_width + x]);
                }
            }
        }
    }
}

TEST(SharpScaler, APictureOfTwoColoursKeepsItsEdgesToOneBlendedRow) {
    // A single white line on black, at 3.6 rows a line: whole rows white, at most one
    // blended row above and one below it, black beyond.
    std::vector<uint32_t> source(320 * 200, 0);
    for (int x = 0; x < 320; ++x) source[101 * 320 + x] = 0x00FFFFFFu;
    std::vector<uint32_t> dest(960 * 720);
    host::SharpScaler scaler;
    scaler.draw(source.data(), 320, 200, dest.data(), 960, 720, 960, {0, 0, 960, 720}, 0);
    int white = 0, blended = 0;
    for (int y = 0; y < 720; ++y) {
        const uint32_t p = dest[y * 960 + 480];
        if (p == 0x00FFFFFFu) {
            ++white;
        } else if (p != 0) {
            ++blended;
        }
    }
    EXPECT_GE(white, 2);
    EXPECT_LE(white, 4);
    EXPECT_LE(blended, 2);
}

}  // namespace

namespace {

TEST(Scaler, IntegerModeUsesTheLargestWholeFactorsNearFourToThree) {
    struct Case {
        int window_width, window_height;
        std::optional<host::Rect> rect;
    };
    const Case cases[] = {
        {960, 720, std::nullopt},   // 3 x 3 would be 1.6 : 1; nothing nearer fits
        {1366, 768, std::nullopt},  // 4 x 3 or 3 x 3: as far off
        {1920, 1080, host::Rect{320, 40, 1280, 1000}},  // 4 x 5
        {1280, 1024, host::Rect{0, 12, 1280, 1000}},    // 4 x 5
        {1600, 1200, host::Rect{0, 0, 1600, 1200}},     // 5 x 6: exactly 4:3
        {2560, 1440, host::Rect{320, 20, 1920, 1400}},  // 6 x 7, within 3 % of 4:3
        {300, 150, std::nullopt},                       // too small for whole pixels
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::integer_picture_rect(c.window_width, c.window_height), c.rect)
            << c.window_width << "x" << c.window_height;
}

// Whatever the window, integer mode shows a shape within 7 % of 4:3, inside the window: whole
// pixels where they keep it, sharp scaling where they cannot.
TEST(Scaler, IntegerModeNeverShowsAShapeFarFromFourToThree) {
    host::PictureScaler scaler;
    scaler.mode = host::Scaling::integer;
    for (int width = 200; width <= 3840; width += 37) {
        for (int height = 150; height <= 2160; height += 29) {
            const host::Rect r = scaler.place(width, height, 0);
            ASSERT_GT(r.width, 0);
            const double shape = r.width * 3.0 / (r.height * 4.0);
            EXPECT_LE(std::fabs(std::log(shape)), 0.07) << width << "x" << height;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height)
                << width << "x" << height;
            const bool whole = r.width % 320 == 0 && r.height % 200 == 0;
            EXPECT_EQ(scaler.in_force(width, height),
                      whole ? host::Scaling::integer : host::Scaling::sharp)
                << width << "x" << height;
        }
    }
}

// Where integer mode falls back, it draws as sharp scaling does, blends and all.
TEST(Scaler, IntegerModeFallsBackToSharpDrawing) {
    std::vector<uint32_t> source(320 * 200);
    for (size_t i = 0; i < source.size(); ++i) source[i] = (i / 320 + i % 320) % 2 ? 0xFFFFFF : 0;
    host::PictureScaler integer, sharp;
    integer.mode = host::Scaling::integer;
    const host::Rect where = integer.place(960, 720, 0);
    EXPECT_EQ(where, sharp.place(960, 720, 0));
    std::vector<uint32_t> a(960 * 720), b(960 * 720);
    integer.draw(source.data(), 320, 200, a.data(), 960, 720, 960, where, 0);
    sharp.draw(source.data(), 320, 200, b.data(), 960, 720, 960, where, 0);
    EXPECT_EQ(a, b);
}

TEST(Scaler, TheWindowFitsTheDisplay) {
    struct Case {
        int scale, usable_width, usable_height;
        int width, height, fitted_scale;
    };
    constexpr Case cases[] = {
        {0, 1920, 1080, 960, 720, 0},   // the default fits
        {5, 1280, 1024, 1280, 960, 4},  // 1600 x 1200 does not: the largest scale that does
        {3, 800, 600, 640, 480, 2},
        {0, 800, 560, 746, 560, 0},    // no scale: the largest 4:3 size
        {2, 300, 200, 266, 200, 0},    // not even scale 1
        {4, 1280, 960, 1280, 960, 4},  // exactly
    };
    for (const Case& c : cases) {
        const host::WindowFit fit = host::fit_window(c.scale, c.usable_width, c.usable_height);
        EXPECT_EQ(fit.size.width, c.width) << c.scale << " in " << c.usable_width;
        EXPECT_EQ(fit.size.height, c.height) << c.scale << " in " << c.usable_width;
        EXPECT_EQ(fit.scale, c.fitted_scale) << c.scale << " in " << c.usable_width;
    }
}

// The frame counts: a 1280 x 720 screen with a 20-pixel title bar has room for 932 x 699 (the
// largest 4:3 inside, not 960 x 720 hanging 20 pixels off the bottom), and a panel's strip of
// the screen is left alone.
TEST(Scaler, TheWindowAndItsFrameFitTheUsableArea) {
    struct Case {
        int scale;
        host::Rect usable;
        host::Frame frame;
        host::Rect inside;
        int fitted_scale;
    };
    const Case cases[] = {
        {0, {0, 0, 1280, 720}, {20, 1, 1, 1}, {174, 20, 932, 699}, 0},
        {0, {0, 40, 1280, 680}, {20, 1, 1, 1}, {201, 60, 878, 659}, 0},   // a panel at the top
        {0, {0, 0, 1280, 1024}, {20, 1, 1, 1}, {160, 161, 960, 720}, 0},  // room to spare
        {3, {0, 0, 1280, 720}, {20, 1, 1, 1}, {320, 129, 640, 480}, 2},   // scale 3 is 960 x 720
        {2, {100, 0, 1180, 720}, {0, 0, 0, 0}, {370, 120, 640, 480}, 2},  // a panel at the left
    };
    for (const Case& c : cases) {
        const host::WindowPlace place = host::place_window(c.scale, c.usable, c.frame);
        EXPECT_EQ(place.inside, c.inside)
            << c.scale << " in " << c.usable.width << "x" << c.usable.height << "+" << c.usable.y;
        EXPECT_EQ(place.scale, c.fitted_scale) << c.scale;
        // The frame inside the usable area.
        EXPECT_GE(place.inside.x - c.frame.left, c.usable.x);
        EXPECT_GE(place.inside.y - c.frame.top, c.usable.y);
        EXPECT_LE(place.inside.x + place.inside.width + c.frame.right, c.usable.x + c.usable.width);
        EXPECT_LE(place.inside.y + place.inside.height + c.frame.bottom,
                  c.usable.y + c.usable.height);
    }
}

}  // namespace
