/*
 * Checks the key list as data and then as pixels. The first test looks for entries by their exact
 * key text, with and without bindings; the second draws the plain list over a buffer of one grey
 * and sorts the pixels by colour and position. Since the grey, its dimmed form and the two inks
 * are all different values, counting them is enough to show where the drawing went.
 */
#include "host/window/keys_overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(KeysOverlay, ListsTheGamesKeysTheWindowsAndTheBindings) {
    auto has = [](const std::vector<host::KeyLine>& lines, const char* keys) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const host::KeyLine& line) { return line.keys == keys; });
    };
    const std::vector<host::KeyLine> plain = host::keys_overlay_lines();
    for (const char* keys :
         {"Space", "Esc", "Q", "P, Scroll Lock, Pause", "F1", "F9, F10", "F11, Alt+Enter", "F12"})
        EXPECT_TRUE(has(plain, keys)) << keys;
    // Without bindings W is absent, so finding it in the second list proves that it came from the
    // argument.
    EXPECT_FALSE(has(plain, "W"));
    const std::vector<host::KeyLine> bound = host::keys_overlay_lines({{"W", "move up"}});
    EXPECT_TRUE(has(bound, "W"));
    EXPECT_EQ(bound.size(), plain.size() + 2);  // a heading and the binding
}

// The view stays inside the picture: the bars beside it are untouched, the picture under it is
// dimmed, and the text is drawn in its ink, larger in a larger window.
TEST(KeysOverlay, DrawsInsideThePictureOnly) {
    for (const auto& [width, height] : {std::pair{960, 720}, {1920, 1080}}) {
        // The rows lie end to end, width pixels each, which is why the loop below reads pixel x, y
        // at y * width + x.
        std::vector<uint32_t> dest(static_cast<size_t>(width) * height, 0x00808080u);
        const host::Rect where = host::picture_rect(width, height, 0);
        const host::Rect drawn =
            host::draw_keys_overlay(host::keys_overlay_lines(), dest.data(), width, height, width,
                                    where, 0x00FFFFFFu, 0x00FFFF55u);
        EXPECT_EQ(drawn, where);
        int ink = 0, dimmed = 0, untouched_outside = 0, outside = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = dest[static_cast<size_t>(y) * width + x];
                const bool inside = x >= where.x && x < where.x + where.width && y >= where.y &&
                                    y < where.y + where.height;
                if (!inside) {
                    // Outside pixels are counted twice, in total and still grey; the two counts
                    // agree only if none was changed.
                    ++outside;
                    untouched_outside += p == 0x00808080u;
                } else if (p == 0x00FFFFFFu || p == 0x00FFFF55u) {
                    ++ink;
                } else if (p == 0x00202020u) {
                    // Dimming leaves a quarter of each channel: 0x80 becomes 0x20.
                    ++dimmed;
                }
            }
        }
        EXPECT_EQ(untouched_outside, outside);
        EXPECT_GT(ink, 1000);
        // Each picture pixel must be pure ink or dimmed grey, so a blended edge or a spot left
        // undimmed would make the sum fall short.
        EXPECT_EQ(ink + dimmed, where.width * where.height);
    }
}

}  // namespace
