/*
 * Replaces the whole object table in one assignment, discarding flags, links and positions.
 */
#include "game/play/objects.hpp"

namespace game {

void load_object_table() {
    run_variables.object_table = loaded_object_table();
}

}  // namespace game
