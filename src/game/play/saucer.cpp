// Placeholder: the module's owner replaces this file whole.
#include "game/play/saucer.hpp"

void saucer_reset() {}
void saucer_appear() {}
void saucer_step() {}
void saucer_hit() {}
void saucer_remove() {}
