#pragma once
// Pixel art kept as text and packed at compile time the way CGA video memory packs it: four
// pixels a byte, the leftmost in the top two bits. '.' is pixel value 0; '1', '2' and '3' are
// the three colours of the palette in force.
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/display/geometry.hpp"

constexpr std::size_t SCREEN_LINES = 200;
constexpr std::size_t SCREEN_LINE_BYTES = SCREEN_LINES * BYTES_PER_LINE;      // 16,000
constexpr std::size_t SCREEN_IMAGE_BYTES = ODD_BANK + SCREEN_LINE_BYTES / 2;  // 16,192

// One pixel's value. Any other character in the art stops the compile here.
consteval uint8_t pixel_value(char c) {
    switch (c) {
        case '.':
            return 0;
        case '1':
            return 1;
        case '2':
            return 2;
        case '3':
            return 3;
    }
    throw "pixel art holds only '.', '1', '2' and '3'";
}

// Rows x WidthBytes bytes, top row first, from a grid of Rows lines of WidthBytes x 4 characters
// written one after another. A grid of the wrong size stops the compile.
template <std::size_t Rows, std::size_t WidthBytes, std::size_t N>
consteval std::array<uint8_t, Rows * WidthBytes> pack_pixels(const char (&grid)[N]) {
    static_assert(N == Rows * WidthBytes * 4 + 1, "the grid must hold rows x width x 4 pixels");
    std::array<uint8_t, Rows * WidthBytes> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char* pixels = &grid[i * 4];
        bytes[i] = uint8_t(pixel_value(pixels[0]) << 6 | pixel_value(pixels[1]) << 4 |
                           pixel_value(pixels[2]) << 2 | pixel_value(pixels[3]));
    }
    return bytes;
}

// A full screen of packed scan lines, top line first, in the byte order of video memory: the
// even lines from offset 0, the odd lines from ODD_BANK, and the even bank's undisplayed tail 0.
// One straight copy to offset 0 shows it.
constexpr std::array<uint8_t, SCREEN_IMAGE_BYTES> screen_image(
    const std::array<uint8_t, SCREEN_LINE_BYTES>& lines) {
    std::array<uint8_t, SCREEN_IMAGE_BYTES> image{};
    for (std::size_t line = 0; line < SCREEN_LINES; ++line) {
        const std::size_t start = (line % 2 ? ODD_BANK : 0) + line / 2 * BYTES_PER_LINE;
        for (std::size_t column = 0; column < BYTES_PER_LINE; ++column) {
            image[start + column] = lines[line * BYTES_PER_LINE + column];
        }
    }
    return image;
}
