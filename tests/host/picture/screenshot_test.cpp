#include "host/picture/screenshot.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "pc/pc.hpp"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool read_png(const std::string& path, Picture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

std::string temp_path(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

TEST(Screenshot, PngRoundTrip) {
    std::vector<uint8_t> rgb(320 * 200 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 960);
    std::string path = temp_path("formation_png_round_trip.png");
    std::string error;
    ASSERT_TRUE(host::write_png(path, 320, 200, rgb.data(), error)) << error;
    Picture back;
    ASSERT_TRUE(read_png(path, back));
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 200);
    EXPECT_EQ(back.rgb, rgb);
    std::filesystem::remove(path);
}

TEST(Screenshot, UnwritablePathIsAnError) {
    std::vector<uint8_t> rgb(4 * 4 * 3);
    std::string error;
    EXPECT_FALSE(host::write_png("/nonexistent-dir/x.png", 4, 4, rgb.data(), error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
}

TEST(Screenshot, ScreenOfAFreshPcIsTheRightSize) {
    pc::power_on();
    std::string path = temp_path("formation_screenshot.png");
    std::string error;
    ASSERT_TRUE(host::write_screenshot(path, host::RGBI_COLOURS, error)) << error;
    Picture back;
    ASSERT_TRUE(read_png(path, back));
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 200);
    std::filesystem::remove(path);
}

}  // namespace
