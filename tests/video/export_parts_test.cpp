/*
 * Checks the small functions that video export is built from, without encoding a video: reading a
 * start or end point, choosing a container from a path, converting RGB to planar YUV and sizing
 * the picture. The cases are independent and share no state. The parsing and path cases include
 * malformed input, which must come back as an empty optional.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/video/export.hpp"
#include "host/video/video_file.hpp"
#include "host/video/yuv.hpp"

namespace {

TEST(ExportPoint, TicksAndTimes) {
    struct Case {
        const char* text;
        bool valid, is_time;
        uint64_t tick;
        double seconds;
    };
    // A valid row fills either tick or seconds and the other stays 0. 1:02:03.5 is 3600 + 120 +
    // 3.5 = 3723.5 seconds. After a colon a field must be below 60, only the last may have a
    // fraction, and the s suffix does not mix with colons. The twenty nines exceed what 64 bits
    // hold, so they must be refused, not wrapped.
    constexpr Case cases[] = {
        {"0", true, false, 0, 0},
        {"1200", true, false, 1200, 0},
        {"90s", true, true, 0, 90},
        {"2.5s", true, true, 0, 2.5},
        {"1:30", true, true, 0, 90},
        {"1:02:03.5", true, true, 0, 3723.5},
        {"0:59.9", true, true, 0, 59.9},
        {"", false, false, 0, 0},
        {"1:60", false, false, 0, 0},
        {"1:2:3:4", false, false, 0, 0},
        {"1:30s", false, false, 0, 0},
        {"-5", false, false, 0, 0},
        {"1.2.3s", false, false, 0, 0},
        {"1.5:00", false, false, 0, 0},
        {"s", false, false, 0, 0},
        {"12x", false, false, 0, 0},
        {"99999999999999999999", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<host::ExportPoint> point = host::parse_export_point(c.text);
        ASSERT_EQ(point.has_value(), c.valid) << c.text;
        // A row meant to be refused ends here, as there is no value to compare.
        if (!point) continue;
        EXPECT_EQ(point->is_time, c.is_time) << c.text;
        EXPECT_EQ(point->tick, c.tick) << c.text;
        EXPECT_DOUBLE_EQ(point->seconds, c.seconds) << c.text;
    }
}

TEST(ExportPoint, ContainerByExtension) {
    using host::VideoContainer;
    EXPECT_EQ(host::container_for_path("a.mp4"), VideoContainer::mp4);
    // Case does not matter, and the dot in the directory name is not taken for the extension.
    EXPECT_EQ(host::container_for_path("dir.x/a.WebM"), VideoContainer::webm);
    EXPECT_EQ(host::container_for_path("a.mkv"), VideoContainer::mkv);
    EXPECT_EQ(host::container_for_path("a.avi"), std::nullopt);
    EXPECT_EQ(host::container_for_path("dir.mp4/a"), std::nullopt);
    // Without a dot the whole name is a stem, even when it spells an extension.
    EXPECT_EQ(host::container_for_path("mp4"), std::nullopt);
}

// The CGA's colours land on BT.709's studio-range values, and only the area asked for (widened
// to whole colour samples) changes.
TEST(Yuv, ColoursAndTheAreaConverted) {
    constexpr int W = 8, H = 6;
    std::vector<uint32_t> picture(W * H, 0x000000);
    // White and red each fill a whole 2 by 2 block, so a colour sample never mixes two colours and
    // the expected values are exact.
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x) picture[y * W + x] = 0xFFFFFF;
    picture[0] = 0xFF0000;
    picture[1] = 0xFF0000;
    picture[W] = 0xFF0000;
    picture[W + 1] = 0xFF0000;
    // 0xAA (170) is none of the values expected below, so a sample still holding it was not
    // written. Each colour plane has a quarter of the samples: 4 by 3.
    std::vector<uint8_t> y(W * H, 0xAA), u(W * H / 4, 0xAA), v(W * H / 4, 0xAA);
    const host::YuvPlanes planes{{y.data(), u.data(), v.data()}, {W, W / 2, W / 2}};

    host::rgb_to_yuv420(picture.data(), W, H, W, {3, 3, 1, 1}, planes);
    // (3, 3) widens to the block (2..3, 2..3): white.
    EXPECT_EQ(y[2 * W + 2], 235);
    EXPECT_EQ(y[3 * W + 3], 235);
    // Row 1, column 1 of a plane 4 wide, index 5: the sample shared by the white block.
    EXPECT_EQ(u[1 * W / 2 + 1], 128);
    EXPECT_EQ(v[1 * W / 2 + 1], 128);
    EXPECT_EQ(y[0], 0xAA) << "outside the area";
    EXPECT_EQ(y[4 * W + 4], 0xAA) << "outside the area";

    host::rgb_to_yuv420(picture.data(), W, H, W, {0, 0, W, H}, planes);
    EXPECT_EQ(y[5 * W + 7], 16);  // black
    EXPECT_EQ(u[2 * W / 2 + 3], 128);
    // Red: Y 63, Cb 102, Cr 240 in BT.709's studio range, to a step.
    EXPECT_NEAR(y[0], 63, 1);
    EXPECT_NEAR(u[0], 102, 1);
    EXPECT_NEAR(v[0], 240, 1);
}

TEST(ExportPoint, VideoSizeFollowsTheWindowsScale) {
    // Scale 0 still gives a usable size, 1280 by 960; scale 3 gives three times 320 by 240.
    EXPECT_EQ(host::video_size_for_scale(0).width, 1280);
    EXPECT_EQ(host::video_size_for_scale(0).height, 960);
    EXPECT_EQ(host::video_size_for_scale(3).width, 960);
    EXPECT_EQ(host::video_size_for_scale(3).height, 720);
}

}  // namespace
