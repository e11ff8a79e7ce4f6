#pragma once
// The program's icon, drawn from the game's own art: the desktop's icons (tools/icon.cpp, at
// build time) and the window's (at start) are one drawing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/assets/sprites.hpp"

namespace host {

struct Rgba {
    uint8_t r, g, b, a;
};

// The sprite the icon shows; data/CMakeLists.txt names the same one for the desktop's icons.
constexpr std::string_view ICON_SPRITE = "SPR_INVADER_ROW1";

// The first frame of a ring of the sprite catalogue (SPR_INVADER_ROW1, SPR_SAUCER_A, ...); null
// for a name it does not hold.
const game::Sprite* sprite_named(std::string_view name);

// `frame` as a `size` x `size` icon, row by row, in the first wave's colours: scaled with
// nearest neighbour and centred on a transparent square, each pixel as many whole icon pixels
// wide as fit (so none is dropped or doubled unevenly) and 1.2 times that high, as a monitor
// shows it; a frame wider than the icon is shrunk to its width. The background is transparent.
std::vector<Rgba> draw_icon(const game::Sprite& frame, int size);

}  // namespace host
