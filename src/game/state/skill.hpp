#pragma once
// Skill levels: a level is one row of six numbers copied into the parameters in force,
// run_variables.skill (game_state.hpp).
#include <array>
#include <cstdint>

namespace game {

struct SkillParameters {
    uint16_t ships_per_game;       // ships, counting the first one
    uint16_t ship_step_delay;      // ticks
    uint16_t bomb_step_delay;      // ticks
    uint16_t bomb_drop_mask;       // bound of the random drop wait, as a mask
    uint16_t missile_step_delay;   // ticks
    uint16_t formation_min_delay;  // ticks
    bool operator==(const SkillParameters&) const = default;
};

constexpr std::array<SkillParameters, 5> SKILL_TABLE{{
    {3, 15, 8, 1, 3, 2},      // 1, expert
    {3, 25, 10, 3, 7, 3},     // 2
    {3, 29, 14, 15, 7, 5},    // 3, average
    {4, 31, 20, 31, 7, 8},    // 4
    {5, 32, 30, 255, 7, 11},  // 5, novice
}};
constexpr uint8_t LOADED_SKILL_LEVEL = 3;  // the level in force at program load

void select_skill(uint8_t level);  // 1..5: copies that row whole over `run_variables.skill`
uint8_t level_in_force();          // 1..5, the row `run_variables.skill` is a copy of; 0 if none

}  // namespace game
