/*
 * Draws the sheet once, then searches the screen for the bytes of each catalogue frame. The test
 * knows nothing of the sheet's layout, so frames may move, but they must start on a byte boundary.
 */
#include "game/assets/sprite_sheet.hpp"

#include "game/assets/sprites.hpp"
#include "game/display/screen.hpp"

namespace game {

using SpriteSheetTest = ScreenTest;

// Every frame must be found on the sheet, whole, somewhere on a displayed line.
TEST_F(SpriteSheetTest, ShowsEveryFrameOfTheCatalogue) {
    draw_sprite_sheet();
    auto shown_at = [](const Sprite* frame, unsigned row, unsigned column) {
        for (unsigned r = 0; r < frame->rows; ++r) {
            for (unsigned b = 0; b < frame->width; ++b) {
                if (screen(row + r, column + b) != frame->pixels[r * frame->width + b])
                    return false;
            }
        }
        return true;
    };
    for (const SpriteRing& ring : SPRITE_CATALOGUE) {
        for (uint8_t index = 0; index < ring.frames; ++index) {
            const Sprite* frame = &ring.first[index];
            bool found = false;
            // The bounds keep the whole frame on the screen: one of 16 rows by 6 bytes is tried at
            // rows 0..184 and columns 0..74. The first match ends both loops.
            for (unsigned row = 0; !found && row + frame->rows <= 200; ++row) {
                for (unsigned column = 0; !found && column + frame->width <= 80; ++column) {
                    found = shown_at(frame, row, column);
                }
            }
            EXPECT_TRUE(found) << ring.name << " frame " << index + 1;
        }
    }
}

}  // namespace game
