// Placeholder art until the catalogue is drawn: blank frames of the right sizes.
#include "game/assets/sprites.hpp"

namespace {
// Every frame in this table points at this one array, so it must be as large as the biggest of
// them: 16 rows x 6 bytes = 96. A larger frame would be read past its end.
const uint8_t blank[16 * 6] = {};
}

// The two frames link to each other, so following link twice returns to the start. The heights are
// separate because they may differ, as with 14 and 13 rows in SPR_SAUCER_A; the width is shared.
#define RING2(name, r1, r2, w) \
    const Sprite name[2] = {{&name[1], r1, w, blank}, {&name[0], r2, w, blank}};
RING2(SPR_INVADER_ROW1, 16, 16, 6)
RING2(SPR_INVADER_ROW2, 16, 16, 6)
RING2(SPR_INVADER_ROW3, 16, 16, 6)
RING2(SPR_INVADER_ROW4, 16, 16, 6)
RING2(SPR_INVADER_ROW5, 16, 16, 6)
RING2(SPR_SAUCER_A, 14, 13, 6)
RING2(SPR_SAUCER_B, 10, 10, 6)
RING2(SPR_BOMB, 7, 7, 2)
RING2(SPR_MISSILE, 13, 13, 1)
RING2(SPR_EXPLOSION, 16, 16, 6)
RING2(SPR_SHIP, 16, 16, 6)
#undef RING2
const Sprite SPR_SHIELD[1] = {{&SPR_SHIELD[0], 16, 6, blank}};
const Sprite SPR_DIGIT[10] = {{&SPR_DIGIT[1], 13, 2, blank}, {&SPR_DIGIT[2], 13, 2, blank},
                              {&SPR_DIGIT[3], 13, 2, blank}, {&SPR_DIGIT[4], 13, 2, blank},
                              {&SPR_DIGIT[5], 13, 2, blank}, {&SPR_DIGIT[6], 13, 2, blank},
                              {&SPR_DIGIT[7], 13, 2, blank}, {&SPR_DIGIT[8], 13, 2, blank},
                              {&SPR_DIGIT[9], 13, 2, blank}, {&SPR_DIGIT[0], 13, 2, blank}};
// Indexed by the digit's value, so the entries must stay in order 0 to 9.
const Sprite* const DIGIT_SPRITES[10] = {&SPR_DIGIT[0], &SPR_DIGIT[1], &SPR_DIGIT[2], &SPR_DIGIT[3],
                                         &SPR_DIGIT[4], &SPR_DIGIT[5], &SPR_DIGIT[6], &SPR_DIGIT[7],
                                         &SPR_DIGIT[8], &SPR_DIGIT[9]};

const char* sprite_name(const Sprite*, int* frame_number) {
    *frame_number = 0;
    return nullptr;
}
