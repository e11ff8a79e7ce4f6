#pragma once
// The intro's pictures and texts: the maker's block and its frame, "presents", the title
// glyphs, the corner image and the two maker names.
#include "game/display/sprite.hpp"
#include "game/display/text.hpp"

namespace game {

// Rectangles: no link and no pixels. recolour_area and erase_sprite read only their size.
extern const Sprite RECT_INTRO_BLOCK[1];  // 42 x 54: the solid colour-3 block at (0, 13)
extern const Sprite RECT_INTRO_INNER[1];  // 34 x 50: erased at (4, 15), leaving a frame
extern const Sprite RECT_INTRO_BAR[1];    // 16 x 48: the bar at (20, 16) over the second name

// The title glyphs, 35 x 4 each (16 x 35 pixels), pixel values 0 and 1, each linking to itself.
// Every leftmost byte column is mostly colour 1: the intro redraws a glyph one byte to the right
// over a recoloured copy, and that column is what stays of the copy as the glyph's shadow.
// The rows spell "SIEGE" and "GO GUNNERS"; the glyph list reuses glyphs across the rows, so
// glyphs 1 and 3 are both G and glyphs 4 and 7 both E.
extern const Sprite SPR_TITLE_GLYPH_1[1];   // G
extern const Sprite SPR_TITLE_GLYPH_2[1];   // O
extern const Sprite SPR_TITLE_GLYPH_3[1];   // G
extern const Sprite SPR_TITLE_GLYPH_4[1];   // E
extern const Sprite SPR_TITLE_GLYPH_5[1];   // U
extern const Sprite SPR_TITLE_GLYPH_6[1];   // N
extern const Sprite SPR_TITLE_GLYPH_7[1];   // E
extern const Sprite SPR_TITLE_GLYPH_8[1];   // R
extern const Sprite SPR_TITLE_GLYPH_9[1];   // S
extern const Sprite SPR_TITLE_GLYPH_10[1];  // I

// The title in drawing order, ended by nullptr: 5 glyphs for the first row, then 9 for the second.
constexpr int TITLE_FIRST_ROW_GLYPHS = 5;
constexpr int TITLE_GLYPHS = 14;
extern const Sprite* const TITLE_GLYPH_LIST[TITLE_GLYPHS + 1];

// 25 x 6, pixel values 0 and 3: our moth, drawn at (172, 74) in the bottom right corner.
extern const Sprite SPR_INTRO_CORNER[1];

extern const TextRecord presents_record;  // under the block
extern const TextRecord maker_record_1;   // inside the frame, colour 3
extern const TextRecord maker_record_2;   // starts with LF: one text row lower, under the bar

}  // namespace game
