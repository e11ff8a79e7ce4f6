// Placeholder: the module's owner replaces this file whole.
#include "game/screens/game_over.hpp"

void game_over_screen() {}
void enter_initials() {}
void type_default_initials() {}
