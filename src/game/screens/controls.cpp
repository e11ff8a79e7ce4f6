// Placeholder: the module's owner replaces this file whole.
#include "game/screens/controls.hpp"

void show_controls_screen() {}
MenuResult skill_menu() {
    return MENU_START;
}
