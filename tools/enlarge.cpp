// formation_enlarge: a 320 x 200 screenshot (as --screenshot writes it) at 4:3 and a size for a
// software centre, sharp-scaled as the window shows it, so that the metainfo's screenshots are
// made at build time from headless runs and no picture is kept in the sources.
//   formation_enlarge IN.png WIDTH OUT.png
// WIDTH is the picture's width, its height three quarters of it. Exit status 2 for a bad command
// line or input, 1 when the file cannot be written.
#include <png.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/options.hpp"
#include "host/picture/screenshot.hpp"
#include "host/picture/sharp_scaler.hpp"

int main(int argc, char** argv) {
    constexpr int SOURCE_WIDTH = 320, SOURCE_HEIGHT = 200, LARGEST_WIDTH = 3840;
    if (argc != 4) {
        std::fprintf(stderr, "usage: formation_enlarge IN.png WIDTH OUT.png\n");
        return host::EXIT_BAD_USAGE;
    }
    const std::string_view width_text = argv[2];
    int width = 0;
    const auto [end, failed] =
        std::from_chars(width_text.data(), width_text.data() + width_text.size(), width);
    if (failed != std::errc() || end != width_text.data() + width_text.size() || width < 4 ||
        width > LARGEST_WIDTH || width % 4 != 0) {
        std::fprintf(stderr, "formation_enlarge: \"%s\" is not a width from 4 to %d, in fours\n",
                     argv[2], LARGEST_WIDTH);
        return host::EXIT_BAD_USAGE;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb;
    bool read = png_image_begin_read_from_file(&image, argv[1]) != 0;
    if (read && (image.width != SOURCE_WIDTH || image.height != SOURCE_HEIGHT)) read = false;
    if (read) {
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    }
    png_image_free(&image);
    if (!read) {
        std::fprintf(stderr, "formation_enlarge: %s is not a readable 320 x 200 PNG\n", argv[1]);
        return host::EXIT_BAD_USAGE;
    }

    std::vector<uint32_t> picture(static_cast<size_t>(SOURCE_WIDTH) * SOURCE_HEIGHT);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    const int height = width * 3 / 4;
    std::vector<uint32_t> scaled(static_cast<size_t>(width) * height);
    host::PictureScaler scaler;
    scaler.draw(picture.data(), SOURCE_WIDTH, SOURCE_HEIGHT, scaled.data(), width, height, width,
                {0, 0, width, height}, 0);
    std::vector<uint8_t> out(scaled.size() * 3);
    for (size_t i = 0; i < scaled.size(); ++i) {
        out[3 * i] = static_cast<uint8_t>(scaled[i] >> 16);
        out[3 * i + 1] = static_cast<uint8_t>(scaled[i] >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(scaled[i]);
    }
    std::string error;
    if (!host::write_png(argv[3], width, height, out.data(), error)) {
        std::fprintf(stderr, "formation_enlarge: %s\n", error.c_str());
        return host::EXIT_OUTPUT_FAILED;
    }
    return host::EXIT_OK;
}
