#pragma once
// The sprite catalogue: every picture of play, as our own pixel art.
#include "game/display/sprite.hpp"

// The catalogue's name for a frame (for example "SPR_SHIP") and its 1-based place in its ring;
// nullptr and 0 for a frame outside the catalogue.
const char* sprite_name(const Sprite* frame, int* frame_number);
