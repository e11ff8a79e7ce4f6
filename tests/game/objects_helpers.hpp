#pragma once
// Test helpers: records of the object table set up by hand, placed straight from the CGA's layout,
// and frames whose every byte is set.
#include <cstdint>

#include "game/display/drawing.hpp"
#include "game/display/screen.hpp"
#include "game/display/sprite.hpp"
#include "game/play/objects.hpp"

namespace game {

// Every byte non-zero, so that any line or byte of a frame built on it is sensed whatever the
// catalogue's art.
inline constexpr uint8_t SOLID_PIXELS[16 * 6] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};
inline const Sprite SOLID_BLOCK{&SOLID_BLOCK, 16, 6, SOLID_PIXELS};  // the size of most objects

inline GameObject& slot(int s) {
    return run_variables.object_table[s];
}

// A record in play at (row, column) with that frame, as contacts find it; nothing is drawn.
inline GameObject& put_object(GameObject& object, const Sprite* frame, unsigned row,
                              unsigned column, uint8_t flags = OBJ_ACTIVE) {
    object.flags = flags;
    object.row = static_cast<uint8_t>(row);
    object.column = static_cast<uint8_t>(column);
    object.screen_offset = at(row, column);
    object.frame = frame;
    return object;
}
inline GameObject& put_object(uint8_t slot, const Sprite* frame, unsigned row, unsigned column,
                              uint8_t flags = OBJ_ACTIVE) {
    return put_object(run_variables.object_table[slot], frame, row, column, flags);
}

// The same, and its frame drawn there, as the object's own code leaves it.
inline GameObject& put_drawn(GameObject& object, const Sprite* frame, unsigned row, unsigned column,
                             uint8_t flags = OBJ_ACTIVE) {
    put_object(object, frame, row, column, flags);
    draw_sprite(frame, object.screen_offset);
    return object;
}

}  // namespace game
