/*
 * Builds the list of key help and draws such lists over a 32-bit picture. A KeyLine with empty
 * keys is a heading, or a spacer if its text is empty too; the others form two columns. Drawing
 * goes in a fixed order: clip the area, dim it, measure the lines, choose a whole scale, centre
 * the block, then write the glyphs. The hall of fame's lines have the same form.
 */
#include "host/window/keys_overlay.hpp"

#include <algorithm>
#include <cstddef>

#include "pc/font.hpp"

namespace host {

// Only the first block depends on `watching`; the window's keys, the bindings and the closing line
// follow in either case.
std::vector<KeyLine> keys_overlay_lines(const std::vector<KeyLine>& bound, bool watching) {
    std::vector<KeyLine> lines;
    if (watching) {
        // The recording plays the game's keys itself: the keyboard drives the replay.
        lines = {
            {"", "Watching a recording"},
            {"Space, P", "pause and go on"},
            {".", "one frame on, while paused"},
            {"Left, Right", "10 s back, 10 s on"},
            {"Home, End", "the start, the end"},
            {"Up, Down", "faster, slower (x1/4 to x8)"},
            {"E", "export a video, as F12 saves"},  // into the screenshots' folder
            {"Esc", "back to play, after F2 or F3"},
            {"", ""},
        };
    } else {
        lines = {
            {"", "The game's keys"},
            {"Y or N", "colour or monochrome monitor"},
            {"1 to 5, Enter", "choose the level, start"},
            {"Ctrl+C", "quit, at the menu"},
            {"Arrows, keypad", "move the ship"},
            {"Space", "fire"},
            {"Esc", "end the game"},
            {"Q", "sound off and on"},
            {"P, Scroll Lock, Pause", "pause (P is P at the initials)"},
            {"", ""},
        };
    }
    lines.insert(lines.end(), {
                                  {"", "The window's keys"},
                                  {"F1", "these keys (the game waits)"},
                                  {"F2", "the hall of fame (the game waits)"},
                                  {"F3", "watch the game just played"},
                                  {"F9, F10", "volume down, up"},
                                  {"F11, Alt+Enter", "full screen"},
                                  {"F12", "save a screenshot"},
                              });
    // Without bindings the heading is left out as well.
    if (!bound.empty()) {
        lines.push_back({"", "Your bindings"});
        lines.insert(lines.end(), bound.begin(), bound.end());
    }
    lines.push_back({"", ""});
    lines.push_back({"", "F1 or any key goes back to the game"});
    return lines;
}

Rect draw_keys_overlay(const std::vector<KeyLine>& lines, uint32_t* dest, int dest_width,
                       int dest_height, int dest_pitch, Rect where, uint32_t ink,
                       uint32_t heading_ink) {
    // The far edges are clamped from x0 and y0 upwards, so an area wholly outside the picture, or
    // one of negative size, comes out empty instead of inverted.
    const int x0 = std::clamp(where.x, 0, dest_width);
    const int y0 = std::clamp(where.y, 0, dest_height);
    const int x1 = std::clamp(where.x + where.width, x0, dest_width);
    const int y1 = std::clamp(where.y + where.height, y0, dest_height);
    if (x1 == x0 || y1 == y0) return {x0, y0, 0, 0};
    // A quarter of the picture's light stays, so that the game shows behind the keys.
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * dest_pitch;
        // Shifting the whole pixel divides its four bytes by 4 at once; the mask clears the two
        // bits that each byte receives from its neighbour. A byte of 0x80 becomes 0x20, and 0xFF
        // becomes 0x3F.
        for (int x = x0; x < x1; ++x) row[x] = (row[x] >> 2) & 0x3F3F3F3Fu;
    }

    constexpr int CELL = 8;
    constexpr int LINE = 10;  // a line's height in font pixels: two between lines
    size_t keys_width = 0;
    size_t widest = 0;
    // The widest keys text sets where the second column starts, so it must be known before the
    // full widths are measured.
    for (const KeyLine& line : lines) keys_width = std::max(keys_width, line.keys.size());
    for (const KeyLine& line : lines) {
        // A heading starts at column 0 and may run across both columns; other lines take the keys
        // column, two blank cells and their text.
        const size_t width =
            line.keys.empty() ? line.what.size() : keys_width + 2 + line.what.size();
        widest = std::max(widest, width);
    }
    const int text_width = static_cast<int>(widest) * CELL;
    const int text_height = static_cast<int>(lines.size()) * LINE;
    // A tenth of the area is kept free as a margin, shared between the two sides.
    const int room_x = (x1 - x0) * 9 / 10;
    const int room_y = (y1 - y0) * 9 / 10;
    // For 50 characters by 30 lines the text is 400 x 300 font pixels. In a 1920 x 1200 area the
    // room is 1728 x 1080, which allows 4 across but 3 down, so the factor is 3. The inner max()
    // calls avoid dividing by zero for an empty list, and the outer one keeps the factor at 1 when
    // even that does not fit.
    const int factor =
        std::max(1, std::min(room_x / std::max(text_width, 1), room_y / std::max(text_height, 1)));
    // Text larger than the area starts at its top left corner, so what gets clipped is the end of
    // it.
    const int left = x0 + std::max(0, ((x1 - x0) - text_width * factor) / 2);
    const int top = y0 + std::max(0, ((y1 - y0) - text_height * factor) / 2);

    // `column` and `line` count character cells, not pixels; every pixel is checked against the
    // clipped area, so oversized text cannot write outside it.
    auto put = [&](const std::string& text, int column, int line, uint32_t colour) {
        for (size_t i = 0; i < text.size(); ++i) {
            // The cast keeps a byte above 127 from becoming a negative glyph number where char is
            // signed.
            const pc::font::Glyph& glyph = pc::font::glyph(static_cast<uint8_t>(text[i]));
            const int cell_x = left + (column + static_cast<int>(i)) * CELL * factor;
            const int cell_y = top + line * LINE * factor;
            for (int gy = 0; gy < pc::font::GLYPH_ROWS; ++gy) {
                for (int gx = 0; gx < CELL; ++gx) {
                    // The top bit of a glyph row is its leftmost pixel; clear bits leave the
                    // dimmed picture showing.
                    if ((glyph[gy] & (0x80 >> gx)) == 0) continue;
                    for (int dy = 0; dy < factor; ++dy) {
                        const int y = cell_y + gy * factor + dy;
                        if (y < y0 || y >= y1) continue;
                        uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * dest_pitch;
                        for (int dx = 0; dx < factor; ++dx) {
                            const int x = cell_x + gx * factor + dx;
                            if (x >= x0 && x < x1) row[x] = colour;
                        }
                    }
                }
            }
        }
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const KeyLine& line = lines[i];
        const int at = static_cast<int>(i);
        if (line.keys.empty()) {
            put(line.what, 0, at, heading_ink);
        } else {
            put(line.keys, 0, at, ink);
            put(line.what, static_cast<int>(keys_width) + 2, at, ink);
        }
    }
    // The whole dimmed area, not just the text, since all of it was changed.
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace host
