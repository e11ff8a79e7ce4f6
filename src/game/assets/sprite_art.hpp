#pragma once
// Pixel art as text: a grid of '.', '1', '2' and '3' (pixel values 0..3), one string of
// rows x width x 4 characters, packed at compile time the way CGA video memory packs it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/display/sprite.hpp"

namespace game {

namespace sprite_art_detail {
// Not a constant expression: reaching it from sprite_art stops the compile at the bad character.
inline void not_a_pixel_character() {}
}  // namespace sprite_art_detail

// Four pixels a byte, the leftmost in bits 7-6. The grid's size is checked against the frame's
// rows and width, so a row that is one pixel short cannot compile.
template <std::size_t Rows, std::size_t Width>
struct SpriteArt {
    static constexpr uint8_t rows = Rows;    // scan lines
    static constexpr uint8_t width = Width;  // bytes
    std::array<uint8_t, Rows * Width> pixels;
};

template <std::size_t Rows, std::size_t Width, std::size_t N>
consteval SpriteArt<Rows, Width> sprite_art(const char (&grid)[N]) {
    static_assert(Rows > 0 && Rows < 256 && Width > 0 && Width < 256, "a frame's size is 8-bit");
    static_assert(N == Rows * Width * 4 + 1, "the grid must hold rows x width x 4 pixels");
    SpriteArt<Rows, Width> art{};
    auto& bytes = art.pixels;
    for (std::size_t pixel = 0; pixel < Rows * Width * 4; ++pixel) {
        uint8_t value = 0;
        switch (grid[pixel]) {
            case '.':
                value = 0;
                break;
            case '1':
                value = 1;
                break;
            case '2':
                value = 2;
                break;
            case '3':
                value = 3;
                break;
            default:
                sprite_art_detail::not_a_pixel_character();
        }
        const unsigned shift = 6 - 2 * (pixel % 4);
        bytes[pixel / 4] = static_cast<uint8_t>(bytes[pixel / 4] | (value << shift));
    }
    return art;
}

// One frame of a ring, its size taken from its art. `art` must outlive the frame (static art).
template <std::size_t Rows, std::size_t Width>
constexpr Sprite sprite_frame(const Sprite* link, const SpriteArt<Rows, Width>& art) {
    return {link, art.rows, art.width, art.pixels.data()};
}

}  // namespace game
