#pragma once
// The end of a game: a new high score takes initials; then "GAME OVER".

#include "game/display/text.hpp"

namespace game {

extern const TextRecord new_high_score_record;
extern const TextRecord congratulations_record;
extern const TextRecord game_over_record;

void game_over_screen();
void enter_initials();         // the player types them
void type_default_initials();  // after a demo game

}  // namespace game
