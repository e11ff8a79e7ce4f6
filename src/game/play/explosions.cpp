// Placeholder: the module's owner replaces this file whole.
#include "game/play/explosions.hpp"

void invader_hit(GameObject&) {}
void explosions_step() {}
