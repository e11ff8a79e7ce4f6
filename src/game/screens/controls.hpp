#pragma once
// The controls screen and the skill menu.

#include "game/display/text.hpp"

namespace game {

enum MenuResult { MENU_START, MENU_QUIT };

extern const TextRecord controls_record;  // the keys, the levels and the two score labels

void show_controls_screen();  // on a screen the caller has cleared
MenuResult skill_menu();      // sets demo_mode: 1 when the start came from the time-out

}  // namespace game
