// Placeholder: the module's owner replaces this file whole.
#include "game/assets/sprite_sheet.hpp"

void draw_sprite_sheet() {}
