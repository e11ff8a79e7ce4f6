#pragma once
// Sprites on the screen, and the one-step moves that sense what they run into.
#include <cstdint>

#include "game/display/geometry.hpp"

namespace game {

struct MoveResult {
    ScreenOffset new_offset;  // top-left byte after the move
    ScreenOffset contact;     // the byte where something was sensed, 0 for none
};

uint8_t draw_sprite(const Sprite* sprite, ScreenOffset offset);  // returns the width in bytes
void erase_sprite(const Sprite* sprite, ScreenOffset offset);
void recolour_area(const Sprite* sprite, ScreenOffset offset, uint8_t from, uint8_t to);
MoveResult move_up(const Sprite* sprite, ScreenOffset offset);
MoveResult move_down(const Sprite* sprite, ScreenOffset offset);
MoveResult move_left(const Sprite* sprite, ScreenOffset offset);
MoveResult move_right(const Sprite* sprite, ScreenOffset offset);
// What a frame drawn at offset would cover: the last non-zero byte of its rectangle, row by row
// from the top and left to right in each, or 0. Changes nothing.
ScreenOffset sense_area(const Sprite* sprite, ScreenOffset offset);

}  // namespace game
