#include "game/display/geometry.hpp"
#include "game/play/objects.hpp"

namespace game {

Contact resolve_contact(const GameObject& mover, uint16_t contact) {
    const Position point = offset_to_position(contact);
    // Slot order decides: where rectangles overlap, the earlier record is the one found.
    for (GameObject& record : run_variables.object_table) {
        if (&record == &mover) continue;
        // A dying ship or invader keeps OBJ_ACTIVE and is still found; the exploding saucer
        // holds OBJ_DYING alone and is not.
        if ((record.flags & OBJ_ACTIVE) == 0) continue;
        if (object_contains(record, point.row, point.column)) {
            return {static_cast<ObjectKind>(record.kind), &record};
        }
    }
    return {KIND_NONE, nullptr};
}

// The rectangle of the frame shown now: the saucer's shrinks by a row with its second frame.
bool object_contains(const GameObject& object, uint8_t row, uint8_t column) {
    if (object.frame == nullptr) return false;  // a record never drawn has no rectangle
    const unsigned top = object.row;
    const unsigned left = object.column;
    return left <= column && column < left + object.frame->width && top <= row &&
           row < top + object.frame->rows;
}

}  // namespace game
