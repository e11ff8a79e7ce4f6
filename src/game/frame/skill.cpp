/*
 * Keeps a copy of one table row as the skill in force and finds its level again by comparing rows.
 */
#include "game/frame/skill.hpp"

#include <cstddef>

SkillParameters skill = SKILL_TABLE[2];

void select_skill(uint8_t level) {
    // The level must lie between 1 and the table's size: 1 takes row 0, and 0 would index outside
    // the table.
    skill = SKILL_TABLE[level - 1];
}

uint8_t level_in_force() {
    for (std::size_t row = 0; row < SKILL_TABLE.size(); ++row)
        if (SKILL_TABLE[row] == skill) return static_cast<uint8_t>(row + 1);
    // No row equals the parameters in force; 0 is free for this because real levels start at 1.
    return 0;
}
