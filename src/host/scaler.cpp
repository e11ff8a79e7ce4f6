/*
 * Places a 4:3 picture in a window and scales it there by nearest-pixel sampling. picture_rect
 * chooses the centred rectangle; scale_picture paints the border around it, then fills it from the
 * source through a column table built once per call.
 */
#include "host/scaler.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace host {
namespace {
constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT_4_3 = 240;  // 200 scan lines drawn as tall as 240 square pixels
}  // namespace

Rect picture_rect(int window_width, int window_height, int scale) {
    int width = 0;
    int height = 0;
    // A fixed scale is used only if it fits both ways; otherwise the picture fills the window's
    // tighter side. At scale 3 a 1000x800 window gives 960x720 at (20, 40); at scale 0 it gives
    // 1000x750 at (0, 25).
    if (scale > 0 && PICTURE_WIDTH * scale <= window_width &&
        PICTURE_HEIGHT_4_3 * scale <= window_height) {
        width = PICTURE_WIDTH * scale;
        height = PICTURE_HEIGHT_4_3 * scale;
    } else if (window_width * 3 <= window_height * 4) {
        width = window_width;
        height = window_width * 3 / 4;
    } else {
        height = window_height;
        width = window_height * 4 / 3;
    }
    return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

Size window_size_for_scale(int scale) {
    if (scale <= 0) return {960, 720};
    return {PICTURE_WIDTH * scale, PICTURE_HEIGHT_4_3 * scale};
}

void scale_picture(const uint32_t* source, int width, int height, uint32_t* dest, int dest_width,
                   int dest_height, int dest_pitch, Rect where, uint32_t border) {
    // Clip the picture's rectangle to the destination.
    int x0 = std::max(where.x, 0);
    int y0 = std::max(where.y, 0);
    int x1 = std::min(where.x + where.width, dest_width);
    int y1 = std::min(where.y + where.height, dest_height);
    if (x1 < x0) x1 = x0;
    if (y1 < y0) y1 = y0;

    for (int y = 0; y < dest_height; ++y) {
        // The pitch counts pixels, not bytes, because it offsets a uint32_t pointer.
        uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * dest_pitch;
        if (y < y0 || y >= y1) {
            std::fill(row, row + dest_width, border);
            continue;
        }
        std::fill(row, row + x0, border);
        std::fill(row + x1, row + dest_width, border);
    }
    // A rectangle of zero width or height also ends here, before the divisions by its size below.
    if (x1 == x0 || y1 == y0) return;

    // The source column of each destination column, computed once.
    std::vector<int> source_x(x1 - x0);
    // Measured from where.x rather than x0, so a picture cut off at the left keeps its place.
    // Scaling 320 to 960, offset 5 reads column 5 * 320 / 960 = 1.
    for (int x = x0; x < x1; ++x)
        source_x[x - x0] =
            static_cast<int>(static_cast<int64_t>(x - where.x) * width / where.width);

    // No source line is -1, so the first row is always drawn before any row is copied.
    int previous_source_y = -1;
    uint32_t* previous_row = nullptr;
    for (int y = y0; y < y1; ++y) {
        int sy = static_cast<int>(static_cast<int64_t>(y - where.y) * height / where.height);
        uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * dest_pitch + x0;
        if (sy == previous_source_y) {
            // A repeated scan line: copy the row just drawn.
            std::memcpy(row, previous_row, sizeof(uint32_t) * (x1 - x0));
            continue;
        }
        const uint32_t* line = source + static_cast<std::ptrdiff_t>(sy) * width;
        for (int i = 0; i < x1 - x0; ++i) row[i] = line[source_x[i]];
        previous_source_y = sy;
        previous_row = row;
    }
}

}  // namespace host
