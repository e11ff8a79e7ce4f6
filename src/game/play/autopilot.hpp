#pragma once

namespace game {

// The demo autopilot: steers the ship by writing held_controls, once per bomb step.

void autopilot_step();  // does nothing outside demo mode

}  // namespace game
