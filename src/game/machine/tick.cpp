// Placeholder: the module's owner replaces this file whole.
#include "game/machine/tick.hpp"

void tick_handler() {}
