#pragma once
// The intro: the maker's block, the title glyphs, the bands, the sparkle field and its twinkle.
#include <cstdint>

#include "game/state/game_state.hpp"

namespace game {

// Its pictures, rectangles and texts are in game/assets/intro_art.hpp.

void show_intro();  // returns when a key was taken or the twinkle has run its course

// The intro's parts, in the order show_intro uses them.
void draw_title_glyphs();
void draw_intro_bands();
void fill_sparkles(uint16_t tries);
void show_maker_names();
uint16_t twinkle_step(uint16_t cursor);  // returns the cursor's next entry

}  // namespace game
