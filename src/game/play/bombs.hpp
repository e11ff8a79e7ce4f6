#pragma once
// Bombs: at most three fall at once, dropped only by the lowest invader of a column.
#include "game/play/objects.hpp"

namespace game {

void try_drop_bomb(GameObject& invader);  // right after that invader's marching step
void bomb_step();                         // every pass; acts when bomb_timer has run out
void remove_bomb(GameObject& bomb);       // also wipes what lay under it: how shields wear
void reset_bombs();                       // once per game
void reload_drop_wait();                  // bomb_drop_timer := random word & bomb_drop_mask

}  // namespace game
