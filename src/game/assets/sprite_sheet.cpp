#include "game/assets/sprite_sheet.hpp"

#include "game/assets/sprites.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"

namespace game {

namespace {

constexpr uint8_t MARGIN_LINES = 4;
constexpr uint8_t GAP_BYTES = 1;  // between two frames of a band
constexpr uint8_t GAP_LINES = 8;  // between two bands
constexpr uint8_t LAST_LINE = 199;

// The bytes a ring takes across the band, its gaps included.
unsigned ring_width(const SpriteRing& ring) {
    unsigned width = 0;
    for (uint8_t index = 0; index < ring.frames; ++index)
        width += ring.first[index].width + GAP_BYTES;
    return width;
}

}  // namespace

// Frames flow left to right in ring order and wrap into bands; a ring that fits a band is not
// split, so its frames sit side by side and can be compared.
void draw_sprite_sheet() {
    clear_screen();
    uint8_t row = MARGIN_LINES;
    uint8_t column = GAP_BYTES;
    uint8_t band_rows = 0;
    for (const SpriteRing& ring : SPRITE_CATALOGUE) {
        if (column > GAP_BYTES && column + ring_width(ring) > BYTES_PER_LINE) {
            row = static_cast<uint8_t>(row + band_rows + GAP_LINES);
            column = GAP_BYTES;
            band_rows = 0;
        }
        for (uint8_t index = 0; index < ring.frames; ++index) {
            const Sprite* frame = &ring.first[index];
            if (column + frame->width > BYTES_PER_LINE) {
                row = static_cast<uint8_t>(row + band_rows + GAP_LINES);
                column = GAP_BYTES;
                band_rows = 0;
            }
            if (row + frame->rows > LAST_LINE + 1) return;  // the screen is full
            draw_sprite(frame, position_to_offset(row, column));
            column = static_cast<uint8_t>(column + frame->width + GAP_BYTES);
            if (frame->rows > band_rows) band_rows = frame->rows;
        }
    }
}

}  // namespace game
