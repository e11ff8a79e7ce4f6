/*
 * Copies one row of the level table over the parameters in force, and finds the level again by
 * comparing whole rows.
 */
#include "game/state/skill.hpp"

#include <cstddef>

#include "game/state/game_state.hpp"

namespace game {

void select_skill(uint8_t level) {
    // Level 1 reads row 0; a level outside 1..5 would index past the table.
    run_variables.skill = SKILL_TABLE[level - 1];
}

uint8_t level_in_force() {
    for (std::size_t row = 0; row < SKILL_TABLE.size(); ++row)
        if (SKILL_TABLE[row] == run_variables.skill) return static_cast<uint8_t>(row + 1);
    return 0;
}

}  // namespace game
