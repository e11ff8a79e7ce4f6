#pragma once
// The object table: everything that moves or can be struck during play is one record of a single
// fixed table. Its order decides which object a contact finds and the order of the march.
#include <array>
#include <cstdint>

#include "game/display/sprite.hpp"
#include "game/state/game_state.hpp"
#include "game/state/objects.hpp"

namespace game {

inline GameObject& ship() {
    return run_variables.object_table[SLOT_SHIP];
}
inline GameObject& missile() {
    return run_variables.object_table[SLOT_MISSILE];
}
inline GameObject& saucer() {
    return run_variables.object_table[SLOT_SAUCER];
}
inline uint8_t slot_of(const GameObject& object) {
    return static_cast<uint8_t>(&object - run_variables.object_table.data());
}

// Every record back to its state at program load (loaded_object_table).
void load_object_table();

// What a move's contact byte belongs to: the first active record in slot order whose current
// frame holds the point, the mover itself skipped. `object` is meaningful unless KIND_NONE.
struct Contact {
    ObjectKind kind;
    GameObject* object;
};
Contact resolve_contact(const GameObject& mover, uint16_t contact);
bool object_contains(const GameObject& object, uint8_t row, uint8_t column);

// Each mover reacts to what it ran into by its own table of seven reactions, indexed by the
// ObjectKind found; nullptr means that the mover just goes on. The movers fill their own tables.
using Reaction = void (*)(GameObject& mover, GameObject& found);
using ReactionTable = std::array<Reaction, 7>;

}  // namespace game
