#pragma once
// The full-screen title picture, in the byte order of CGA video memory: even lines, 192 zero
// bytes, odd lines. One straight copy to offset 0 shows it.
#include <array>
#include <cstdint>

namespace game {

constexpr uint16_t TITLE_PICTURE_BYTES = 16'192;
extern const std::array<uint8_t, TITLE_PICTURE_BYTES> TITLE_PICTURE;

}  // namespace game
