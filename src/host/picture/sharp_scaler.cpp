/*
 * Scales a picture to a given size, blending two source pixels where a destination pixel straddles
 * their seam. sharp_axis works out which source pixels each destination pixel of an axis shows,
 * and prepare() keeps a table for each axis until a size changes. draw() paints the border and
 * passes the whole picture to draw_part(), which finds the destination rectangle showing the
 * changed pixels, scales source rows across into two scratch buffers and blends these downwards.
 * Tables and buffers belong to the object, so calls on one SharpScaler must not overlap.
 */
#include "host/picture/sharp_scaler.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace host {

std::vector<AxisStep> sharp_axis(int source_size, int dest_size) {
    std::vector<AxisStep> steps;
    if (source_size <= 0 || dest_size <= 0) return steps;
    steps.reserve(static_cast<size_t>(dest_size));
    // In units where a destination pixel is source_size long and a source pixel dest_size
    // long, both axes span source_size * dest_size units.
    const int64_t s = source_size;
    const int64_t d = dest_size;
    // From 200 to 960, pixel 4 spans units 800 to 1000 and the seam lies at 960: 40 of its 200
    // units belong to source pixel 1, a weight of (40 * 256 + 100) / 200 = 51.
    for (int64_t i = 0; i < d; ++i) {
        const int64_t begin = i * s;
        const int64_t end = begin + s;
        int index = static_cast<int>(begin / d);
        const int64_t seam = (index + 1) * d;
        int weight = 0;
        if (seam < end && index + 1 < source_size) {
            const int64_t next = std::min(end - seam, s);
            weight = static_cast<int>((next * BLEND_ONE + s / 2) / s);
        }
        // Rounding can lift a nearly full share to 256, as 599 units of 600 do; that is the next
        // pixel alone, which the check above has shown to exist.
        if (weight >= BLEND_ONE) {
            ++index;
            weight = 0;
        }
        steps.push_back({index, weight});
    }
    return steps;
}

void SharpScaler::prepare(int width, int height, Rect where) {
    // The position is left out, since the steps count from the picture's own corner: a moved
    // picture keeps its tables.
    if (width == width_ && height == height_ && where.width == dest_width_ &&
        where.height == dest_height_)
        return;
    width_ = width;
    height_ = height;
    dest_width_ = where.width;
    dest_height_ = where.height;
    columns_ = sharp_axis(width, where.width);
    rows_ = sharp_axis(height, where.height);
}

void SharpScaler::draw(const uint32_t* source, int width, int height, uint32_t* dest,
                       int dest_width, int dest_height, int dest_pitch, Rect where,
                       uint32_t border) {
    // A picture hanging over an edge is clipped; the lower bounds x0 and y0 leave an empty span
    // when it lies wholly outside.
    const int x0 = std::clamp(where.x, 0, dest_width);
    const int y0 = std::clamp(where.y, 0, dest_height);
    const int x1 = std::clamp(where.x + where.width, x0, dest_width);
    const int y1 = std::clamp(where.y + where.height, y0, dest_height);
    for (int y = 0; y < dest_height; ++y) {
        uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * dest_pitch;
        if (y < y0 || y >= y1) {
            std::fill(row, row + dest_width, border);
            continue;
        }
        std::fill(row, row + x0, border);
        std::fill(row + x1, row + dest_width, border);
    }
    if (x1 == x0 || y1 == y0) return;
    draw_part(source, width, height, dest, dest_width, dest_height, dest_pitch, where,
              {0, 0, width, height});
}

namespace {

// The destination pixels [first, end) of an axis that show any of source pixels
// [begin, begin + size).
std::pair<int, int> showing(const std::vector<AxisStep>& steps, int begin, int size) {
    // A blended step also shows index + 1. Neither value falls along the axis, as partition_point
    // needs. From 200 to 960, source row 1 shows in rows 4 to 9, where 4 and 9 are blends with its
    // neighbours.
    auto last_used = [](const AxisStep& s) { return s.index + (s.weight > 0 ? 1 : 0); };
    auto first = std::partition_point(steps.begin(), steps.end(),
                                      [&](const AxisStep& s) { return last_used(s) < begin; });
    auto end = std::partition_point(first, steps.end(),
                                    [&](const AxisStep& s) { return s.index < begin + size; });
    return {static_cast<int>(first - steps.begin()), static_cast<int>(end - steps.begin())};
}

}  // namespace

Rect SharpScaler::draw_part(const uint32_t* source, int width, int height, uint32_t* dest,
                            int dest_width, int dest_height, int dest_pitch, Rect where,
                            Rect changed) {
    const int clip_x0 = std::max(where.x, 0);
    const int clip_y0 = std::max(where.y, 0);
    const int clip_x1 = std::min(where.x + where.width, dest_width);
    const int clip_y1 = std::min(where.y + where.height, dest_height);
    if (clip_x1 <= clip_x0 || clip_y1 <= clip_y0 || width <= 0 || height <= 0)
        return {clip_x0, clip_y0, 0, 0};
    prepare(width, height, where);

    auto [first_column, end_column] = showing(columns_, changed.x, changed.width);
    auto [first_row, end_row] = showing(rows_, changed.y, changed.height);
    const int x0 = std::max(clip_x0, where.x + first_column);
    const int x1 = std::min(clip_x1, where.x + end_column);
    const int y0 = std::max(clip_y0, where.y + first_row);
    const int y1 = std::min(clip_y1, where.y + end_row);
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};

    const int columns = x1 - x0;
    // With the picture's left edge at -10 and x0 at 0, the first step used is number 10.
    const AxisStep* across = columns_.data() + (x0 - where.x);
    upper_.resize(static_cast<size_t>(columns));
    lower_.resize(static_cast<size_t>(columns));
    // Two source rows scaled across, by source row; -1 for none yet.
    int upper_row = -1;
    // Both rows are forgotten between calls, because the source pixels may have changed meanwhile.
    int lower_row = -1;
    // At a whole factor across (960 wide: 3) no column blends: a plain gather.
    const bool whole_columns = std::all_of(across, across + columns,
                                           [](const AxisStep& step) { return step.weight == 0; });
    auto scale_across = [&](int source_row, uint32_t* out) {
        const uint32_t* line = source + static_cast<std::ptrdiff_t>(source_row) * width;
        if (whole_columns) {
            for (int i = 0; i < columns; ++i) out[i] = line[across[i].index];
            return;
        }
        for (int i = 0; i < columns; ++i) {
            // index + 1 is read just for a blend, as it may lie past the end of the line.
            const AxisStep step = across[i];
            const uint32_t p = line[step.index];
            // Most neighbours are alike (the game's screen is mostly black): no blend then.
            const uint32_t q = step.weight == 0 ? p : line[step.index + 1];
            out[i] = p == q ? p : blend_pixels(p, q, step.weight);
        }
    };
    // The scaled row of `source_row`, keeping `keep` if it is the other one cached.
    auto scaled = [&](int source_row, int keep) -> const uint32_t* {
        if (upper_row == source_row) return upper_.data();
        if (lower_row == source_row) return lower_.data();
        // The buffer holding the other row of the pair is spared, so a pointer to it stays good.
        // Going down, the second row of one blend is the first of the next, so it need not be
        // scaled again.
        if (upper_row == keep) {
            scale_across(source_row, lower_.data());
            lower_row = source_row;
            return lower_.data();
        }
        scale_across(source_row, upper_.data());
        upper_row = source_row;
        return upper_.data();
    };

    for (int y = y0; y < y1; ++y) {
        const AxisStep step = rows_[y - where.y];
        uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * dest_pitch + x0;
        const uint32_t* a = scaled(step.index, step.index + 1);
        // The next source row is left unread here: at the bottom of the picture there is none.
        if (step.weight == 0) {
            std::memcpy(row, a, sizeof(uint32_t) * static_cast<size_t>(columns));
            continue;
        }
        const uint32_t* b = scaled(step.index + 1, step.index);
        // Blending equal rows gives the same row, so a copy does.
        if (std::memcmp(a, b, sizeof(uint32_t) * static_cast<size_t>(columns)) == 0) {
            std::memcpy(row, a, sizeof(uint32_t) * static_cast<size_t>(columns));
            continue;
        }
        // No branch in the loop, so that the compiler can blend several pixels at once.
        for (int i = 0; i < columns; ++i) row[i] = blend_pixels(a[i], b[i], step.weight);
    }
    return {x0, y0, columns, y1 - y0};
}

}  // namespace host
