#include "game/play/objects.hpp"

namespace {

constexpr ObjectKind kind_of_slot(unsigned slot) {
    if (slot == SLOT_SHIP) return KIND_SHIP;
    if (slot == SLOT_MISSILE) return KIND_MISSILE;
    if (slot < SLOT_FIRST_BOMB) return KIND_INVADER;
    if (slot < SLOT_SAUCER) return KIND_BOMB;
    if (slot == SLOT_SAUCER) return KIND_SAUCER;
    return KIND_SHIELD;
}

constexpr ObjectTable loaded_table() {
    ObjectTable table{};
    for (unsigned slot = 0; slot < OBJECT_COUNT; ++slot) {
        table[slot].kind = kind_of_slot(slot);
        table[slot].anim_reload = 3;
        table[slot].anim_count = 3;
    }
    return table;
}

}  // namespace

ObjectTable object_table = loaded_table();

void load_object_table() {
    object_table = loaded_table();
}
