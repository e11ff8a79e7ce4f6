// Placeholder: the module's owner replaces this file whole.
#include "game/play/autopilot.hpp"

void autopilot_step() {}
