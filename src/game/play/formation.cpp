// Placeholder: the module's owner replaces this file whole.
#include "game/play/formation.hpp"

void wave_setup() {}
bool formation_march() {
    return false;
}
void shields_remove() {}
