#pragma once
// Invader hits: the score, the speed-up, and the explosion queue that blinks them out.
#include <cstdint>

#include "game/play/objects.hpp"

namespace game {

constexpr uint16_t EXPLOSION_STEP_PASSES = 55;

void invader_hit(GameObject& invader);  // nothing happens to an invader already dying
void explosions_step();                 // every pass, also on hold

}  // namespace game
