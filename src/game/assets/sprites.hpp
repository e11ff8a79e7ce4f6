#pragma once
// The sprite catalogue: every picture of play, as our own pixel art. Each name is the first
// frame of its ring, so `SPR_SHIP` is frame 1 and `SPR_SHIP + 1` frame 2.
#include <array>
#include <cstdint>

#include "game/display/sprite.hpp"

namespace game {

extern const Sprite SPR_INVADER_ROW1[2];  // 16 x 6
extern const Sprite SPR_INVADER_ROW2[2];
extern const Sprite SPR_INVADER_ROW3[2];
extern const Sprite SPR_INVADER_ROW4[2];
extern const Sprite SPR_INVADER_ROW5[2];
extern const Sprite SPR_SHIELD[1];     // 16 x 6, links to itself
extern const Sprite SPR_SAUCER_A[2];   // 14 x 6, then 13 x 6
extern const Sprite SPR_SAUCER_B[2];   // 10 x 6
extern const Sprite SPR_BOMB[2];       // 7 x 2
extern const Sprite SPR_MISSILE[2];    // 13 x 1
extern const Sprite SPR_EXPLOSION[2];  // 16 x 6
extern const Sprite SPR_SHIP[2];       // 16 x 6; frame 1 is also the reserve icon
extern const Sprite SPR_DIGIT[10];     // 13 x 2, ringed 0 -> 9 -> 0
extern const Sprite* const DIGIT_SPRITES[10];

// The whole catalogue, ring by ring: its name, its first frame and how many frames it has.
struct SpriteRing {
    const char* name;
    const Sprite* first;
    uint8_t frames;
};
extern const std::array<SpriteRing, 13> SPRITE_CATALOGUE;

// The catalogue's name for a frame (for example "SPR_SHIP") and its 1-based place in its ring;
// nullptr and 0 for a frame outside the catalogue.
const char* sprite_name(const Sprite* frame, int* frame_number);

}  // namespace game
