#pragma once
// A full-screen picture in the byte order of CGA video memory, from its packed scan lines.
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/display/geometry.hpp"

namespace game {

constexpr std::size_t SCREEN_LINES = machine::VIDEO_LINES;
constexpr std::size_t SCREEN_LINE_BYTES = SCREEN_LINES * BYTES_PER_LINE;      // 16,000
constexpr std::size_t SCREEN_IMAGE_BYTES = ODD_BANK + SCREEN_LINE_BYTES / 2;  // 16,192

// The even lines from offset 0, the 192 undisplayed bytes at the end of the even bank as 0, the
// odd lines from ODD_BANK. One straight copy to offset 0 shows the picture.
constexpr std::array<uint8_t, SCREEN_IMAGE_BYTES> screen_image(
    const std::array<uint8_t, SCREEN_LINE_BYTES>& lines) {
    std::array<uint8_t, SCREEN_IMAGE_BYTES> image{};
    for (std::size_t line = 0; line < SCREEN_LINES; ++line) {
        const std::size_t start = machine::scan_line_offset(static_cast<uint16_t>(line));
        for (std::size_t column = 0; column < BYTES_PER_LINE; ++column) {
            image[start + column] = lines[line * BYTES_PER_LINE + column];
        }
    }
    return image;
}

}  // namespace game
