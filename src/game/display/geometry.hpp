#pragma once
// Places on the interleaved CGA screen: a byte offset, or (scan line, byte column).
#include <cstdint>

#include "game/display/sprite.hpp"
#include "game/machine/machine.hpp"
#include "game/play/objects.hpp"

namespace game {

using ScreenOffset = uint16_t;

struct Position {
    uint8_t row;     // scan line 0..199
    uint8_t column;  // byte column 0..79
};

constexpr ScreenOffset ODD_BANK = machine::VIDEO_ODD_BANK;
constexpr uint16_t BYTES_PER_LINE = machine::VIDEO_BYTES_PER_LINE;

// The inverse of offset_to_position: where (row, column) lies in the interleaved buffer.
constexpr ScreenOffset position_to_offset(uint8_t row, uint8_t column) {
    return static_cast<ScreenOffset>(machine::scan_line_offset(row) + column);
}

ScreenOffset next_scan_line(ScreenOffset offset);      // the same column one line lower
ScreenOffset previous_scan_line(ScreenOffset offset);  // the same column one line higher
Position offset_to_position(ScreenOffset offset);
void place_object(GameObject& object, ScreenOffset offset);  // offset, row and column together
void clear_screen();                                         // all 16 KB to 0
const Sprite* animate_object(GameObject& object);  // frame changes every anim_reload calls
const Sprite* advance_frame(GameObject& object);   // the next frame at once

}  // namespace game
