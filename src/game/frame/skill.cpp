#include "game/frame/skill.hpp"

SkillParameters skill = SKILL_TABLE[2];

void select_skill(uint8_t level) {
    skill = SKILL_TABLE[level - 1];
}
