#pragma once
// The controls screen and the skill menu.

enum MenuResult { MENU_START, MENU_QUIT };

void show_controls_screen();  // on a screen the caller has cleared
MenuResult skill_menu();      // sets demo_mode: 1 when the start came from the time-out
