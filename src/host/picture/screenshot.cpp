/*
 * Turns the PC's screen into PNG files, either as the exact 320 x 200 picture or scaled as a
 * window shows it. Both start from screen_rgb's 8-bit triples; save_screenshots packs these into
 * 32-bit pixels for the PictureScaler and unpacks the result. Each file goes through write_png,
 * which encodes in memory and hands the bytes to replace_file. Handled failures come back as false
 * with a message in `error`.
 */
#include "host/picture/screenshot.hpp"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/keep/file_access.hpp"
#include "host/picture/sharp_scaler.hpp"
#include "pc/pc.hpp"

namespace host {

bool write_png(const std::string& path, int width, int height, const uint8_t* rgb,
               std::string& error) {
    png_image image;
    // The PNG library expects the structure zeroed apart from its version and the picture's
    // description.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Made in memory, then written beside the path and renamed over it: the PNG library's own
    // file writer removes whatever is at the path when it fails, a device node or a link too.
    png_alloc_size_t size = 0;
    // This first call finds just the size and the second fills the buffer; the row stride counts
    // components, hence width * 3.
    if (png_image_write_get_memory_size(image, size, 0, rgb, width * 3, nullptr) == 0) {
        error = "cannot write " + shown_text(path) + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> bytes(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb, width * 3, nullptr) == 0) {
        error = "cannot write " + shown_text(path) + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // size now holds the bytes really written, so it bounds the file, not the buffer's length.
    return replace_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), size),
                        error);
}

bool write_screenshot(const std::string& path, const std::array<Rgb, 16>& monitor,
                      std::string& error) {
    std::vector<uint8_t> rgb =
        screen_rgb(pc::video_memory(), pc::cga_mode_control(), pc::cga_colour_select(), monitor);
    return write_png(path, SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data(), error);
}

std::string default_screenshot_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is passed over and HOME tried instead.
    if (data != nullptr && data[0] == '/') return std::string(data) + "/formation/screenshots";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.local/share/formation/screenshots";
    return "";
}

bool save_screenshots(const std::string& folder, int shown_width, int shown_height, Scaling mode,
                      const std::array<Rgb, 16>& monitor, std::string& shown_path,
                      std::string& error) {
    namespace fs = std::filesystem;
    if (folder.empty()) {
        error = "no folder for screenshots: neither XDG_DATA_HOME nor HOME is set";
        return false;
    }
    std::error_code failed;
    fs::create_directories(folder, failed);
    if (failed) {
        error = "cannot make the screenshot folder " + folder + ": " + failed.message();
        return false;
    }
    std::string shown, exact;
    // Both names must be free, so that a pair shares one number. Gaps are reused: with 001 and 003
    // taken, the next is 002. From 1000 on the number takes more digits.
    for (int number = 1;; ++number) {
        char name[48];
        std::snprintf(name, sizeof name, "formation-%03d", number);
        shown = (fs::path(folder) / (std::string(name) + ".png")).string();
        exact = (fs::path(folder) / (std::string(name) + "-320x200.png")).string();
        if (!fs::exists(shown) && !fs::exists(exact)) break;
    }

    // Read once, so that both files come from the same pixels.
    const std::vector<uint8_t> rgb =
        screen_rgb(pc::video_memory(), pc::cga_mode_control(), pc::cga_colour_select(), monitor);
    std::vector<uint32_t> picture(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    // The smallest 4:3 canvas, in steps of 4 x 3, that holds both 1280 x 960 and the picture.
    const int wide = std::max({1280, shown_width, (shown_height * 4 + 2) / 3});
    // A multiple of 4 makes the height whole. A 1280 x 1000 picture needs 1334 across for its
    // height, which rounds up to a canvas of 1336 x 1002.
    const int width = (wide + 3) / 4 * 4;
    const int height = width * 3 / 4;
    PictureScaler scaler;
    scaler.mode = mode;
    Rect where{0, 0, width, height};
    // Filling the canvas would break the whole factors and make the scaler blend; the 1280 x 1000
    // picture (4 x 5) goes to (28, 1) at its own size.
    if (mode == Scaling::integer && shown_width > 0 && shown_height > 0)
        where = {(width - shown_width) / 2, (height - shown_height) / 2, shown_width, shown_height};
    std::vector<uint32_t> scaled(static_cast<size_t>(width) * height);
    scaler.draw(picture.data(), SCREEN_WIDTH, SCREEN_HEIGHT, scaled.data(), width, height, width,
                where, 0);
    std::vector<uint8_t> scaled_rgb(scaled.size() * 3);
    for (size_t i = 0; i < scaled.size(); ++i) {
        scaled_rgb[3 * i] = static_cast<uint8_t>(scaled[i] >> 16);
        scaled_rgb[3 * i + 1] = static_cast<uint8_t>(scaled[i] >> 8);
        scaled_rgb[3 * i + 2] = static_cast<uint8_t>(scaled[i]);
    }
    if (!write_png(shown, width, height, scaled_rgb.data(), error)) return false;
    if (!write_png(exact, SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data(), error)) return false;
    // Set once both files are written; if the second fails, the first stays in the folder.
    shown_path = shown;
    return true;
}

}  // namespace host
