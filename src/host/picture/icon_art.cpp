#include "host/picture/icon_art.hpp"

#include <array>
#include <cstddef>

#include "host/picture/palette.hpp"

namespace host {
namespace {

// The colours of the first wave: the game selects palette 0 when it starts, without intensity.
constexpr uint8_t MODE_4_CONTROL = 0x0A;
constexpr uint8_t PALETTE_0_SELECT = 0x00;

// A monitor shows a 320 x 200 screen at 4:3, so a pixel is 1.2 times as high as it is wide.
constexpr int ASPECT_NUMERATOR = 6;
constexpr int ASPECT_DENOMINATOR = 5;

// The pixel value (0..3) of a frame at (x, y), x in pixels.
int pixel_value(const game::Sprite& frame, int x, int y) {
    const uint8_t byte = frame.pixels[y * frame.width + x / 4];
    return (byte >> (6 - 2 * (x % 4))) & 3;
}

}  // namespace

const game::Sprite* sprite_named(std::string_view name) {
    for (const game::SpriteRing& ring : game::SPRITE_CATALOGUE) {
        if (name == ring.name) return ring.first;
    }
    return nullptr;
}

std::vector<Rgba> draw_icon(const game::Sprite& frame, int size) {
    const std::array<uint8_t, 4> colours = pixel_colours(MODE_4_CONTROL, PALETTE_0_SELECT);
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
            const Rgb rgb = RGBI_COLOURS[colours[value]];
            icon[static_cast<size_t>(top + y) * size + left + x] = {rgb.r, rgb.g, rgb.b, 255};
        }
    }
    return icon;
}

}  // namespace host
