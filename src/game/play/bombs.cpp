// Placeholder: the module's owner replaces this file whole.
#include "game/play/bombs.hpp"

void try_drop_bomb(GameObject&) {}
void bomb_step() {}
void remove_bomb(GameObject&) {}
void reset_bombs() {}
void reload_drop_wait() {}
