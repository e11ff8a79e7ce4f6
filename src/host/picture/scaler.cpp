/*
 * Places a 4:3 picture in a window, sizes and positions the window itself, and copies pixels
 * scaled by nearest neighbour. place_window takes the frame off the usable area and leaves the
 * choice of size to fit_window, which falls back on picture_rect when no whole scale fits.
 * scale_picture paints the border and then hands the entire source to scale_picture_part, which
 * can also redraw just a changed rectangle. Both map pixels by the same rounding, so a partial
 * redraw matches a full one.
 */
#include "host/picture/scaler.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace host {
namespace {
constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT_4_3 = 240;  // 200 scan lines drawn as tall as 240 square pixels
}  // namespace

// A positive scale is used if it fits; otherwise, and for scale 0, the picture is the largest 4:3
// rectangle in the window, centred.
Rect picture_rect(int window_width, int window_height, int scale) {
    int width = 0;
    int height = 0;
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

// Tries each pair of whole factors that fits, and returns nothing if the window is too small or no
// pair comes near 4:3. For 1920 x 1080 the result is 4 across and 5 down, 1280 x 1000 at (320,
// 40).
std::optional<Rect> integer_picture_rect(int window_width, int window_height) {
    constexpr int PICTURE_HEIGHT = 200;
    constexpr double CLOSE_ENOUGH = 0.07;  // of the shape, as a ratio's logarithm
    const int most_across = window_width / PICTURE_WIDTH;
    const int most_down = window_height / PICTURE_HEIGHT;
    std::optional<Rect> best;
    double best_error = 0;
    for (int across = 1; across <= most_across; ++across) {
        for (int down = 1; down <= most_down; ++down) {
            const int width = PICTURE_WIDTH * across;
            const int height = PICTURE_HEIGHT * down;
            // The logarithm treats too wide and too narrow by the same factor alike. Factors 4 and
            // 5 give a ratio of 0.96, an error of about 0.04, which passes; equal factors give
            // 1.2, about 0.18, which does not.
            const double error = std::fabs(std::log(width * 3.0 / (height * 4.0)));
            if (error > CLOSE_ENOUGH) continue;
            // The larger picture wins; of two as large, the truer shape.
            const int64_t area = int64_t(width) * height;
            const int64_t best_area = best ? int64_t(best->width) * best->height : 0;
            if (best && (area < best_area || (area == best_area && error >= best_error))) continue;
            best = Rect{(window_width - width) / 2, (window_height - height) / 2, width, height};
            best_error = error;
        }
    }
    return best;
}

Size window_size_for_scale(int scale) {
    if (scale <= 0) return {960, 720};
    return {PICTURE_WIDTH * scale, PICTURE_HEIGHT_4_3 * scale};
}

WindowFit fit_window(int scale, int usable_width, int usable_height) {
    Size wanted = window_size_for_scale(scale);
    if (wanted.width <= usable_width && wanted.height <= usable_height) return {wanted, scale};
    // Steps down to the largest whole scale that fits: scale 4 in 1200 x 800 becomes 3, at 960 x
    // 720. A scale of 0 skips the loop.
    for (int smaller = scale - 1; smaller >= 1; --smaller) {
        Size size = window_size_for_scale(smaller);
        if (size.width <= usable_width && size.height <= usable_height) return {size, smaller};
    }
    Rect largest = picture_rect(std::max(usable_width, 1), std::max(usable_height, 1), 0);
    // Scale 0 in the result says that the size follows the space rather than a whole factor.
    // Neither side goes below one pixel.
    return {{std::max(largest.width, 1), std::max(largest.height, 1)}, 0};
}

WindowPlace place_window(int scale, Rect usable, Frame frame) {
    const int frame_width = frame.left + frame.right;
    const int frame_height = frame.top + frame.bottom;
    const WindowFit fit = fit_window(scale, std::max(usable.width - frame_width, 1),
                                     std::max(usable.height - frame_height, 1));
    const int outer_width = fit.size.width + frame_width;
    const int outer_height = fit.size.height + frame_height;
    // The outer window is centred, then the frame's left and top are added, so the result places
    // the content, not the frame. The floor of 0 keeps an oversized window's frame at the usable
    // area's corner. With 1040 usable rows, a 30 pixel top frame and 720 rows of content, y is 145
    // + 30 = 175.
    const int x = usable.x + std::max(0, (usable.width - outer_width) / 2) + frame.left;
    const int y = usable.y + std::max(0, (usable.height - outer_height) / 2) + frame.top;
    return {{x, y, fit.size.width, fit.size.height}, fit.scale};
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
        uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * dest_pitch;
        if (y < y0 || y >= y1) {
            std::fill(row, row + dest_width, border);
            continue;
        }
        // On rows that cross the picture only the two sides get the border; the pixels between are
        // left to the copy below.
        std::fill(row, row + x0, border);
        std::fill(row + x1, row + dest_width, border);
    }
    if (x1 == x0 || y1 == y0) return;
    scale_picture_part(source, width, height, dest, dest_width, dest_height, dest_pitch, where,
                       {0, 0, width, height});
}

Rect scale_picture_part(const uint32_t* source, int width, int height, uint32_t* dest,
                        int dest_width, int dest_height, int dest_pitch, Rect where, Rect changed) {
    int x0 = std::max(where.x, 0);
    int y0 = std::max(where.y, 0);
    int x1 = std::min(where.x + where.width, dest_width);
    int y1 = std::min(where.y + where.height, dest_height);
    if (x1 <= x0 || y1 <= y0 || where.width <= 0 || where.height <= 0) return {x0, y0, 0, 0};

    // Destination column x shows source column (x - where.x) * width / where.width, rounded
    // down; so the first one to show source column c is where.x + ceil(c * where.width / width).
    auto first_showing = [](int c, int origin, int source_size, int dest_size) {
        // Rounding up matches the rounding down of the lookup: from 320 to 800 columns, source
        // column 1 first shows at 3, since column 2 still maps to 0. The 64-bit product avoids
        // overflow.
        return origin + static_cast<int>((static_cast<int64_t>(c) * dest_size + source_size - 1) /
                                         source_size);
    };
    x0 = std::max(x0, first_showing(changed.x, where.x, width, where.width));
    // The end is the first column showing what follows the change, so neighbouring rectangles meet
    // without a gap or overlap.
    x1 = std::min(x1, first_showing(changed.x + changed.width, where.x, width, where.width));
    y0 = std::max(y0, first_showing(changed.y, where.y, height, where.height));
    y1 = std::min(y1, first_showing(changed.y + changed.height, where.y, height, where.height));
    // Can happen inside the picture too: when it is shrunk, a narrow change may fall on source
    // pixels that no destination pixel shows.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    const int columns = x1 - x0;
    // The column mapping is the same for each row, so its divisions are done once.
    std::vector<int> source_x(columns);
    for (int x = x0; x < x1; ++x)
        source_x[x - x0] =
            static_cast<int>(static_cast<int64_t>(x - where.x) * width / where.width);

    // No real source row is -1, so the first row is drawn from the source before any copy is made.
    int previous_source_y = -1;
    uint32_t* previous_row = nullptr;
    for (int y = y0; y < y1; ++y) {
        int sy = static_cast<int>(static_cast<int64_t>(y - where.y) * height / where.height);
        uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * dest_pitch + x0;
        if (sy == previous_source_y) {
            // A repeated scan line: copy the row just drawn.
            std::memcpy(row, previous_row, sizeof(uint32_t) * columns);
            continue;
        }
        // Source rows lie `width` pixels apart with no padding, unlike the destination with its
        // own pitch.
        const uint32_t* line = source + static_cast<std::ptrdiff_t>(sy) * width;
        for (int i = 0; i < columns; ++i) row[i] = line[source_x[i]];
        previous_source_y = sy;
        previous_row = row;
    }
    return {x0, y0, columns, y1 - y0};
}

}  // namespace host
