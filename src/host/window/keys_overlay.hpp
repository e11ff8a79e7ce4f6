#pragma once
// F1's view of the keys, drawn by the host over the picture in the PC's own 8 x 8 font.
#include <cstdint>
#include <string>
#include <vector>

#include "host/picture/scaler.hpp"

namespace host {

struct KeyLine {
    std::string keys;  // "" for a heading
    std::string what;
};

// The game's keys, the window's, then `bound` (the settings' key bindings, if any) under a
// heading of their own.
std::vector<KeyLine> keys_overlay_lines(const std::vector<KeyLine>& bound = {});

// Dims the picture at `where` in `dest` (32-bit pixels, `pitch` in pixels) and writes the lines
// over it, in `ink` (headings in `heading_ink`), the font scaled by the largest whole factor that
// fits. Returns the rectangle written.
Rect draw_keys_overlay(const std::vector<KeyLine>& lines, uint32_t* dest, int dest_width,
                       int dest_height, int dest_pitch, Rect where, uint32_t ink,
                       uint32_t heading_ink);

}  // namespace host
