#pragma once
// The end of a game: a new high score takes initials; then "GAME OVER".

void game_over_screen();
void enter_initials();         // the player types them
void type_default_initials();  // after a demo game
