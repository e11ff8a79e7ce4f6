#pragma once
// The player's ship, its reserve icons in the status band, its entry and its dying flash.
#include <cstdint>

namespace game {

constexpr uint8_t SHIP_MIN_ROW = 18;
constexpr uint8_t SHIP_MAX_ROW = 183;
constexpr uint8_t SHIP_MAX_COLUMN = 74;
constexpr uint8_t MAX_RESERVE_SHIPS = 6;

void ship_reset();        // once per game, before any icon is drawn
void ship_add_reserve();  // one more icon, at most six
bool ship_deploy();       // brings the next ship down; false when none is left
void ship_step();         // every pass: a step, or a step of the dying sequence
void ship_lost();         // starts (or restarts) the dying sequence

}  // namespace game
