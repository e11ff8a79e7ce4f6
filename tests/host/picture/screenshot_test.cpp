/*
 * Checks the PNG files written for screenshots by reading them back with libpng. The tests go from
 * writing a given RGB buffer, through saving the screen of a freshly powered-on PC, to saving
 * numbered pairs in a folder, and end with the choice of the default folder. Failures must return
 * false and name the path in the error text. Tests that save the screen call pc::power_on first,
 * since they pass no picture themselves.
 */
#include "host/picture/screenshot.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "pc/pc.hpp"
#include "temp_files.hpp"

namespace {

using host_tests::temp_path;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Uses libpng's simplified API, which needs the struct zeroed and its version set before the
// header is read. The format must be set before PNG_IMAGE_SIZE, which depends on it; a row stride
// of 0 means rows without padding. If the header cannot be read, picture stays as it was.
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

TEST(Screenshot, PngRoundTrip) {
    std::vector<uint8_t> rgb(320 * 200 * 3);
    // A row is 960 bytes, so i / 960 adds the row number. Without it the pattern would repeat
    // every 256 bytes and row 4 would equal row 0; with it, all 200 rows start with different
    // bytes.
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
    // The buffer is the right size for 4 x 4, so only the path can make the write fail.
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

namespace {

// F12's pair: the folder made when missing, the next free number, the picture as shown on a 4:3
// canvas of at least 1280 x 960, and the exact screen beside it.
TEST(Screenshot, F12SavesAsShownAndExactUnderTheNextNumber) {
    namespace fs = std::filesystem;
    pc::power_on();
    const fs::path folder = host_tests::temp_dir() / "formation_f12_test" / "screenshots";
    // Files left by an earlier run would move the numbering on, and the first case expects 001. It
    // also means both folder levels have to be created.
    fs::remove_all(folder.parent_path());
    struct Case {
        int shown_width, shown_height;
        host::Scaling mode;
        int width, height;
        const char* name;
    };
    // The order matters, as each case takes the number after the files of the one before. The
    // third canvas must hold 1280 x 1000 at exactly 4:3: 1000 / 3 rounds up to 334, giving 4 x 334
    // = 1336 by 3 x 334 = 1002.
    const Case cases[] = {
        {960, 720, host::Scaling::sharp, 1280, 960, "formation-001.png"},
        {1440, 1080, host::Scaling::nearest, 1440, 1080, "formation-002.png"},
        {1280, 1000, host::Scaling::integer, 1336, 1002, "formation-003.png"},
    };
    for (const Case& c : cases) {
        std::string path, error;
        ASSERT_TRUE(host::save_screenshots(folder.string(), c.shown_width, c.shown_height, c.mode,
                                           host::RGBI_COLOURS, path, error))
            << error;
        EXPECT_EQ(path, (folder / c.name).string());
        Picture shown, exact;
        ASSERT_TRUE(read_png(path, shown));
        EXPECT_EQ(shown.width, c.width) << c.name;
        EXPECT_EQ(shown.height, c.height) << c.name;
        // Drops the four characters of ".png", so formation-001.png pairs with
        // formation-001-320x200.png.
        std::string exact_path = path.substr(0, path.size() - 4) + "-320x200.png";
        ASSERT_TRUE(read_png(exact_path, exact));
        EXPECT_EQ(exact.width, 320);
        EXPECT_EQ(exact.height, 200);
    }
    fs::remove_all(folder.parent_path());

    std::string path, error;
    // Folders cannot be created under /proc on Linux, even by root.
    EXPECT_FALSE(host::save_screenshots("/proc/formation-no", 960, 720, host::Scaling::sharp,
                                        host::RGBI_COLOURS, path, error));
    EXPECT_NE(error.find("/proc/formation-no"), std::string::npos) << error;
}

TEST(Screenshot, TheDefaultFolderIsTheDataFolders) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Copied at once, because the setenv calls below may invalidate the pointers from getenv.
    // Afterwards the pointers only tell whether each variable was set.
    const std::string saved_data = data ? data : "", saved_home = home ? home : "";
    setenv("XDG_DATA_HOME", "/data", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(host::default_screenshot_folder(), "/data/formation/screenshots");
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(host::default_screenshot_folder(), "/home/player/.local/share/formation/screenshots");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(host::default_screenshot_folder(), "/home/player/.local/share/formation/screenshots");
    unsetenv("HOME");
    EXPECT_EQ(host::default_screenshot_folder(), "");
    // Both variables are unset by now, so one that was missing at the start needs nothing. The
    // checks above are EXPECT, not ASSERT, so a failed one still gets here and later tests see the
    // real environment.
    if (data) setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
    if (home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
