// Placeholder: the module's owner replaces this file whole.
#include "game/play/ship.hpp"

void ship_reset() {}
void ship_add_reserve() {}
bool ship_deploy() {
    return true;
}
void ship_step() {}
void ship_lost() {}
