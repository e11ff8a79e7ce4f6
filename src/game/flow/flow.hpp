#pragma once
// The attract cycle, the new-game reset, the play loop with its fixed order, and the hold.
#include <cstdint>

namespace game {

constexpr uint16_t HOLD_PASSES = 2000;

[[noreturn]] void attract_cycle();
void new_game();
void play_loop();          // one game; returns when it is left or over
void invasion_sequence();  // the formation has landed: every ship is lost in turn
void end_game();           // a game that ran out of ships
void pause_play();         // while Scroll Lock's toggle stays on
void update_hold();        // end of every pass, and at a launch
void set_hold();           // play_hold := 1

}  // namespace game
