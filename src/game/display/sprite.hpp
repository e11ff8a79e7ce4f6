#pragma once
// One frame of a picture, packed as CGA video memory packs it: 4 pixels a byte, leftmost pixel
// in the top two bits. The frames of one animation form a ring through `link`.
#include <cstdint>

namespace game {

struct Sprite {
    const Sprite* link;     // next frame of the ring; a one-frame picture links to itself
    uint8_t rows;           // height in scan lines
    uint8_t width;          // width in bytes (4 pixels each)
    const uint8_t* pixels;  // rows x width bytes, top row first
};

}  // namespace game
