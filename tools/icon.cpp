// formation_icon: draws one sprite of the game's own art as a square application icon, so that
// the installed icons come from the art at build time and no picture is kept in the sources.
//   formation_icon SPRITE SIZE FILE.png
// SPRITE is a ring of the sprite catalogue (SPR_INVADER_ROW1, SPR_SAUCER_A, ...), drawn from its
// first frame; SIZE the icon's width and height in pixels. Exit status 2 for a bad command line,
// 1 when the file cannot be written.
#include <png.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "game/assets/sprites.hpp"
#include "host/options.hpp"
#include "host/picture/palette.hpp"

namespace {

// The colours of the first wave: the game selects palette 0 when it starts, without intensity.
constexpr uint8_t MODE_4_CONTROL = 0x0A;
constexpr uint8_t PALETTE_0_SELECT = 0x00;

// A monitor shows a 320 x 200 screen at 4:3, so a pixel is 1.2 times as high as it is wide.
constexpr int ASPECT_NUMERATOR = 6;
constexpr int ASPECT_DENOMINATOR = 5;

constexpr int LARGEST_SIZE = 1024;

struct Rgba {
    uint8_t r, g, b, a;
};

// The pixel value (0..3) of a frame at (x, y), x in pixels.
int pixel_value(const game::Sprite& frame, int x, int y) {
    const uint8_t byte = frame.pixels[y * frame.width + x / 4];
    return (byte >> (6 - 2 * (x % 4))) & 3;
}

// The frame scaled with nearest neighbour and centred on a transparent square: each pixel as
// many whole icon pixels wide as fit (so none is dropped or doubled unevenly), 1.2 times that
// high; a frame wider than the icon is shrunk to its width. Pixel value 0, the background, is
// transparent.
std::vector<Rgba> draw_icon(const game::Sprite& frame, int size) {
    const std::array<uint8_t, 4> colours = host::pixel_colours(MODE_4_CONTROL, PALETTE_0_SELECT);
    const int frame_width = frame.width * 4;
    const int scale = size / frame_width;
    const int width = scale > 0 ? frame_width * scale : size;
    int height = (frame.rows * width * ASPECT_NUMERATOR + frame_width * ASPECT_DENOMINATOR / 2) /
                 (frame_width * ASPECT_DENOMINATOR);
    if (height > size) height = size;
    const int left = (size - width) / 2;
    const int top = (size - height) / 2;

    std::vector<Rgba> icon(static_cast<size_t>(size) * size, Rgba{0, 0, 0, 0});
    // Each icon pixel takes the frame pixel under its centre, so a shrunk frame drops columns
    // symmetrically and a mirrored invader stays mirrored.
    for (int y = 0; y < height; ++y) {
        const int row = (2 * y + 1) * frame.rows / (2 * height);
        for (int x = 0; x < width; ++x) {
            const int value = pixel_value(frame, (2 * x + 1) * frame_width / (2 * width), row);
            if (value == 0) continue;
            const host::Rgb rgb = host::RGBI_COLOURS[colours[value]];
            icon[static_cast<size_t>(top + y) * size + left + x] = {rgb.r, rgb.g, rgb.b, 255};
        }
    }
    return icon;
}

bool write_rgba_png(const std::string& path, int size, const std::vector<Rgba>& pixels) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y) {
            png_write_row(
                png, reinterpret_cast<png_const_bytep>(&pixels[static_cast<size_t>(y) * size]));
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

const game::Sprite* find_ring(std::string_view name) {
    for (const game::SpriteRing& ring : game::SPRITE_CATALOGUE) {
        if (name == ring.name) return ring.first;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: formation_icon SPRITE SIZE FILE.png\n");
        return host::EXIT_BAD_USAGE;
    }
    const game::Sprite* frame = find_ring(argv[1]);
    if (frame == nullptr) {
        std::fprintf(stderr, "formation_icon: no sprite named \"%s\"\n", argv[1]);
        return host::EXIT_BAD_USAGE;
    }
    const std::string_view size_text = argv[2];
    int size = 0;
    const auto [end, error] =
        std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
    if (error != std::errc() || end != size_text.data() + size_text.size() || size < 1 ||
        size > LARGEST_SIZE) {
        std::fprintf(stderr, "formation_icon: \"%s\" is not a size from 1 to %d\n", argv[2],
                     LARGEST_SIZE);
        return host::EXIT_BAD_USAGE;
    }
    if (!write_rgba_png(argv[3], size, draw_icon(*frame, size))) {
        std::fprintf(stderr, "formation_icon: cannot write %s\n", argv[3]);
        return host::EXIT_OUTPUT_FAILED;
    }
    return host::EXIT_OK;
}
