/*
 * Draws, erases, recolours and moves sprites directly in video memory, in whole bytes of four
 * pixels. An offset names a sprite's top-left byte, and next_scan_line leads from row to row
 * across the two banks. The moves go one scan line or one byte column, clear the strip left behind
 * and report non-zero bytes found in the strip entered. The screen itself is thus the record of
 * what can be hit, and the order of reads and writes decides the result. Nothing is clipped here,
 * so callers must keep the rectangle on the screen.
 */
#include "game/display/drawing.hpp"

#include "game/machine/machine.hpp"

namespace game {

namespace {

// Copies `rows` rows of `width` bytes, one scan line each, and gives the start of the line
// below the last one copied.
ScreenOffset copy_rows(const uint8_t* pixels, ScreenOffset line, uint8_t rows, uint8_t width) {
    for (uint8_t row = 0; row < rows; ++row) {
        for (uint8_t byte = 0; byte < width; ++byte) {
            // Zero bytes are written too, so a frame replaces its whole rectangle, background
            // included.
            machine::video_write(static_cast<uint16_t>(line + byte), pixels[row * width + byte]);
        }
        line = next_scan_line(line);
    }
    // move_up clears this line and move_down enters it, so neither has to work out the offset
    // again.
    return line;
}

void clear_line(ScreenOffset line, uint8_t width) {
    for (uint8_t byte = 0; byte < width; ++byte)
        machine::video_write(static_cast<uint16_t>(line + byte), 0);
}

// The last non-zero byte of the line, left to right; 0 when the line is empty.
ScreenOffset sense_line(ScreenOffset line, uint8_t width) {
    ScreenOffset contact = 0;
    for (uint8_t byte = 0; byte < width; ++byte) {
        const auto offset = static_cast<ScreenOffset>(line + byte);
        if (machine::video_read(offset) != 0) contact = offset;
    }
    return contact;
}

}  // namespace

uint8_t draw_sprite(const Sprite* sprite, ScreenOffset offset) {
    copy_rows(sprite->pixels, offset, sprite->rows, sprite->width);
    // The width lets a caller step to the next place in a row, as draw_number does between digits.
    return sprite->width;
}

void erase_sprite(const Sprite* sprite, ScreenOffset offset) {
    ScreenOffset line = offset;
    for (uint8_t row = 0; row < sprite->rows; ++row) {
        clear_line(line, sprite->width);
        line = next_scan_line(line);
    }
}

// Changes only pixels whose value is from; both values must be 0 to 3, or to would spill into
// neighbouring pixels. With from 1 and to 3, the byte 0x1B (pixels 0, 1, 2, 3) becomes 0x3B (0, 3,
// 2, 3).
void recolour_area(const Sprite* sprite, ScreenOffset offset, uint8_t from, uint8_t to) {
    ScreenOffset line = offset;
    for (uint8_t row = 0; row < sprite->rows; ++row) {
        for (uint8_t byte = 0; byte < sprite->width; ++byte) {
            const auto at = static_cast<uint16_t>(line + byte);
            const uint8_t screen = machine::video_read(at);
            uint8_t recoloured = screen;
            for (unsigned shift = 0; shift < 8; shift += 2) {
                if (((screen >> shift) & 3) == from) {
                    recoloured = static_cast<uint8_t>((recoloured & ~(3 << shift)) | (to << shift));
                }
            }
            machine::video_write(at, recoloured);
        }
        line = next_scan_line(line);
    }
}

// The line above is sensed before anything is drawn, so what the frame covers is reported.
MoveResult move_up(const Sprite* sprite, ScreenOffset offset) {
    const ScreenOffset top = previous_scan_line(offset);
    const ScreenOffset contact = sense_line(top, sprite->width);
    const ScreenOffset old_bottom = copy_rows(sprite->pixels, top, sprite->rows, sprite->width);
    clear_line(old_bottom, sprite->width);
    return {top, contact};
}

// Only the entered line is sensed, byte by byte just before the frame's last row covers it.
MoveResult move_down(const Sprite* sprite, ScreenOffset offset) {
    clear_line(offset, sprite->width);
    const ScreenOffset top = next_scan_line(offset);
    const uint8_t last_row = static_cast<uint8_t>(sprite->rows - 1);
    const ScreenOffset entered = copy_rows(sprite->pixels, top, last_row, sprite->width);
    const uint8_t* last_pixels = sprite->pixels + last_row * sprite->width;
    ScreenOffset contact = 0;
    for (uint8_t byte = 0; byte < sprite->width; ++byte) {
        const auto at = static_cast<uint16_t>(entered + byte);
        if (machine::video_read(at) != 0) contact = at;
        machine::video_write(at, last_pixels[byte]);
    }
    return {top, contact};
}

// Row by row from the top, so a lower contact replaces a higher one.
MoveResult move_left(const Sprite* sprite, ScreenOffset offset) {
    // The frame must not be in column 0, where one byte less is no longer on the same scan line.
    const auto left = static_cast<ScreenOffset>(offset - 1);
    const uint8_t width = sprite->width;
    ScreenOffset contact = 0;
    ScreenOffset line = left;
    for (uint8_t row = 0; row < sprite->rows; ++row) {
        // Counted from the new left edge, this is the old rightmost column. A frame 6 bytes wide
        // at column 10 clears column 15 and fills 9 to 14.
        machine::video_write(static_cast<uint16_t>(line + width), 0);
        // Must come before the row is drawn, or the frame would sense its own pixels.
        if (machine::video_read(line) != 0) contact = line;
        for (uint8_t byte = 0; byte < width; ++byte) {
            machine::video_write(static_cast<uint16_t>(line + byte),
                                 sprite->pixels[row * width + byte]);
        }
        line = next_scan_line(line);
    }
    return {left, contact};
}

// The mirror of move_left: a frame 6 bytes wide at column 10 clears column 10, senses column 16
// and fills 11 to 16. The entered column must be at most 79, as the next byte belongs to another
// scan line.
MoveResult move_right(const Sprite* sprite, ScreenOffset offset) {
    const uint8_t width = sprite->width;
    ScreenOffset contact = 0;
    ScreenOffset line = offset;
    for (uint8_t row = 0; row < sprite->rows; ++row) {
        machine::video_write(line, 0);
        const auto entered = static_cast<ScreenOffset>(line + width);
        if (machine::video_read(entered) != 0) contact = entered;
        for (uint8_t byte = 0; byte < width; ++byte) {
            machine::video_write(static_cast<uint16_t>(line + 1 + byte),
                                 sprite->pixels[row * width + byte]);
        }
        line = next_scan_line(line);
    }
    return {static_cast<ScreenOffset>(offset + 1), contact};
}

ScreenOffset sense_area(const Sprite* sprite, ScreenOffset offset) {
    ScreenOffset contact = 0;
    ScreenOffset line = offset;
    for (uint8_t row = 0; row < sprite->rows; ++row) {
        // An empty row leaves an earlier contact standing; only a later hit replaces it.
        if (const ScreenOffset found = sense_line(line, sprite->width)) contact = found;
        line = next_scan_line(line);
    }
    return contact;
}

}  // namespace game
