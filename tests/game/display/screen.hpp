#pragma once
// Test helpers: name screen places by (scan line, byte column), straight from the CGA's layout,
// so that the code under test is checked against the layout and not against itself. Also: frames,
// empty rectangles and BIOS text read back from video memory.
#include <cstdint>
#include <string_view>

#include "game/display/geometry.hpp"
#include "game/display/sprite.hpp"
#include "game/game_fixture.hpp"
#include "game/machine/machine.hpp"
#include "pc/font.hpp"

namespace game {

constexpr ScreenOffset at(unsigned row, unsigned column) {
    return static_cast<ScreenOffset>((row % 2 != 0 ? 0x2000 : 0) + (row / 2) * 80 + column);
}
inline uint8_t screen(unsigned row, unsigned column) {
    return machine::video_read(at(row, column));
}
inline void set_screen(unsigned row, unsigned column, uint8_t value) {
    machine::video_write(at(row, column), value);
}

// Every byte of the rectangle of `rows` scan lines by `width` bytes at (row, column) set to value.
inline void fill(unsigned row, unsigned column, unsigned rows, unsigned width, uint8_t value) {
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < width; ++c) set_screen(row + r, column + c, value);
}

// True when every byte of that rectangle is 0.
inline bool blank(unsigned row, unsigned column, unsigned rows, unsigned width) {
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < width; ++c)
            if (screen(row + r, column + c) != 0) return false;
    return true;
}

// True when the frame's rectangle at (row, column) holds exactly the frame's pixels.
inline bool shows(const Sprite* frame, unsigned row, unsigned column) {
    for (unsigned r = 0; r < frame->rows; ++r)
        for (unsigned c = 0; c < frame->width; ++c)
            if (screen(row + r, column + c) != frame->pixels[r * frame->width + c]) return false;
    return true;
}

// The same, for the frame's rectangle at a screen offset, walked down line by line as the
// drawing code walks it.
inline bool shows(const Sprite* frame, ScreenOffset offset) {
    for (int row = 0; row < frame->rows; ++row, offset = next_scan_line(offset)) {
        for (int byte = 0; byte < frame->width; ++byte) {
            if (machine::video_read(offset + byte) != frame->pixels[row * frame->width + byte]) {
                return false;
            }
        }
    }
    return true;
}

// ---- Text read back from the screen -----------------------------------------------------------
// The two bytes of glyph line `line` of `character` as the BIOS teletype draws it in `colour`:
// every set pixel in the colour, every other pixel 0.
inline uint16_t glyph_line(char character, uint8_t colour, int line) {
    const uint8_t bits = pc::font::glyph(static_cast<uint8_t>(character))[line];
    uint16_t word = 0;
    for (int pixel = 0; pixel < 8; ++pixel) {
        word = static_cast<uint16_t>(word << 2);
        if (bits & (0x80 >> pixel)) word |= colour;
    }
    return word;  // left byte in the high half
}

// True when the cell whose top line is at (scan line, byte column) shows `character`.
inline bool cell_shows(unsigned scan_line, unsigned byte_column, char character, uint8_t colour) {
    for (int line = 0; line < 8; ++line) {
        const uint16_t expected = glyph_line(character, colour, line);
        if (screen(scan_line + line, byte_column) != (expected >> 8) ||
            screen(scan_line + line, byte_column + 1) != (expected & 0xFF))
            return false;
    }
    return true;
}

// True when `text` stands on BIOS text row `row` from text column `column` (0..39).
inline bool text_shows(unsigned row, unsigned column, std::string_view text, uint8_t colour) {
    for (size_t i = 0; i < text.size(); ++i)
        if (!cell_shows(row * 8, (column + i) * 2, text[i], colour)) return false;
    return true;
}

// A fresh PC, for tests of what lands on the screen.
using ScreenTest = GameTest;

}  // namespace game
