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

#include "host/options.hpp"
#include "host/picture/icon_art.hpp"

namespace {

using host::Rgba;

constexpr int LARGEST_SIZE = 1024;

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: formation_icon SPRITE SIZE FILE.png\n");
        return host::EXIT_BAD_USAGE;
    }
    const game::Sprite* frame = host::sprite_named(argv[1]);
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
    if (!write_rgba_png(argv[3], size, host::draw_icon(*frame, size))) {
        std::fprintf(stderr, "formation_icon: cannot write %s\n", argv[3]);
        return host::EXIT_OUTPUT_FAILED;
    }
    return host::EXIT_OK;
}
