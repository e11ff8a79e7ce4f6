#pragma once

namespace game {

// A scene of every sprite frame side by side, for looking at the art (--sprite-sheet).

void draw_sprite_sheet();  // draws into video memory over a cleared screen

}  // namespace game
