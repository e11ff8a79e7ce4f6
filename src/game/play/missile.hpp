#pragma once
// The ship's one missile, with automatic fire while the control stays held.
#include <cstdint>

namespace game {

constexpr uint8_t MISSILE_MIN_SHIP_ROW = 35;
constexpr uint16_t AUTO_FIRE_PASSES = 600;

void missile_reset();       // once per game
void missile_fire_check();  // every pass: the firing rule
void missile_step();        // every pass: the flight, when missile_timer has run out
void missile_remove();      // ends the flight; loads the auto-fire countdown

}  // namespace game
