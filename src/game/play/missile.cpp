// Placeholder: the module's owner replaces this file whole.
#include "game/play/missile.hpp"

void missile_reset() {}
void missile_fire_check() {}
void missile_step() {}
void missile_remove() {}
