#pragma once
// Our own 8 x 8 character font for the printable ASCII characters 32 .. 126: eight rows a
// glyph, top first, the leftmost pixel in the top bit.
#include <array>
#include <cstdint>

namespace pc::font {

constexpr uint8_t FIRST_CHARACTER = 32;
constexpr uint8_t LAST_CHARACTER = 126;
constexpr int GLYPH_ROWS = 8;

using Glyph = std::array<uint8_t, GLYPH_ROWS>;

// The glyph of `character`; characters outside 32 .. 126 draw as a blank cell.
const Glyph& glyph(uint8_t character);

}  // namespace pc::font
